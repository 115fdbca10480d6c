// Files and folders reached through handles: each one is opened by its name inside an open
// folder, the link itself and never its target (FILE_OPEN_REPARSE_POINT), and listed, moved and
// removed through that handle, so that no path a link could steer is ever followed. For the
// upgrade of a whole tree in a folder that others may write into.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "runtime/win32/files.h"
#include "runtime/win32/handles.h"
#include "runtime/win32/os_result.h"
#include "runtime/win32/owner_rules.h"
#include "runtime/win32/security.h"

namespace rt {

class Entry {
 public:
  // What an open is for; each asks for what it needs and shares the rest.
  enum class Use {
    // Looked at (attributes, owner, a folder's listing) and moved, shared with readers and
    // writers but not for deletion: nobody else renames or removes it while this is open.
    kHold,
    // Opened for writing and deleting, shared with nobody, and closed again: this fails while
    // anyone else has it open at all.
    kProbe,
    // Removed (a folder: listed first), whoever else has it open with delete sharing; its owner
    // can be read.
    kRemove,
    // As kHold, and its DACL can be changed: moved into another tree and given its protection.
    kCarry,
    // Only looked at (attributes, owner, listing), whoever else has it open: to find what holds
    // a folder that cannot be held.
    kLook,
  };

  // The folder at the full path `path` (as "C:\"), held (kHold).
  static OsResult OpenFolder(std::string_view path, Entry* out);
  // `name` (one component, GBK) inside the open folder `parent`.
  static OsResult Open(const Entry& parent, std::string_view name, Use use, Entry* out);
  // A new folder `name` inside `parent`, made and held in one step with the DACL of
  // `protection` from its creation on (held as kHold, but without delete access: it can be
  // neither moved nor removed through this handle); fails when anything is already there.
  static OsResult CreateFolder(const Entry& parent, std::string_view name, Protection protection,
                               Entry* out);

  bool IsOpen() const { return static_cast<bool>(handle_); }
  void Close() { handle_.reset(); }

  struct Listed {
    std::string name;  // GBK
    bool folder;
  };
  // What the open folder holds directly ("." and ".." left out). Fails with
  // ERROR_NO_UNICODE_TRANSLATION when a name is not exactly GBK.
  OsResult List(std::vector<Listed>* out) const;
  std::optional<Standing> Query() const;
  std::optional<Owner> FindOwner() const { return OwnerOf(handle_.get()); }
  bool OnlyTrustedMayChange() const { return rt::OnlyTrustedMayChange(handle_.get()); }
  // Only what its folder passes on kept of its DACL (kCarry).
  OsResult InheritOnly() { return rt::InheritOnly(handle_.get()); }
  // Renames it to `name` inside the open folder `parent` (on the same drive), never over
  // anything already there.
  OsResult MoveTo(const Entry& parent, std::string_view name);
  // Read-only cleared, then removed when the handle closes (a folder must be empty by then);
  // closed afterwards. Refused for a file with another name: the attributes are its data's, so
  // clearing them would reach the other name too.
  OsResult Remove();

 private:
  UniqueHandle handle_;
};

// The error of an open that another holder of the entry refused.
bool IsSharingViolation(uint32_t error);
// A sharing violation or an access denial: what a program that holds the entry for a moment
// (a scanner, an indexer) causes; it may pass.
bool IsRefusedForNow(uint32_t error);

// The free bytes on the drive of `root` (as "C:\") for this user, and its cluster size.
struct DriveSpace {
  uint64_t freeBytes;
  uint32_t clusterBytes;
};
std::optional<DriveSpace> SpaceOn(std::string_view root);

// The name of a program that holds the file at `path` open, as Windows' Restart Manager knows it
// (Windows Vista and later), in GBK; nothing when it names none, or none in GBK.
std::optional<std::string> ProgramHolding(std::string_view path);

}  // namespace rt
