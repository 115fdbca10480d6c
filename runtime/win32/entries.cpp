#include "runtime/win32/entries.h"

#include <windows.h>

#include <restartmanager.h>
#include <winternl.h>

#include <cstddef>
#include <cstring>
#include <vector>

#include "runtime/win32/nt_file.h"
#include "runtime/win32/system_function.h"
#include "runtime/win32/text.h"

// The calls and the behaviour this relies on (Microsoft Learn):
// - "NtCreateFile function (winternl.h)": RootDirectory makes the name relative to an open
//   folder; FILE_OPEN_REPARSE_POINT opens a symbolic link or junction itself; FILE_CREATE fails
//   when anything already has the name.
// - "FILE_RENAME_INFORMATION structure": with RootDirectory the new name is relative to that
//   folder; ReplaceIfExists FALSE refuses a taken name. The rename goes through the handle of the
//   entry itself, so the entry renamed is the one that was checked.
// - "FILE_DISPOSITION_INFO structure": set on a handle, the entry goes when it closes; a link
//   opened as such is removed, never its target.
// - "CreateFileW function", dwShareMode: a share mode of 0 fails while any other handle to the
//   entry is open, and so does DELETE access while another handle does not share deletion.
//   Renaming a folder that holds an open file fails on Windows (Wine allows it), which is why
//   callers probe every entry of a tree before they rename it.
// - "Hard Links and Junctions": the attributes of a file are its data's, so a change through one
//   hard link shows in every other; FILE_STANDARD_INFO's NumberOfLinks counts them.

