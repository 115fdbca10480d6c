#include "runtime/win32/files.h"

#include <windows.h>

#include <winternl.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "runtime/win32/system_function.h"
#include "runtime/win32/text.h"

namespace rt {

namespace {

OsResult Outcome(BOOL ok) { return {ok != FALSE, ok ? 0u : static_cast<uint32_t>(GetLastError())}; }

constexpr OsResult kNotGbk{false, ERROR_NO_UNICODE_TRANSLATION};

FILETIME ToFileTime(uint64_t ticks) {
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

uint64_t ToTicks(const FILETIME& t) {
  return static_cast<uint64_t>(t.dwHighDateTime) << 32 | t.dwLowDateTime;
}

OsResult Open(std::string_view path, DWORD access, DWORD share, DWORD disposition, DWORD flags,
              UniqueHandle* out, Protection protection = Protection::kInherited) {
  const std::optional<WideText> name = WideName(path);
  if (!name) return kNotGbk;
  const UniqueLocal sd = DescriptorFor(protection);
  if (protection != Protection::kInherited && !sd) return Outcome(FALSE);
  SECURITY_ATTRIBUTES security{sizeof security, sd.get(), FALSE};
  *out = UniqueHandle(NullIfInvalid(CreateFileW(
      name->c_str(), access, share, sd ? &security : nullptr, disposition, flags, nullptr)));
  return Outcome(static_cast<bool>(*out));
}

// A path that Windows wrote into `units` (n of them), back as GBK within `limit` bytes.
std::optional<std::string> Narrowed(const std::vector<wchar_t>& units, DWORD n, std::size_t limit) {
  if (n == 0 || n >= units.size()) return std::nullopt;
  std::optional<std::string> gbk = GbkName(units.data(), n);
  if (!gbk || gbk->size() >= limit) return std::nullopt;
  return gbk;
}

}  // namespace

bool IsNotFound(uint32_t error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

bool IsAlreadyExists(uint32_t error) {
  return error == ERROR_FILE_EXISTS || error == ERROR_ALREADY_EXISTS;
}

// In UTF-16 throughout: the executable's path need not be GBK at all.
OsResult EnterExecutableFolder() {
  std::vector<wchar_t> path(MAX_PATH);
  for (;;) {
    const DWORD n = GetModuleFileNameW(nullptr, path.data(), static_cast<DWORD>(path.size()));
    if (n == 0) return Outcome(FALSE);
    if (n < path.size()) {
      path.resize(n);
      break;
    }
    path.resize(path.size() * 2);
  }
  std::size_t slash = path.size();
  while (slash > 0 && path[slash - 1] != L'\\') --slash;
  if (slash == 0) return {false, ERROR_BAD_PATHNAME};
  // "C:\setup.exe" lives in "C:\", which keeps its backslash.
  const std::size_t end = slash == 3 && path[1] == L':' ? slash : slash - 1;
  path.resize(end);
  path.push_back(L'\0');
  return Outcome(SetCurrentDirectoryW(path.data()));
}

// Opened alone, with DELETE access and no sharing, the file cannot be in anyone else's hands;
// its disposition is set through that handle, so that it goes when the handle closes, and a
// read-only file refuses it. The link itself, not its target, is opened.
OsResult RemoveFileNow(std::string_view path) {
  UniqueHandle file;
  const OsResult opened = Open(path, DELETE, 0, OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, &file);
  if (!opened.ok) return opened;
  FILE_DISPOSITION_INFO disposition{TRUE};
  if (!SetFileInformationByHandle(file.get(), FileDispositionInfo, &disposition,
                                  sizeof disposition)) {
    return Outcome(FALSE);
  }
  return Outcome(CloseHandle(file.release()));
}

bool PathExists(std::string_view path) {
  const std::optional<WideText> name = WideName(path);
  return name && GetFileAttributesW(name->c_str()) != INVALID_FILE_ATTRIBUTES;
}

OsResult CreateFolder(std::string_view path, Protection protection) {
  const std::optional<WideText> name = WideName(path);
  if (!name) return kNotGbk;
  const UniqueLocal sd = DescriptorFor(protection);
  if (protection != Protection::kInherited && !sd) return Outcome(FALSE);
  SECURITY_ATTRIBUTES security{sizeof security, sd.get(), FALSE};
  return Outcome(CreateDirectoryW(name->c_str(), sd ? &security : nullptr));
}

std::optional<std::string> FullPath(std::string_view path, std::size_t limit) {
  const std::optional<WideText> name = WideName(path);
  if (!name) return std::nullopt;
  std::vector<wchar_t> units(limit);
  const DWORD n =
      GetFullPathNameW(name->c_str(), static_cast<DWORD>(units.size()), units.data(), nullptr);
  return Narrowed(units, n, limit);
}

std::optional<uint64_t> DosDateTimeToUtc(uint32_t dosDateTime) {
  FILETIME asFileTime;
  SYSTEMTIME local, utc;
  if (!DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime),
                             &asFileTime) ||
      !FileTimeToSystemTime(&asFileTime, &local)) {
    return std::nullopt;
  }
  // The current zone with the daylight-saving rule for the date itself, not today's offset as
  // LocalFileTimeToFileTime would take.
  if (!TzSpecificLocalTimeToSystemTime(nullptr, &local, &utc)) return std::nullopt;
  FILETIME result;
  if (!SystemTimeToFileTime(&utc, &result)) return std::nullopt;
  return ToTicks(result);
}

OsResult File::CreateNew(std::string_view path, uint32_t attributes, Protection protection,
                         File* out) {
  return Open(path, GENERIC_WRITE, 0, CREATE_NEW, attributes ? attributes : FILE_ATTRIBUTE_NORMAL,
              &out->handle_, protection);
}

OsResult File::OpenForReading(std::string_view path, File* out) {
  return Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
              &out->handle_);
}

