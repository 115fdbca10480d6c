#include "app/extract/containment_win32.h"

#include <windows.h>

#include <optional>
#include <string_view>
#include <vector>

#include "app/extract/containment.h"

// What Wine 8 shows of links made on the Unix side, which these checks rely on:
// - a symbolic link to a folder has FILE_ATTRIBUTE_REPARSE_POINT, a link to a file has plain
//   attributes; opened, both resolve (GetFinalPathNameByHandleA) to their target, so the
//   resolved path is what tells a link from a file;
// - a dangling link shows nothing (GetFileAttributesA fails) but CREATE_ALWAYS creates its
//   target, while CREATE_NEW fails with ERROR_FILE_EXISTS;
// - DeleteFileA, RemoveDirectoryA and MoveFileExA on a link act on its target, so a link is never
//   removed here: an entry that would go through one is refused.

namespace extract {
namespace {

// Paths longer than this are refused anyway: the file functions stop at 260 bytes.
constexpr DWORD kPathBuffer = 1024;

// A handle opened only to ask where it leads; closed when the object goes.
class QueryHandle {
 public:
  QueryHandle() = default;
  explicit QueryHandle(HANDLE h) : handle_(h) {}
  ~QueryHandle() { Close(); }
  QueryHandle(QueryHandle&& other) noexcept : handle_(other.handle_) {
    other.handle_ = INVALID_HANDLE_VALUE;
  }
  QueryHandle& operator=(QueryHandle&& other) noexcept {
    if (this != &other) {
      Close();
      handle_ = other.handle_;
      other.handle_ = INVALID_HANDLE_VALUE;
    }
    return *this;
  }
  QueryHandle(const QueryHandle&) = delete;
  QueryHandle& operator=(const QueryHandle&) = delete;

  bool IsOpen() const { return handle_ != INVALID_HANDLE_VALUE; }
  HANDLE Get() const { return handle_; }  // still owned by this object
  void Close() {
    if (IsOpen()) CloseHandle(handle_);
    handle_ = INVALID_HANDLE_VALUE;
  }

 private:
  HANDLE handle_ = INVALID_HANDLE_VALUE;
};

struct Opened {
  QueryHandle handle;
  DWORD error;  // after a failure
};

// Files and folders alike (backup semantics), for their attributes only, whoever else has them
// open.
Opened OpenForQuery(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), FILE_READ_ATTRIBUTES,
                         FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE, nullptr,
                         OPEN_EXISTING, FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  return {QueryHandle(h), h == INVALID_HANDLE_VALUE ? GetLastError() : 0};
}

// A new empty file, only where nothing at all is (not even a dangling link).
Opened CreateNewFile(const std::string& path) {
  HANDLE h = CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                         FILE_ATTRIBUTE_NORMAL, nullptr);
  return {QueryHandle(h), h == INVALID_HANDLE_VALUE ? GetLastError() : 0};
}

