#include "app/extract/containment_win32.h"

#include <optional>
#include <string_view>
#include <vector>

#include "app/extract/containment.h"
#include "runtime/win32/owner_rules.h"

// What Wine 8 shows of links made on the Unix side, which these checks rely on:
// - a symbolic link to a folder has FILE_ATTRIBUTE_REPARSE_POINT by path (its open handle shows
//   a plain folder), a link to a file has plain attributes; opened, both resolve
//   (GetFinalPathNameByHandle) to their target, so the resolved path is what tells a link from a
//   file;
// - a dangling link shows nothing (GetFileAttributesA fails) but CREATE_ALWAYS creates its
//   target, while a creation that must make a new name (FILE_CREATE) fails with
//   ERROR_ALREADY_EXISTS;
// - FILE_OPEN_REPARSE_POINT is ignored on them: an open through a folder's handle follows a link
//   there as an open by path does, so the resolved path still tells it;
// - DeleteFile, RemoveDirectory and MoveFileEx on a link act on its target, so a link is never
//   removed here: an entry that would go through one is refused.
// What Wine cannot show (it has no junctions, stores no security descriptors and enforces no
// ACLs) rests on Windows' documented behaviour: see runtime/win32/security.h and files.h.

namespace extract {
namespace {

using rt::File;

// Room for a normalised or resolved path; a longer one is refused (the file functions stop at
// 260 bytes anyway).
constexpr std::size_t kPathBuffer = 1024;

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
    File held;
    if (!File::OpenFolderHeld(*normalised, false, &held).ok) return nullptr;
    std::optional<std::string> resolved = ResolvedPath(held);
    if (!resolved) return nullptr;
    destination_ = Place{WithTrailingBackslash(*normalised, lead), std::move(*resolved)};
    held_.emplace_back(destination_->normalised, std::move(held));
  }
  return destination_ ? &*destination_ : nullptr;
}

// The place `normalised` (inside the destination) must resolve to when nothing on the way is a
// link: the resolved destination followed by the rest of the path.
std::string Containment::ExpectedPlace(std::string_view normalised, const LeadBytes& lead) const {
  return WithTrailingBackslash(destination_->resolved, lead) +
         std::string(normalised.substr(destination_->normalised.size()));
}

// The open `file` is no link and resolves to the place of `normalised`.
bool Containment::InPlace(const File& file, std::string_view normalised,
                          const LeadBytes& lead) const {
  const std::optional<std::string> resolved = ResolvedPath(file);
  const std::optional<rt::Standing> standing = file.Query();
  return resolved && standing && !standing->reparsePoint &&
         SamePlace(*resolved, ExpectedPlace(normalised, lead), lead);
}

// One folder level below the destination (`top`: directly in it), found or, with `make`, made,
// and held. Its parent, `parent`, is held already.
Containment::Level Containment::HoldLevel(const std::string& parent, const std::string& level,
                                          bool top, bool make, const LeadBytes& lead) {
  if (Held(level)) return Level::kHeld;
  const File* held = Held(parent);
  if (!held) return Level::kRefused;
  // Found through the parent's handle, as the name stands in the path that FullPath gave:
  // opening it by path would trim its trailing dots a second time.
  const std::string_view name =
      std::string_view(level).substr(parent.size(), level.size() - parent.size() - 1);
  File folder;
  const rt::OsResult opened = File::OpenFolderHeldIn(*held, name, top, &folder);
  rt::Found found = rt::Found::kNothing;
  std::optional<rt::Owner> owner;
  if (!opened.ok) {
    if (!rt::IsNotFound(opened.error)) return Level::kRefused;
  } else {
    const std::optional<rt::Standing> standing = folder.Query();
    if (!standing) return Level::kRefused;
    if (!standing->folder) return Level::kNotFolder;
    found = InPlace(folder, level, lead) ? rt::Found::kFolder : rt::Found::kLink;
    if (found == rt::Found::kFolder) owner = folder.FindOwner();
  }
  switch (rt::DecideFolder(found, owner)) {
    case rt::FolderUse::kCreate: {
      if (!make) return Level::kRefused;
      // Made and held in one step, so what is held is what was made. Directly in the destination
      // it is protected from its creation on; below, what it holds inherits that protection.
      const rt::Protection protection =
          top ? rt::Protection::kProgramFolder : rt::Protection::kInherited;
      if (!File::CreateFolderIn(*held, name, protection, &folder).ok) return Level::kRefused;
      break;
    }
    case rt::FolderUse::kUse:
      if (top && !folder.Protect(rt::Protection::kProgramFolder).ok) return Level::kRefused;
      break;
    case rt::FolderUse::kRefuse: return Level::kRefused;
  }
  held_.emplace_back(level, std::move(folder));
  return Level::kHeld;
}