// Without FILE_SHARE_DELETE, nobody else can open the folder for delete access until this is
// closed (Microsoft Learn, "CreateFileW function", dwShareMode), and renaming or removing it
// needs that access ("File Security and Access Rights": DELETE). Only opens that read, write or
// delete data take part in sharing, so the listing access is what makes the hold count; Wine
// enforces the same between its processes.
OsResult File::OpenFolderHeld(std::string_view path, bool changeDacl, File* out) {
  return Open(path,
              FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL |
                  (changeDacl ? WRITE_DAC : 0),
              FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS,
              &out->handle_);
}

// NtCreateFile with RootDirectory, FILE_CREATE and FILE_DIRECTORY_FILE: the folder is made and
// opened by the same call, relative to the held folder (Microsoft Learn, "NtCreateFile function
// (winternl.h)"). A component from a normalised path is what CreateDirectoryW would hand the
// file system for it.
namespace {

// ntdll is in every process from its start, but the image imports only KnownDLLs, so its two
// calls are looked up rather than imported.
struct NtCalls {
  decltype(&NtCreateFile) createFile;
  decltype(&RtlNtStatusToDosError) toDosError;
};

const NtCalls& Nt() {
  static const NtCalls calls{
      SystemFunction<decltype(&NtCreateFile)>(L"ntdll.dll", "NtCreateFile"),
      SystemFunction<decltype(&RtlNtStatusToDosError)>(L"ntdll.dll", "RtlNtStatusToDosError")};
  return calls;
}

}  // namespace

OsResult File::CreateFolderIn(const File& folder, std::string_view name, Protection protection,
                              File* out) {
  const NtCalls& nt = Nt();
  if (!nt.createFile || !nt.toDosError) return {false, ERROR_PROC_NOT_FOUND};
  const std::optional<WideText> wide = WideName(name);
  if (!wide) return kNotGbk;
  const UniqueLocal sd = DescriptorFor(protection);
  if (protection != Protection::kInherited && !sd) return Outcome(FALSE);
  UNICODE_STRING unicode;
  unicode.Buffer = const_cast<wchar_t*>(wide->c_str());  // only read
  unicode.Length = static_cast<USHORT>(wide->size() * sizeof(wchar_t));
  unicode.MaximumLength = unicode.Length;
  OBJECT_ATTRIBUTES attributes;
  InitializeObjectAttributes(&attributes, &unicode, OBJ_CASE_INSENSITIVE, folder.handle_.get(),
                             sd.get());
  IO_STATUS_BLOCK io{};
  HANDLE made = nullptr;
  const NTSTATUS status = nt.createFile(
      &made,
      FILE_LIST_DIRECTORY | FILE_TRAVERSE | FILE_READ_ATTRIBUTES | READ_CONTROL | SYNCHRONIZE,
      &attributes, &io, nullptr, FILE_ATTRIBUTE_NORMAL, FILE_SHARE_READ | FILE_SHARE_WRITE,
      FILE_CREATE, FILE_DIRECTORY_FILE | FILE_SYNCHRONOUS_IO_NONALERT | FILE_OPEN_FOR_BACKUP_INTENT,
      nullptr, 0);
  if (status < 0) return {false, static_cast<uint32_t>(nt.toDosError(status))};
  out->handle_.reset(made);
  return {true, 0};
}

OsResult File::OpenForReplacing(std::string_view path, File* out) {
  return Open(path, GENERIC_READ | GENERIC_WRITE | READ_CONTROL, 0, OPEN_EXISTING,
              FILE_FLAG_BACKUP_SEMANTICS, &out->handle_);
}