bool NothingThere(DWORD error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

std::optional<std::string> FullPath(const std::string& path) {
  std::vector<char> buffer(kPathBuffer);
  char* name = nullptr;
  const DWORD n = GetFullPathNameA(path.c_str(), kPathBuffer, buffer.data(), &name);
  if (n == 0 || n >= kPathBuffer) return std::nullopt;
  return std::string(buffer.data(), n);
}

// Where an open handle leads, links and junctions followed.
std::optional<std::string> ResolvedPath(HANDLE h) {
  std::vector<char> buffer(kPathBuffer);
  const DWORD n = GetFinalPathNameByHandleA(h, buffer.data(), kPathBuffer,
                                            FILE_NAME_NORMALIZED | VOLUME_NAME_DOS);
  if (n == 0 || n >= kPathBuffer) return std::nullopt;
  return WithoutVerbatimPrefix(std::string_view(buffer.data(), n));
}

std::optional<BY_HANDLE_FILE_INFORMATION> Information(HANDLE h) {
  BY_HANDLE_FILE_INFORMATION info;
  if (!GetFileInformationByHandle(h, &info)) return std::nullopt;
  return info;
}

bool RemoveName(const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }

// The destination as Windows normalises it and as it resolves itself.
struct Destination {
  std::string normalised;  // ends with a backslash
  std::string resolved;
};

std::optional<Destination> LocateDestination(const std::string& destination,
                                             const LeadBytes& lead) {
  const std::optional<std::string> normalised = FullPath(destination);
  if (!normalised) return std::nullopt;
  const Opened opened = OpenForQuery(*normalised);
  if (!opened.handle.IsOpen()) return std::nullopt;
  std::optional<std::string> resolved = ResolvedPath(opened.handle.Get());
  if (!resolved) return std::nullopt;
  return Destination{WithTrailingBackslash(*normalised, lead), std::move(*resolved)};
}

// The place `normalised` (inside the destination) must resolve to when nothing on the way is a
// link: the resolved destination followed by the rest of the path.
std::string ExpectedPlace(const Destination& d, std::string_view normalised,
                          const LeadBytes& lead) {
  return WithTrailingBackslash(d.resolved, lead) + std::string(normalised.substr(d.normalised.size()));
}

// Whether whatever exists at `normalised` resolves to its own place. Nothing there is true.
enum class Resolution { kInPlace, kElsewhere, kNothing, kUnknown };

Resolution Resolve(const Destination& d, const std::string& normalised, const LeadBytes& lead) {
  const Opened opened = OpenForQuery(normalised);
  if (!opened.handle.IsOpen()) return NothingThere(opened.error) ? Resolution::kNothing : Resolution::kUnknown;
  const std::optional<std::string> resolved = ResolvedPath(opened.handle.Get());
  if (!resolved) return Resolution::kUnknown;
  return SamePlace(*resolved, ExpectedPlace(d, normalised, lead), lead) ? Resolution::kInPlace
                                                                          : Resolution::kElsewhere;
}

// The deepest existing level of `normalised` (a folder path inside the destination) resolves to
// its own place; levels below it are missing and will be created as real folders.
bool DeepestExistingInPlace(const Destination& d, const std::string& normalised,
                            const LeadBytes& lead) {
  const std::string folder = WithTrailingBackslash(normalised, lead);
  const std::vector<std::size_t> ends = FolderPrefixLengths(folder, lead);
  for (auto it = ends.rbegin(); it != ends.rend() && *it > d.normalised.size(); ++it) {
    switch (Resolve(d, folder.substr(0, *it), lead)) {
      case Resolution::kInPlace: return true;
      case Resolution::kNothing: continue;
      case Resolution::kElsewhere:
      case Resolution::kUnknown: return false;
    }
  }
  return true;  // the destination itself
}

}  // namespace

bool FolderEntryStaysInside(const std::string& destination, const std::string& path,
                            const LeadBytes& lead) {
  const std::optional<Destination> d = LocateDestination(destination, lead);
  const std::optional<std::string> normalised = FullPath(path);
  if (!d || !normalised || !LiesWithin(d->normalised, *normalised, Target::kFolder, lead)) {
    return false;
  }
  return DeepestExistingInPlace(*d, *normalised, lead);
}

bool PrepareFileTarget(const std::string& destination, const std::string& path,
                       const LeadBytes& lead) {
  const std::optional<Destination> d = LocateDestination(destination, lead);
  const std::optional<std::string> normalised = FullPath(path);
  if (!d || !normalised || !LiesWithin(d->normalised, *normalised, Target::kFile, lead)) {
    return false;
  }
  if (!DeepestExistingInPlace(*d, std::string(FolderPart(*normalised, lead)), lead)) return false;
  const std::string expected = ExpectedPlace(*d, *normalised, lead);

  Opened existing = OpenForQuery(*normalised);
  if (existing.handle.IsOpen()) {
    const std::optional<std::string> resolved = ResolvedPath(existing.handle.Get());
    const std::optional<BY_HANDLE_FILE_INFORMATION> info = Information(existing.handle.Get());
    if (!resolved || !info || !SamePlace(*resolved, expected, lead) ||
        (info->dwFileAttributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
      return false;
    }
    // A folder in the way makes the file's creation fail, as it should.
    if ((info->dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) || info->nNumberOfLinks <= 1) {
      return true;
    }
    existing.handle.Close();
    if (!RemoveName(*normalised)) return false;
  } else if (!NothingThere(existing.error)) {
    return false;
  }

  // Nothing is there, as far as its name shows: take the name with a new empty file. A dangling
  // link refuses CREATE_NEW, where CREATE_ALWAYS would create its target.
  const Opened created = CreateNewFile(*normalised);
  if (created.handle.IsOpen()) {
    const std::optional<std::string> resolved = ResolvedPath(created.handle.Get());
    return resolved && SamePlace(*resolved, expected, lead);
  }
  // Another failure (a missing folder, no permission) shows again when the file is created.
  return created.error != ERROR_FILE_EXISTS && created.error != ERROR_ALREADY_EXISTS;
}

}  // namespace extract
