// The platform layer's own use of ntdll's file calls: opening and making entries relative to a
// held folder, and changing an open entry's information. Internal to runtime/win32.
#pragma once

#include <windows.h>

#include <winternl.h>

#include <string_view>

#include "runtime/win32/handles.h"
#include "runtime/win32/os_result.h"

namespace rt {

// `name` (one component, as the file system stores it: nothing trimmed or resolved any more)
// opened or made by NtCreateFile relative to the open `folder` (RootDirectory; Microsoft Learn,
// "NtCreateFile function (winternl.h)"), so that it is found in that folder whatever has since
// become of the path that led there. FILE_OPEN_REPARSE_POINT: a link or junction in its place is
// opened itself, never followed. `sd` may be null (inherited protection).
OsResult OpenRelative(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG share,
                      ULONG disposition, ULONG options, ULONG attributes, PSECURITY_DESCRIPTOR sd,
                      UniqueHandle* out);

// NtSetInformationFile on `handle`, its status as a Win32 result.
OsResult SetFileInformation(HANDLE handle, void* information, ULONG size,
                            FILE_INFORMATION_CLASS kind);

}  // namespace rt