// Wine refuses FILE_WRITE_ATTRIBUTES on a read-only file (Windows grants it), but sets the
// attributes through a handle without it, as its own SetFileAttributes does.
OsResult File::OpenForAttributes(std::string_view path, File* out) {
  constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;
  const OsResult opened = Open(path, FILE_READ_ATTRIBUTES | FILE_WRITE_ATTRIBUTES | READ_CONTROL,
                               kShareAll, OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, &out->handle_);
  if (opened.ok || opened.error != ERROR_ACCESS_DENIED) return opened;
  return Open(path, FILE_READ_ATTRIBUTES | READ_CONTROL, kShareAll, OPEN_EXISTING,
              FILE_FLAG_BACKUP_SEMANTICS, &out->handle_);
}

OsResult File::OpenPinned(std::string_view path, File* out) {
  return Open(path, GENERIC_READ, FILE_SHARE_READ, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL,
              &out->handle_);
}

OsResult File::Close() {
  if (!handle_) return {true, 0};
  return Outcome(CloseHandle(handle_.release()));
}

OsResult File::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(handle_.get(), p, static_cast<DWORD>(size), &written, nullptr)) {
      return Outcome(FALSE);
    }
    if (written == 0) return {false, ERROR_WRITE_FAULT};
    p += written;
    size -= written;
  }
  return {true, 0};
}

OsResult File::Read(void* data, std::size_t size, std::size_t* got) {
  char* p = static_cast<char*>(data);
  *got = 0;
  while (*got < size) {
    DWORD n = 0;
    if (!ReadFile(handle_.get(), p + *got, static_cast<DWORD>(size - *got), &n, nullptr)) {
      return Outcome(FALSE);
    }
    if (n == 0) break;
    *got += n;
  }
  return {true, 0};
}

bool File::HoldsExactly(const void* data, std::size_t size) {
  uint64_t position = 0;
  if (!Seek(0, Origin::kBegin, &position).ok) return false;
  const char* expected = static_cast<const char*>(data);
  std::vector<char> buffer(std::min<std::size_t>(size + 1, 1 << 20));
  std::size_t compared = 0;
  for (;;) {
    std::size_t got = 0;
    if (!Read(buffer.data(), buffer.size(), &got).ok) return false;
    if (got == 0) return compared == size;
    if (got > size - compared || std::memcmp(buffer.data(), expected + compared, got) != 0) {
      return false;
    }
    compared += got;
  }
}

OsResult File::Seek(int64_t offset, Origin origin, uint64_t* position) {
  const DWORD method = origin == Origin::kBegin     ? FILE_BEGIN
                       : origin == Origin::kCurrent ? FILE_CURRENT
                                                    : FILE_END;
  LARGE_INTEGER distance, moved;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(handle_.get(), distance, &moved, method)) return Outcome(FALSE);
  *position = static_cast<uint64_t>(moved.QuadPart);
  return {true, 0};
}

bool File::IsDiskFile() const { return GetFileType(handle_.get()) == FILE_TYPE_DISK; }

OsResult File::SetTimes(const FileTimes& times) {
  FILETIME c, a, w;
  if (times.creation) c = ToFileTime(*times.creation);
  if (times.lastAccess) a = ToFileTime(*times.lastAccess);
  if (times.lastWrite) w = ToFileTime(*times.lastWrite);
  return Outcome(SetFileTime(handle_.get(), times.creation ? &c : nullptr,
                             times.lastAccess ? &a : nullptr, times.lastWrite ? &w : nullptr));
}

OsResult File::SetAttributes(uint32_t attributes) {
  FILE_BASIC_INFO basic{};  // times of 0 stay as they are
  basic.FileAttributes = attributes ? attributes : FILE_ATTRIBUTE_NORMAL;
  return Outcome(SetFileInformationByHandle(handle_.get(), FileBasicInfo, &basic, sizeof basic));
}

OsResult File::Truncate() {
  uint64_t position = 0;
  const OsResult moved = Seek(0, Origin::kBegin, &position);
  return moved.ok ? Outcome(SetEndOfFile(handle_.get())) : moved;
}

// Two small queries: GetFileInformationByHandle would also ask for the volume's serial number,
// which costs Wine most of a millisecond.
std::optional<Standing> File::Query() const {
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

std::optional<std::string> File::FinalPath(std::size_t limit) const {
  std::vector<wchar_t> units(limit);
  const DWORD n =
      GetFinalPathNameByHandleW(handle_.get(), units.data(), static_cast<DWORD>(units.size()),
                                FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  return Narrowed(units, n, limit);
}

}  // namespace rt
