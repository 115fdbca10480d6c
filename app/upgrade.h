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
  std::string HolderText(const rt::Entry& fresh);
  void CompleteKilledRuns();
  static bool Merge(const rt::Entry& aside, const rt::Entry& installed);
};

}  // namespace app