namespace rt {
namespace {

OsResult Outcome(BOOL ok) { return {ok != FALSE, ok ? 0u : static_cast<uint32_t>(GetLastError())}; }

constexpr OsResult kNotGbk{false, ERROR_NO_UNICODE_TRANSLATION};

// Listing (FILE_READ_DATA on a file), attributes, owner and deletion take part in sharing.
constexpr ACCESS_MASK kHoldAccess =
    FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | DELETE | SYNCHRONIZE;
constexpr ULONG kShareReadWrite = FILE_SHARE_READ | FILE_SHARE_WRITE;
constexpr ULONG kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
constexpr ULONG kOpenOptions =
    FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT;

// `name` (GBK) relative to the held `parent`.
OsResult OpenNamed(HANDLE parent, std::string_view name, ACCESS_MASK access, ULONG share,
                   ULONG disposition, ULONG options, PSECURITY_DESCRIPTOR sd, UniqueHandle* out) {
  const std::optional<WideText> wide = WideName(name);
  if (!wide || wide->size() == 0) return kNotGbk;
  return OpenRelative(parent, {wide->c_str(), wide->size()}, access, share, disposition, options,
                      FILE_ATTRIBUTE_NORMAL, sd, out);
}

}  // namespace

OsResult Entry::OpenFolder(std::string_view path, Entry* out) {
  const std::optional<WideText> name = WideName(path);
  if (!name) return kNotGbk;
  out->handle_ = UniqueHandle(
      NullIfInvalid(CreateFileW(name->c_str(), kHoldAccess & ~DELETE, kShareReadWrite, nullptr,
                                OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr)));
  return Outcome(static_cast<bool>(out->handle_));
}

OsResult Entry::Open(const Entry& parent, std::string_view name, Use use, Entry* out) {
  HANDLE p = parent.handle_.get();
  switch (use) {
    case Use::kHold:
    case Use::kCarry:
      return OpenNamed(p, name, use == Use::kHold ? kHoldAccess : kHoldAccess | WRITE_DAC,
                       kShareReadWrite, FILE_OPEN, kOpenOptions, nullptr, &out->handle_);
    case Use::kProbe: {
      // Writing (adding a file, for a folder) and deleting; a read-only file refuses writing,
      // so for it reading and deleting stand in, which conflict with the same holders.
      const OsResult probed = OpenNamed(p, name, FILE_WRITE_DATA | DELETE | SYNCHRONIZE, 0,
                                        FILE_OPEN, kOpenOptions, nullptr, &out->handle_);
      if (probed.ok || probed.error != ERROR_ACCESS_DENIED) return probed;
      return OpenNamed(p, name, FILE_READ_DATA | DELETE | SYNCHRONIZE, 0, FILE_OPEN, kOpenOptions,
                       nullptr, &out->handle_);
    }
    case Use::kRemove: {
      constexpr ACCESS_MASK kRemoveAccess =
          FILE_LIST_DIRECTORY | FILE_READ_ATTRIBUTES | READ_CONTROL | DELETE | SYNCHRONIZE;
      const OsResult opened = OpenNamed(p, name, kRemoveAccess | FILE_WRITE_ATTRIBUTES, kShareAll,
                                        FILE_OPEN, kOpenOptions, nullptr, &out->handle_);
      // Wine refuses FILE_WRITE_ATTRIBUTES on a read-only file (Windows grants it), but clears
      // the attribute through a handle without it.
      if (opened.ok || opened.error != ERROR_ACCESS_DENIED) return opened;
      return OpenNamed(p, name, kRemoveAccess, kShareAll, FILE_OPEN, kOpenOptions, nullptr,
                       &out->handle_);
    }
    case Use::kLook:
      return OpenNamed(p, name, kHoldAccess & ~DELETE, kShareAll, FILE_OPEN, kOpenOptions, nullptr,
                       &out->handle_);
  }
  return {false, ERROR_INVALID_PARAMETER};
}

OsResult Entry::CreateFolder(const Entry& parent, std::string_view name, Protection protection,
                             Entry* out) {
  const UniqueLocal sd = DescriptorFor(protection);
  if (protection != Protection::kInherited && !sd) return Outcome(FALSE);
  // Without delete access of its own, so that others may still open it as held folders do.
  return OpenNamed(parent.handle_.get(), name, kHoldAccess & ~DELETE, kShareReadWrite, FILE_CREATE,
                   kOpenOptions | FILE_DIRECTORY_FILE, sd.get(), &out->handle_);
}

OsResult Entry::List(std::vector<Listed>* out) const {
  out->clear();
  std::vector<unsigned char> buffer(64 * 1024);
  for (FILE_INFO_BY_HANDLE_CLASS kind = FileIdBothDirectoryRestartInfo;;
       kind = FileIdBothDirectoryInfo) {
    if (!GetFileInformationByHandleEx(handle_.get(), kind, buffer.data(),
                                      static_cast<DWORD>(buffer.size()))) {
      return GetLastError() == ERROR_NO_MORE_FILES ? OsResult{true, 0} : Outcome(FALSE);
    }
    for (std::size_t at = 0;;) {
      const auto* info = reinterpret_cast<const FILE_ID_BOTH_DIR_INFO*>(buffer.data() + at);
      const std::size_t units = info->FileNameLength / sizeof(wchar_t);
      const bool dots = (units == 1 && info->FileName[0] == L'.') ||
                        (units == 2 && info->FileName[0] == L'.' && info->FileName[1] == L'.');
      if (!dots) {
        std::optional<std::string> name = GbkName(info->FileName, units);
        if (!name) return kNotGbk;
        out->push_back({std::move(*name), (info->FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0});
      }
      if (info->NextEntryOffset == 0) break;
      at += info->NextEntryOffset;
    }
  }
}

std::optional<Standing> Entry::Query() const {
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (!GetFileInformationByHandleEx(handle_.get(), FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(handle_.get(), FileStandardInfo, &standard, sizeof standard)) {
    return std::nullopt;
  }
  return Standing{(basic.FileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0,
                  (basic.FileAttributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0,
                  standard.NumberOfLinks};
}

OsResult Entry::MoveTo(const Entry& parent, std::string_view name) {
  const std::optional<WideText> wide = WideName(name);
  if (!wide || wide->size() == 0) return kNotGbk;
  const std::size_t bytes = wide->size() * sizeof(wchar_t);
  std::vector<unsigned char> buffer(offsetof(FILE_RENAME_INFORMATION, FileName) + bytes);
  auto* rename = reinterpret_cast<FILE_RENAME_INFORMATION*>(buffer.data());
  rename->ReplaceIfExists = FALSE;
  rename->RootDirectory = parent.handle_.get();
  rename->FileNameLength = static_cast<ULONG>(bytes);
  std::memcpy(rename->FileName, wide->c_str(), bytes);
  return SetFileInformation(handle_.get(), rename, static_cast<ULONG>(buffer.size()),
                            FileRenameInformation);
}

OsResult Entry::Remove() {
  const std::optional<Standing> standing = Query();
  if (!standing || (!standing->folder && standing->links != 1)) {
    handle_.reset();
    return {false, ERROR_ACCESS_DENIED};
  }
  FILE_BASIC_INFO basic;
  if (GetFileInformationByHandleEx(handle_.get(), FileBasicInfo, &basic, sizeof basic) &&
      (basic.FileAttributes & FILE_ATTRIBUTE_READONLY)) {
    FILE_BASIC_INFO cleared{};  // times of 0 stay as they are
    cleared.FileAttributes = basic.FileAttributes & ~FILE_ATTRIBUTE_READONLY;
    if (cleared.FileAttributes == 0) cleared.FileAttributes = FILE_ATTRIBUTE_NORMAL;
    SetFileInformationByHandle(handle_.get(), FileBasicInfo, &cleared, sizeof cleared);
  }
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!SetFileInformationByHandle(handle_.get(), FileDispositionInfo, &disposition,
                                  sizeof disposition)) {
    const OsResult failed = Outcome(FALSE);
    handle_.reset();
    return failed;
  }
  return Outcome(CloseHandle(handle_.release()));
}

bool IsSharingViolation(uint32_t error) { return error == ERROR_SHARING_VIOLATION; }

bool IsRefusedForNow(uint32_t error) {
  return error == ERROR_SHARING_VIOLATION || error == ERROR_ACCESS_DENIED;
}

std::optional<DriveSpace> SpaceOn(std::string_view root) {
  const std::optional<WideText> name = WideName(root);
  if (!name) return std::nullopt;
  ULARGE_INTEGER available;
  DWORD sectorsPerCluster = 0, bytesPerSector = 0, freeClusters = 0, clusters = 0;
  if (!GetDiskFreeSpaceExW(name->c_str(), &available, nullptr, nullptr) ||
      !GetDiskFreeSpaceW(name->c_str(), &sectorsPerCluster, &bytesPerSector, &freeClusters,
                         &clusters)) {
    return std::nullopt;
  }
  return DriveSpace{available.QuadPart, sectorsPerCluster * bytesPerSector};
}

// Restart Manager: one session, the one file registered, the first program that holds it
// (Microsoft Learn, "Using Restart Manager with a Secondary Installer"). rstrtmgr.dll is loaded
// from System32 only.
std::optional<std::string> ProgramHolding(std::string_view path) {
  const std::optional<WideText> file = WideName(path);
  if (!file) return std::nullopt;
  const UniqueModule library(
      LoadLibraryExW(L"rstrtmgr.dll", nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
  if (!library) return std::nullopt;
  const auto start = SystemFunction<decltype(&RmStartSession)>(L"rstrtmgr.dll", "RmStartSession");
  const auto registerFiles =
      SystemFunction<decltype(&RmRegisterResources)>(L"rstrtmgr.dll", "RmRegisterResources");
  const auto list = SystemFunction<decltype(&RmGetList)>(L"rstrtmgr.dll", "RmGetList");
  const auto end = SystemFunction<decltype(&RmEndSession)>(L"rstrtmgr.dll", "RmEndSession");
  if (!start || !registerFiles || !list || !end) return std::nullopt;
  DWORD session = 0;
  WCHAR key[CCH_RM_SESSION_KEY + 1] = {};
  if (start(&session, 0, key) != ERROR_SUCCESS) return std::nullopt;
  std::optional<std::string> program;
  LPCWSTR files[] = {file->c_str()};
  if (registerFiles(session, 1, files, 0, nullptr, 0, nullptr) == ERROR_SUCCESS) {
    RM_PROCESS_INFO holders[4];
    UINT needed = 0, count = 4;
    DWORD reasons = 0;
    const DWORD listed = list(session, &needed, &count, holders, &reasons);
    if ((listed == ERROR_SUCCESS || listed == ERROR_MORE_DATA) && count > 0) {
      const wchar_t* name = holders[0].strAppName;
      program = GbkName(name, wcsnlen(name, CCH_RM_MAX_APP_NAME));
      if (program && program->empty()) program.reset();
    }
  }
  end(session);
  return program;
}

}  // namespace rt