const File* Containment::Held(const std::string& folder) const {
  for (const auto& [path, file] : held_) {
    if (path == folder) return &file;
  }
  return nullptr;
}

// Each level of `folder` (normalised, ending with a backslash) below the destination, outermost
// first. A file where the last level should be is accepted only when `lastMayBeFile`.
bool Containment::HoldFolders(const std::string& folder, bool make, bool lastMayBeFile,
                              const LeadBytes& lead) {
  std::string parent = destination_->normalised;
  for (std::size_t length : FolderPrefixLengths(folder, lead)) {
    if (length <= parent.size()) continue;
    std::string level = folder.substr(0, length);
    switch (HoldLevel(parent, level, parent == destination_->normalised, make, lead)) {
      case Level::kHeld: break;
      case Level::kNotFolder: return lastMayBeFile && length == folder.size();
      case Level::kRefused: return false;
    }
    parent = std::move(level);
  }
  return true;
}

bool Containment::MakeFolder(const std::string& destination, const std::string& path,
                             const LeadBytes& lead) {
  const Place* d = Destination(destination, lead);
  const std::optional<std::string> normalised = FullPath(path);
  if (!d || !normalised || !LiesWithin(d->normalised, *normalised, Target::kFolder, lead)) {
    return false;
  }
  return HoldFolders(WithTrailingBackslash(*normalised, lead), true, true, lead);
}

// An existing file `name` in the held `folder` (at `normalised`), opened for writing, checked on
// that handle, cut to zero length and given `attributes`. One that cannot be opened so at once
// (read-only, in use) has its attributes reset to normal first, as before any file is replaced.
// `replace`: it is a hard link or someone else's, and its name is to be taken away instead
// (nothing about it touched).
bool Containment::OpenExisting(const File& folder, std::string_view name,
                               const std::string& normalised, uint32_t attributes,
                               const LeadBytes& lead, File* out, bool* replace) {
  if (!File::OpenForReplacingIn(folder, name, out).ok) {
    File seen;
    if (!File::OpenForAttributesIn(folder, name, &seen).ok) return false;  // a dangling link
    const std::optional<rt::Standing> standing = seen.Query();
    if (!standing || !InPlace(seen, normalised, lead)) return false;
    if (!standing->folder && !rt::KeepExistingFile(seen.FindOwner(), standing->links)) {
      *replace = true;
      return true;
    }
    seen.SetAttributes(0);
    if (standing->folder || !File::OpenForReplacingIn(folder, name, out).ok)
      return false;  // in use
  }
  // Its name stays its own while `out` is open (no sharing at all); the checks are made on the
  // handle that is written through.
  const std::optional<rt::Standing> now = out->Query();
  if (!now || !InPlace(*out, normalised, lead)) return false;
  if (now->folder) {
    out->SetAttributes(0);  // a folder in the way refuses the entry
    return false;
  }
  if (!rt::KeepExistingFile(out->FindOwner(), now->links)) {
    *replace = true;
    return true;
  }
  return out->SetAttributes(attributes).ok && out->Truncate().ok;
}

bool Containment::OpenFile(const std::string& destination, const std::string& path,
                           bool makeFolders, uint32_t attributes, const LeadBytes& lead,
                           File* out) {
  const Place* d = Destination(destination, lead);
  const std::optional<std::string> normalised = FullPath(path);
  if (!d || !normalised || !LiesWithin(d->normalised, *normalised, Target::kFile, lead)) {
    return false;
  }
  const std::string folder = WithTrailingBackslash(FolderPart(*normalised, lead), lead);
  if (!HoldFolders(folder, makeFolders, false, lead)) return false;
  const File* held = Held(folder);
  if (!held) return false;
  const std::string_view name = std::string_view(*normalised).substr(folder.size());

  const rt::Protection protection = folder.size() == d->normalised.size()
                                        ? rt::Protection::kProgramFolder
                                        : rt::Protection::kInherited;
  // Where nothing at all is, the name is taken by the new file itself; it is never an existing
  // name, not even a dangling link (where CREATE_ALWAYS would create its target).
  const rt::OsResult created = File::CreateNewIn(*held, name, attributes, protection, out);
  if (created.ok) return true;
  if (!rt::IsAlreadyExists(created.error)) return false;
  bool replace = false;
  if (!OpenExisting(*held, name, *normalised, attributes, lead, out, &replace)) return false;
  if (!replace) return true;
  out->Close();
  return File::RemoveFileIn(*held, name).ok &&
         File::CreateNewIn(*held, name, attributes, protection, out).ok;
}

}  // namespace extract
