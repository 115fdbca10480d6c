// The installation built aside and swapped in: the payload is unpacked into a staging folder of
// the installer's own in the root of drive C, and only a complete new tree replaces the old one,
// by two renames through handles. Until the first rename nothing of the old installation has
// changed; a run killed at any point is completed by the next one.
#pragma once

#include <optional>
#include <string>

#include "runtime/win32/entries.h"

namespace app {

class Upgrade {
 public:
  // The root of drive C held, then what killed runs left there completed or removed, then the
  // free space checked for the payload. The error box's text when the install cannot go on.
  std::optional<std::string> Prepare();
  // A new staging folder, made and protected at its creation and held; the folder to unpack into
  // (ending with a backslash), or nothing.
  std::optional<std::string> Stage();
  // Once the payload is unpacked in the staging folder: the old installation checked (nothing in
  // use, nothing in the way), the new tree swapped in, what the user kept moved over, the old
  // tree removed. The error box's text when the old installation stays as it was.
  std::optional<std::string> SwapIn();
  // After a SwapIn that installed: where the entry that took C:\Velmora while it was vacant was
  // moved to (a full path), or empty.
  const std::string& MovedAside() const { return movedAside_; }
  // The staging folder and whatever it still holds removed.
  ~Upgrade();

 private:
  rt::Entry root_;
  rt::Entry staging_;
  std::string stagingName_;
  std::string movedAside_;

  std::optional<std::string> Survey(const rt::Entry& old, const rt::Entry* fresh,
                                    const std::string& relative);
  std::optional<std::string> CompleteKilledRuns();
  std::string HolderText(const rt::Entry& fresh);
};

// The steps that finish an upgrade, over held folders; each entry is looked at again as it is
// moved or removed, whatever a survey saw of it before.
// What the user kept in the old tree `aside` moved into the same place of `installed`: every
// entry the new tree lacks that DecideOldEntry keeps, as its handle shows it at the move. A kept
// file takes the new tree's protection; a kept folder is made anew there and its entries decide
// for themselves, so that nothing that came into it after a survey is carried unseen. What is not
// kept stays in the aside tree, whole. True when nothing kept is left behind.
bool Merge(const rt::Entry& aside, const rt::Entry& installed);
// Everything in the open `folder` removed, then the folder itself. Each entry is opened as
// itself, never as a link's target: one that MayRemove refuses stays where it is, with the
// folders that lead to it. True when it is all gone.
bool RemoveAll(rt::Entry& folder);

}  // namespace app
