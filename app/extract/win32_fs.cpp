#include "app/extract/win32_fs.h"

#include <windows.h>

#include "app/extract/entry_rules.h"

namespace extract {

static_assert(kAttrReadOnly == FILE_ATTRIBUTE_READONLY && kAttrHidden == FILE_ATTRIBUTE_HIDDEN &&
              kAttrSystem == FILE_ATTRIBUTE_SYSTEM && kAttrArchive == FILE_ATTRIBUTE_ARCHIVE);

namespace {

OsResult Outcome(BOOL ok) { return {ok != FALSE, ok ? 0u : static_cast<uint32_t>(GetLastError())}; }

FILETIME ToFileTime(uint64_t ticks) {
  return {static_cast<DWORD>(ticks), static_cast<DWORD>(ticks >> 32)};
}

}  // namespace

LeadBytes SystemLeadBytes() {
  LeadBytes lead;
  for (int b = 0; b < 256; ++b) {
    lead.Set(static_cast<unsigned char>(b), IsDBCSLeadByte(static_cast<BYTE>(b)) != FALSE);
  }
  return lead;
}

bool PathExists(const std::string& path) {
  return GetFileAttributesA(path.c_str()) != INVALID_FILE_ATTRIBUTES;
}

OsResult CreateFolder(const std::string& path) {
  return Outcome(CreateDirectoryA(path.c_str(), nullptr));
}

OsResult SetNormalAttributes(const std::string& path) {
  return Outcome(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL));
}

std::optional<uint64_t> DosDateTimeToUtc(uint32_t dosDateTime) {
  FILETIME local;
  if (!DosDateTimeToFileTime(static_cast<WORD>(dosDateTime >> 16), static_cast<WORD>(dosDateTime),
                             &local)) {
    return std::nullopt;
  }
  FILETIME utc;
  if (!LocalFileTimeToFileTime(&local, &utc)) return std::nullopt;
  return static_cast<uint64_t>(utc.dwHighDateTime) << 32 | utc.dwLowDateTime;
}

File& File::operator=(File&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = other.handle_;
    other.handle_ = nullptr;
  }
  return *this;
}

void File::Close() {
  if (handle_) CloseHandle(handle_);
  handle_ = nullptr;
}

OsResult File::CreateForWriting(const std::string& path, uint32_t attributes, File* out) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS,
                         attributes ? attributes : FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Outcome(FALSE);
  *out = File(h);
  return {true, 0};
}

OsResult File::OpenForReading(const std::string& path, File* out) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return Outcome(FALSE);
  *out = File(h);
  return {true, 0};
}

OsResult File::Write(const void* data, std::size_t size) {
  const char* p = static_cast<const char*>(data);
  while (size > 0) {
    DWORD written = 0;
    if (!WriteFile(handle_, p, static_cast<DWORD>(size), &written, nullptr)) return Outcome(FALSE);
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
    if (!ReadFile(handle_, p + *got, static_cast<DWORD>(size - *got), &n, nullptr)) {
      return Outcome(FALSE);
    }
    if (n == 0) break;
    *got += n;
  }
  return {true, 0};
}

OsResult File::Seek(int64_t offset, Origin origin, uint64_t* position) {
  const DWORD method = origin == Origin::kBegin     ? FILE_BEGIN
                       : origin == Origin::kCurrent ? FILE_CURRENT
                                                    : FILE_END;
  LARGE_INTEGER distance, moved;
  distance.QuadPart = offset;
  if (!SetFilePointerEx(handle_, distance, &moved, method)) return Outcome(FALSE);
  *position = static_cast<uint64_t>(moved.QuadPart);
  return {true, 0};
}

bool File::IsDiskFile() const { return GetFileType(handle_) == FILE_TYPE_DISK; }

OsResult File::SetTimes(const FileTimes& times) {
  FILETIME c, a, w;
  if (times.creation) c = ToFileTime(*times.creation);
  if (times.lastAccess) a = ToFileTime(*times.lastAccess);
  if (times.lastWrite) w = ToFileTime(*times.lastWrite);
  return Outcome(SetFileTime(handle_, times.creation ? &c : nullptr,
                             times.lastAccess ? &a : nullptr, times.lastWrite ? &w : nullptr));
}

}  // namespace extract
