#include "runtime/win32/nt_file.h"

#include "runtime/win32/system_function.h"

namespace rt {
namespace {

// ntdll is in every process from its start, but the image imports only KnownDLLs, so its calls
// are looked up rather than imported.
struct NtCalls {
  decltype(&NtCreateFile) createFile;
  decltype(&NtSetInformationFile) setInformation;
  decltype(&RtlNtStatusToDosError) toDosError;
};

const NtCalls& Nt() {
  static const NtCalls calls{
      SystemFunction<decltype(&NtCreateFile)>(L"ntdll.dll", "NtCreateFile"),
      SystemFunction<decltype(&NtSetInformationFile)>(L"ntdll.dll", "NtSetInformationFile"),
      SystemFunction<decltype(&RtlNtStatusToDosError)>(L"ntdll.dll", "RtlNtStatusToDosError")};
  return calls;
}

OsResult FromStatus(NTSTATUS status) {
  if (status >= 0) return {true, 0};
  return {false, static_cast<uint32_t>(Nt().toDosError(status))};
}

}  // namespace

OsResult OpenRelative(HANDLE folder, std::wstring_view name, ACCESS_MASK access, ULONG share,
                      ULONG disposition, ULONG options, ULONG attributes, PSECURITY_DESCRIPTOR sd,
                      UniqueHandle* out) {
  const NtCalls& nt = Nt();
  if (!nt.createFile || !nt.toDosError) return {false, ERROR_PROC_NOT_FOUND};
  UNICODE_STRING unicode;
  unicode.Buffer = const_cast<wchar_t*>(name.data());  // only read
  unicode.Length = static_cast<USHORT>(name.size() * sizeof(wchar_t));
  unicode.MaximumLength = unicode.Length;
  OBJECT_ATTRIBUTES object;
  InitializeObjectAttributes(&object, &unicode, OBJ_CASE_INSENSITIVE, folder, sd);
  IO_STATUS_BLOCK io{};
  HANDLE opened = nullptr;
  const NTSTATUS status = nt.createFile(
      &opened, access | SYNCHRONIZE, &object, &io, nullptr, attributes, share, disposition,
      options | FILE_OPEN_REPARSE_POINT | FILE_SYNCHRONOUS_IO_NONALERT, nullptr, 0);
  if (status < 0) return FromStatus(status);
  out->reset(opened);
  return {true, 0};
}

OsResult SetFileInformation(HANDLE handle, void* information, ULONG size,
                            FILE_INFORMATION_CLASS kind) {
  const NtCalls& nt = Nt();
  if (!nt.setInformation || !nt.toDosError) return {false, ERROR_PROC_NOT_FOUND};
  IO_STATUS_BLOCK io{};
  return FromStatus(nt.setInformation(handle, &io, information, size, kind));
}

}  // namespace rt
