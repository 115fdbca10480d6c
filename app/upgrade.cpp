#include "app/upgrade.h"

#include <algorithm>
#include <vector>

#include "app/pause_points.h"
#include "app/upgrade_rules.h"
#include "resources/constants.h"
#include "runtime/core/arg_value.h"
#include "runtime/core/busy_progress.h"
#include "runtime/core/core_types.h"
#include "ui/installer_ids.h"

namespace app {
namespace {

using rt::Entry;

// The installation folder's name in the extraction root, and its full path.
constexpr char kInstallName[] = "Velmora";
constexpr char kInstallPath[] = "C:\\Velmora";

// The installation folder as the installer may use it: a real folder of a trusted owner.
bool IsOwnFolder(const Entry& entry) {
  const std::optional<rt::Standing> standing = entry.Query();
  const std::optional<rt::Owner> owner = entry.FindOwner();
  return standing && standing->folder && !standing->reparsePoint && owner &&
         rt::IsTrustedOwner(*owner);
}

// A leftover of the installer's own under one of its names: a real folder that only the trusted
// can have made or put there (OnlyTrustedMayChange: nobody else may write into it, rename or
// delete it, or change who may). A folder a standard user made fails by its owner, and one an
// administrator made by hand fails by the Modify that Authenticated Users inherit from C:\.
// Renaming or deleting the folder is also open to whoever has FILE_DELETE_CHILD on its parent
// ("File Security and Access Rights": the right to delete a folder and everything in it): the
// default DACL of C:\ grants that only to SYSTEM and the Administrators (Full control); what it
// gives Authenticated Users is folder creation on C:\ itself and Modify inherit-only, on what is
// made below it. Wine cannot show this (one DACL for every file).
bool IsOwnLeftover(const Entry& entry) {
  const std::optional<rt::Standing> standing = entry.Query();
  return standing && standing->folder && !standing->reparsePoint && entry.OnlyTrustedMayChange();
}

// What the decision on an old entry looks at, as its handle `held` shows it now (`standing`); the
// new tree's side is filled in by the caller.
OldEntrySeen SeenOf(const Entry& held, const rt::Standing& standing) {
  return {standing.reparsePoint, standing.folder, held.FindOwner(), std::nullopt, standing.links};
}

// A fresh name of `prefix`'s form; empty when the system gives no random bits.
std::string DrawName(const char* prefix) {
  unsigned char bits[kOwnNameBytes];
  return rt::RandomBytes(bits, sizeof bits) ? OwnFolderName(prefix, bits) : std::string();
}

// `attempt` made again after each of kRetryDelaysMs while it is refused for now, the installer
// window kept live meanwhile (it shows the progress bar once the install is long).
rt::OsResult RetryLoop(rt::OsResult (*attempt)(void*), void* context) {
  rt::OsResult result = attempt(context);
  for (const uint32_t delay : kRetryDelaysMs) {
    if (result.ok || !rt::IsRefusedForNow(result.error)) break;
    VELMORA_PAUSE("retry");
    rt::WaitLive(
        rt::ComponentArg(rt::kWindowTypeCode, ui::kInstallerWindowId, ui::kWindowComponentId), 100,
        delay);
    result = attempt(context);
  }
  return result;
}

template <typename Attempt>
rt::OsResult Retried(Attempt attempt) {
  return RetryLoop([](void* context) { return (*static_cast<Attempt*>(context))(); }, &attempt);
}

// `entry` renamed in `root` to a fresh name of `prefix`'s form: that name, or empty.
std::string MoveAside(Entry& entry, const Entry& root, const char* prefix) {
  for (uint32_t draw = 0; draw < kOwnNameDraws; ++draw) {
    std::string name = DrawName(prefix);
    if (name.empty()) break;
    const rt::OsResult moved = Retried([&] { return entry.MoveTo(root, name); });
    if (moved.ok) return name;
    if (!rt::IsAlreadyExists(moved.error)) break;
  }
  return {};
}

}  // namespace

std::optional<std::string> Upgrade::Prepare() {
  // Without the root nothing can be written; the later steps say so.
  if (!Entry::OpenFolder(res::kExtractionRoot, &root_).ok) return std::nullopt;
  if (std::optional<std::string> failure = CompleteKilledRuns()) return failure;
  const std::optional<rt::DriveSpace> space = rt::SpaceOn(res::kExtractionRoot);
  if (!space) return std::nullopt;
  const rt::ByteArrayHead* payload = res::PayloadArchive();
  if (!payload) return std::nullopt;  // nothing to unpack: the later steps say so
  const std::optional<uint64_t> needed = PayloadFootprint(
      rt::ByteArrayBytes(payload), static_cast<std::size_t>(payload->count), space->clusterBytes);
  if (needed && space->freeBytes < *needed) return DiskFullText(MegabytesFor(*needed));
  return std::nullopt;
}

// Leftovers of the installer's own only (by name and by IsOwnLeftover; anything else is left
// alone). An aside folder is put back when the installation is missing (the run was killed
// between the two renames), else what the user kept in it is moved over and the rest removed;
// either only once its entries pass the same survey as an old installation's, so that the box
// comes before anything of it moves. Staging folders are removed. Asides first: their box comes
// before any change.
std::optional<std::string> Upgrade::CompleteKilledRuns() {
  std::vector<Entry::Listed> entries;
  if (!root_.List(&entries).ok) return std::nullopt;
  for (const OwnFolder kind : {OwnFolder::kAside, OwnFolder::kStaging}) {
    for (const Entry::Listed& listed : entries) {
      if (!listed.folder || OwnFolderOf(listed.name) != kind) continue;
      Entry leftover;
      if (!Entry::Open(root_, listed.name, Entry::Use::kHold, &leftover).ok ||
          !IsOwnLeftover(leftover)) {
        continue;
      }
      if (kind == OwnFolder::kStaging) {
        RemoveAll(leftover);
        continue;
      }
      const std::string path = res::kExtractionRoot + listed.name + "\\";
      Entry installed;
      const rt::OsResult opened = Entry::Open(root_, kInstallName, Entry::Use::kHold, &installed);
      if (!opened.ok && rt::IsNotFound(opened.error)) {
        if (std::optional<std::string> failure = Survey(leftover, nullptr, path)) return failure;
        leftover.MoveTo(root_, kInstallName);
      } else if (opened.ok && IsOwnFolder(installed)) {
        if (std::optional<std::string> failure = Survey(leftover, &installed, path)) {
          return failure;
        }
        if (Merge(leftover, installed)) {
          installed.Close();
          RemoveAll(leftover);
        }
      }
    }
  }
  return std::nullopt;
}

std::optional<std::string> Upgrade::Stage() {
  if (!root_.IsOpen()) return std::nullopt;
  for (uint32_t draw = 0; draw < kOwnNameDraws; ++draw) {
    std::string name = DrawName(kStagingPrefix);
    if (name.empty()) break;
    const rt::OsResult made =
        Entry::CreateFolder(root_, name, rt::Protection::kProgramFolder, &staging_);
    if (made.ok) {
      stagingName_ = std::move(name);
      return std::string(res::kExtractionRoot) + stagingName_ + "\\";
    }
    if (!rt::IsAlreadyExists(made.error)) break;
  }
  return std::nullopt;
}

// The entries of the old tree's folder `old` against those of the new tree's `fresh` (null: the
// new tree has no such folder), recursively; `folder` is the old folder's path with a backslash.
// Each entry is first probed alone, then held to be looked at; no handle below `old` stays open.
std::optional<std::string> Upgrade::Survey(const Entry& old, const Entry* fresh,
                                           const std::string& folder) {
  std::vector<Entry::Listed> children;
  if (!old.List(&children).ok) return InTheWayText(folder.substr(0, folder.size() - 1));
  // In name order, so that the box names the same entry whatever order the listing has.
  std::sort(children.begin(), children.end(),
            [](const Entry::Listed& a, const Entry::Listed& b) { return a.name < b.name; });
  for (const Entry::Listed& child : children) {
    const std::string path = folder + child.name;
    {
      Entry probe;
      const rt::OsResult probed =
          Retried([&] { return Entry::Open(old, child.name, Entry::Use::kProbe, &probe); });
      if (!probed.ok) {
        return rt::IsSharingViolation(probed.error) ? InUseText(path, rt::ProgramHolding(path))
                                                    : InTheWayText(path);
      }
    }
    Entry held;
    if (!Retried([&] { return Entry::Open(old, child.name, Entry::Use::kHold, &held); }).ok) {
      return InTheWayText(path);
    }
    const std::optional<rt::Standing> standing = held.Query();
    if (!standing) return InTheWayText(path);
    OldEntrySeen seen = SeenOf(held, *standing);
    Entry inFresh;
    if (fresh) {
      const rt::OsResult found = Entry::Open(*fresh, child.name, Entry::Use::kHold, &inFresh);
      if (found.ok) {
        const std::optional<rt::Standing> now = inFresh.Query();
        if (!now) return InTheWayText(path);
        seen.newIsFolder = now->folder;
      } else if (!rt::IsNotFound(found.error)) {
        return InTheWayText(path);
      }
    }
    std::optional<std::string> failure;
    switch (DecideOldEntry(seen)) {
      case OldEntryFate::kInTheWay: return InTheWayText(path);
      case OldEntryFate::kReplaced: break;
      case OldEntryFate::kDescend: failure = Survey(held, &inFresh, path + "\\"); break;
      case OldEntryFate::kKept:
        if (seen.folder) failure = Survey(held, nullptr, path + "\\");
        break;
    }
    if (failure) return failure;
  }
  return std::nullopt;
}

bool Merge(const Entry& aside, const Entry& installed) {
  std::vector<Entry::Listed> children;
  if (!aside.List(&children).ok) return false;
  bool all = true;
  for (const Entry::Listed& child : children) {
    Entry held;
    if (!Entry::Open(aside, child.name, Entry::Use::kCarry, &held).ok) {
      all = false;
      continue;
    }
    const std::optional<rt::Standing> standing = held.Query();
    if (!standing) {
      all = false;
      continue;
    }
    OldEntrySeen seen = SeenOf(held, *standing);
    Entry inInstalled;
    const rt::OsResult found = Entry::Open(installed, child.name, Entry::Use::kHold, &inInstalled);
    if (found.ok) {
      const std::optional<rt::Standing> now = inInstalled.Query();
      if (!now) {
        all = false;
        continue;
      }
      seen.newIsFolder = now->folder;
    }
    switch (DecideOldEntry(seen)) {
      case OldEntryFate::kKept:
        if (seen.folder) {
          if (!Entry::CreateFolder(installed, child.name, rt::Protection::kInherited, &inInstalled)
                   .ok ||
              !Merge(held, inInstalled)) {
            all = false;
          }
        } else if (!held.MoveTo(installed, child.name).ok || !held.InheritOnly().ok) {
          all = false;
        }
        break;
      case OldEntryFate::kDescend:
        if (!Merge(held, inInstalled)) all = false;
        break;
      case OldEntryFate::kReplaced: break;
      case OldEntryFate::kInTheWay: all = false; break;
    }
  }
  return all;
}

bool RemoveAll(Entry& folder) {
  std::vector<Entry::Listed> children;
  if (!folder.List(&children).ok) return false;
  bool all = true;
  for (const Entry::Listed& child : children) {
    Entry entry;
    if (!Entry::Open(folder, child.name, Entry::Use::kRemove, &entry).ok) {
      all = false;
      continue;
    }
    const std::optional<rt::Standing> standing = entry.Query();
    if (!standing || !MayRemove(*standing, entry.FindOwner()) ||
        (standing->folder && !RemoveAll(entry)) || (entry.IsOpen() && !entry.Remove().ok)) {
      all = false;
    }
  }
  return all && folder.Remove().ok;
}

// The installation folder could not be held or renamed: what holds it is looked for as the
// survey looks (a running program's image cannot be opened for writing, and Restart Manager is
// asked about the entry that cannot), through a handle that holds nothing.
std::string Upgrade::HolderText(const Entry& fresh) {
  Entry look;
  if (Entry::Open(root_, kInstallName, Entry::Use::kLook, &look).ok) {
    if (std::optional<std::string> named = Survey(look, &fresh, std::string(kInstallPath) + "\\")) {
      return *named;
    }
  }
  return InUseText(kInstallPath, std::nullopt);
}

std::optional<std::string> Upgrade::SwapIn() {
  Entry fresh;
  if (!staging_.IsOpen() || !Entry::Open(staging_, kInstallName, Entry::Use::kHold, &fresh).ok) {
    return InTheWayText(kInstallPath);
  }
  // Held with delete access, which nobody else who has the folder open without delete sharing
  // allows: the rename below needs the same.
  Entry old;
  const rt::OsResult opened =
      Retried([&] { return Entry::Open(root_, kInstallName, Entry::Use::kHold, &old); });
  if (opened.ok) {
    if (!IsOwnFolder(old)) return InTheWayText(kInstallPath);
    if (std::optional<std::string> failure =
            Survey(old, &fresh, std::string(kInstallPath) + "\\")) {
      return failure;
    }
  } else if (!rt::IsNotFound(opened.error)) {
    return rt::IsSharingViolation(opened.error) ? HolderText(fresh) : InTheWayText(kInstallPath);
  }

  // Windows refuses to rename a folder that holds an open file: nothing has changed.
  if (old.IsOpen() && MoveAside(old, root_, kAsidePrefix).empty()) {
    old.Close();
    return HolderText(fresh);
  }
  VELMORA_PAUSE("aside");
  // C:\Velmora is vacant until the new tree takes the name. Whatever took it meanwhile is moved
  // aside whole, never entered, and named in the closing box.
  rt::OsResult placed = Retried([&] { return fresh.MoveTo(root_, kInstallName); });
  bool taken = !placed.ok && rt::IsAlreadyExists(placed.error);
  if (taken) {
    Entry other;
    std::string moved;
    if (Retried([&] { return Entry::Open(root_, kInstallName, Entry::Use::kHold, &other); }).ok) {
      moved = MoveAside(other, root_, kMovedPrefix);
    }
    if (!moved.empty()) {
      movedAside_ = res::kExtractionRoot + moved;
      placed = Retried([&] { return fresh.MoveTo(root_, kInstallName); });
    }
  }
  if (!placed.ok) {
    VELMORA_PAUSE("restore");
    // Put back; if that fails too, the next run finds the aside folder and completes it.
    if (old.IsOpen() && !Retried([&] { return old.MoveTo(root_, kInstallName); }).ok) taken = true;
    return taken ? InTheWayText(kInstallPath) : InUseText(kInstallPath, std::nullopt);
  }
  // From here the new installation is in place; what is left of the old one goes. Anything kept
  // that could not be moved keeps the old tree aside, for the next run to complete.
  if (old.IsOpen() && Merge(old, fresh)) RemoveAll(old);
  return std::nullopt;
}

// The hold is let go for the handle that removes it; protected from its creation on, the
// folder cannot have been renamed or replaced by anyone but an administrator meanwhile.
Upgrade::~Upgrade() {
  if (!staging_.IsOpen()) return;
  staging_.Close();
  Entry staging;
  if (Entry::Open(root_, stagingName_, Entry::Use::kRemove, &staging).ok) RemoveAll(staging);
}

}  // namespace app
