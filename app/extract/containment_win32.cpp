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

// Room for a normalised or resolved path; a longer one is refused (the file functions stop at
// 260 bytes anyway).
constexpr DWORD kPathBuffer = 1024;

// A file or folder handle of these checks, closed when the object goes.
class QueryHandle {
 public:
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

// A new empty file, only where nothing at all is (not even a dangling link); closed at once.
DWORD CreateNewFile(const std::string& path) {
  QueryHandle h(CreateFileA(path.c_str(), GENERIC_WRITE, 0, nullptr, CREATE_NEW,
                            FILE_ATTRIBUTE_NORMAL, nullptr));
  return h.IsOpen() ? 0 : GetLastError();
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

// Attributes and link count. (GetFileInformationByHandle would also ask for the volume's serial
// number, which costs Wine most of a millisecond.)
struct Standing {
  DWORD attributes;
  DWORD links;
};

std::optional<Standing> StandingOf(HANDLE h) {
  FILE_BASIC_INFO basic;
  FILE_STANDARD_INFO standard;
  if (!GetFileInformationByHandleEx(h, FileBasicInfo, &basic, sizeof basic) ||
      !GetFileInformationByHandleEx(h, FileStandardInfo, &standard, sizeof standard)) {
    return std::nullopt;
  }
  return Standing{basic.FileAttributes, standard.NumberOfLinks};
}

bool RemoveName(const std::string& path) { return DeleteFileA(path.c_str()) != FALSE; }

}  // namespace

const Containment::Place* Containment::Destination(const std::string& destination,
                                                   const LeadBytes& lead) {
  if (!located_) {
    located_ = true;
    const std::optional<std::string> normalised = FullPath(destination);
    if (!normalised) return nullptr;
    const Opened opened = OpenForQuery(*normalised);
    if (!opened.handle.IsOpen()) return nullptr;
    std::optional<std::string> resolved = ResolvedPath(opened.handle.Get());
    if (!resolved) return nullptr;
    destination_ = Place{WithTrailingBackslash(*normalised, lead), std::move(*resolved)};
  }
  return destination_ ? &*destination_ : nullptr;
}

// The place `normalised` (inside the destination) must resolve to when nothing on the way is a
// link: the resolved destination followed by the rest of the path.
std::string Containment::ExpectedPlace(std::string_view normalised, const LeadBytes& lead) const {
  return WithTrailingBackslash(destination_->resolved, lead) +
         std::string(normalised.substr(destination_->normalised.size()));
}

// The deepest existing level of `normalised` (a folder path inside the destination) resolves to
// its own place; levels below it are missing and will be created as real folders.
bool Containment::DeepestExistingInPlace(const std::string& normalised,
                                         const LeadBytes& lead) const {
  const std::string folder = WithTrailingBackslash(normalised, lead);
  const std::vector<std::size_t> ends = FolderPrefixLengths(folder, lead);
  for (auto it = ends.rbegin(); it != ends.rend() && *it > destination_->normalised.size(); ++it) {
    const std::string level = folder.substr(0, *it);
    const Opened opened = OpenForQuery(level);
    if (!opened.handle.IsOpen()) {
      if (NothingThere(opened.error)) continue;
      return false;
    }
    const std::optional<std::string> resolved = ResolvedPath(opened.handle.Get());
    return resolved && SamePlace(*resolved, ExpectedPlace(level, lead), lead);
  }
  return true;  // the destination itself
}

bool Containment::FolderEntryStaysInside(const std::string& destination, const std::string& path,
                                         const LeadBytes& lead) {
  const Place* d = Destination(destination, lead);
  const std::optional<std::string> normalised = FullPath(path);
  if (!d || !normalised || !LiesWithin(d->normalised, *normalised, Target::kFolder, lead)) {
    return false;
  }
  return DeepestExistingInPlace(*normalised, lead);
}

bool Containment::PrepareFileTarget(const std::string& destination, const std::string& path,
                                    const LeadBytes& lead) {
  const Place* d = Destination(destination, lead);
  const std::optional<std::string> normalised = FullPath(path);
  if (!d || !normalised || !LiesWithin(d->normalised, *normalised, Target::kFile, lead)) {
    return false;
  }
  if (!DeepestExistingInPlace(std::string(FolderPart(*normalised, lead)), lead)) return false;

  // Where nothing at all is, the name is taken with a new empty file; CREATE_NEW also refuses a
  // dangling link, where CREATE_ALWAYS would create its target. Another failure (a missing
  // folder, no permission) shows again when the file is created.
  const DWORD error = CreateNewFile(*normalised);
  if (error == 0) return true;
  if (error != ERROR_FILE_EXISTS && error != ERROR_ALREADY_EXISTS) return true;

  Opened existing = OpenForQuery(*normalised);
  if (!existing.handle.IsOpen()) return false;  // a name that shows nothing: a dangling link
  const std::optional<std::string> resolved = ResolvedPath(existing.handle.Get());
  const std::optional<Standing> standing = StandingOf(existing.handle.Get());
  if (!resolved || !standing || !SamePlace(*resolved, ExpectedPlace(*normalised, lead), lead) ||
      (standing->attributes & FILE_ATTRIBUTE_REPARSE_POINT)) {
    return false;
  }
  // A folder in the way makes the file's creation fail, as it should.
  if ((standing->attributes & FILE_ATTRIBUTE_DIRECTORY) || standing->links <= 1) return true;
  existing.handle.Close();
  return RemoveName(*normalised) && CreateNewFile(*normalised) == 0;
}

}  // namespace extract
