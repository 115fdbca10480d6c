#include "app/extract/containment_win32.h"

#include <optional>
#include <string_view>
#include <vector>

#include "app/extract/containment.h"
#include "runtime/win32/files.h"

// What Wine 8 shows of links made on the Unix side, which these checks rely on:
// - a symbolic link to a folder has FILE_ATTRIBUTE_REPARSE_POINT, a link to a file has plain
//   attributes; opened, both resolve (GetFinalPathNameByHandle) to their target, so the
//   resolved path is what tells a link from a file;
// - a dangling link shows nothing (GetFileAttributesA fails) but CREATE_ALWAYS creates its
//   target, while CREATE_NEW fails with ERROR_FILE_EXISTS;
// - DeleteFile, RemoveDirectory and MoveFileEx on a link act on its target, so a link is never
//   removed here: an entry that would go through one is refused.

namespace extract {
namespace {

using rt::File;

// Room for a normalised or resolved path; a longer one is refused (the file functions stop at
// 260 bytes anyway).
constexpr std::size_t kPathBuffer = 1024;

struct Opened {
  File file;
  uint32_t error;  // after a failure
};

Opened OpenForQuery(const std::string& path) {
  Opened opened{File(), 0};
  opened.error = File::OpenForQuery(path, &opened.file).error;
  return opened;
}

// A new empty file, only where nothing at all is (not even a dangling link); closed at once.
uint32_t CreateNewFile(const std::string& path) {
  File file;
  return File::CreateNew(path, 0, rt::Protection::kInherited, &file).error;
}

std::optional<std::string> FullPath(const std::string& path) {
  return rt::FullPath(path, kPathBuffer);
}

// Where an open file leads, links and junctions followed.
std::optional<std::string> ResolvedPath(const File& file) {
  const std::optional<std::string> final = file.FinalPath(kPathBuffer);
  if (!final) return std::nullopt;
  return WithoutVerbatimPrefix(*final);
}

}  // namespace

const Containment::Place* Containment::Destination(const std::string& destination,
                                                   const LeadBytes& lead) {
  if (!located_) {
    located_ = true;
    const std::optional<std::string> normalised = FullPath(destination);
    if (!normalised) return nullptr;
    const Opened opened = OpenForQuery(*normalised);
    if (!opened.file.IsOpen()) return nullptr;
    std::optional<std::string> resolved = ResolvedPath(opened.file);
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
    if (!opened.file.IsOpen()) {
      if (rt::IsNotFound(opened.error)) continue;
      return false;
    }
    const std::optional<std::string> resolved = ResolvedPath(opened.file);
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
  const uint32_t error = CreateNewFile(*normalised);
  if (error == 0) return true;
  if (!rt::IsAlreadyExists(error)) return true;

  Opened existing = OpenForQuery(*normalised);
  if (!existing.file.IsOpen()) return false;  // a name that shows nothing: a dangling link
  const std::optional<std::string> resolved = ResolvedPath(existing.file);
  const std::optional<rt::Standing> standing = existing.file.Query();
  if (!resolved || !standing || !SamePlace(*resolved, ExpectedPlace(*normalised, lead), lead) ||
      standing->reparsePoint) {
    return false;
  }
  // A folder in the way makes the file's creation fail, as it should.
  if (standing->folder || standing->links <= 1) return true;
  existing.file.Close();
  return rt::RemoveFile(*normalised).ok && CreateNewFile(*normalised) == 0;
}

}  // namespace extract
