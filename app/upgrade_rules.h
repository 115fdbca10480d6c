// The decisions of an upgrade, free of Windows: the names of the installer's own folders beside
// the installation, what becomes of each entry of the old installation, the room the payload
// needs, and the texts that tell the user why an install stopped.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "runtime/win32/owner_rules.h"

namespace app {

// Folders the installer makes in the root of drive C beside the installation: the new tree is
// built in a staging folder, and the old one is renamed aside before it is removed. Each is named
// by its prefix and 128 random bits in hex, drawn anew for every folder, so that nobody can take
// a name ahead (any user may make folders in the root). The payload holds nothing outside its
// top folder, so it can hold neither form; a run that was killed is recognised by them.
inline constexpr char kStagingPrefix[] = "Velmora~new-";
inline constexpr char kAsidePrefix[] = "Velmora~old-";
inline constexpr std::size_t kOwnNameBytes = 16;
// Draws before giving up: a taken name is a coincidence of 2^-128, or a system that gives no
// random bits.
inline constexpr uint32_t kOwnNameDraws = 4;
// Where whatever took the installation's name while the old tree was aside is moved, whole, for
// the user to look at: no run looks under this name again.
inline constexpr char kMovedPrefix[] = "Velmora~moved-";

// A sharing violation or an access denial in a check or a rename is tried again after each of
// these waits (milliseconds, 3.1 s in all) before the install gives up: scanners and indexers
// open new and changed files for a moment as soon as they appear.
inline constexpr uint32_t kRetryDelaysMs[] = {100, 200, 400, 800, 1600};

// Whether an install may start beside what its guard (a mutex of the global namespace, made by
// each install with the owner Administrators and a DACL that only SYSTEM and Administrators
// pass) found: one found that only they can have made means another install runs; a name that
// someone else holds is no install of ours and must not stop one.
enum class GuardFate { kGoOn, kBusy };
GuardFate DecideGuard(rt::NameClaim claim, std::optional<rt::Owner> owner);

enum class OwnFolder { kNone, kStaging, kAside };
// Which of the installer's folders `name` (one component of the root) is: its prefix followed by
// exactly 2 * kOwnNameBytes hex digits, nothing else; Windows compares names without case.
OwnFolder OwnFolderOf(std::string_view name);
// The name with `prefix` for the kOwnNameBytes random `bits`.
std::string OwnFolderName(const char* prefix, const unsigned char* bits);

// What is seen of one entry of the old installation.
struct OldEntrySeen {
  bool link;  // a symbolic link or junction
  bool folder;
  std::optional<rt::Owner> owner;  // nothing: unreadable
  // The entry of the same name in the new tree: a folder or not; nothing when it has none.
  std::optional<bool> newIsFolder;
  uint32_t links = 1;  // names of a file's data (hard links)
};

enum class OldEntryFate {
  kReplaced,  // a file of the payload: the new one takes its place
  kDescend,   // a folder of the payload: its entries decide for themselves
  // More than the payload, of a trusted owner, a file with no other name: moved into the new tree
  // (a folder is made anew there, and its entries decide for themselves).
  kKept,
  // A link, a file with another name (the installer makes none; its data and attributes are the
  // other name's too), someone else's, or of the other kind than the payload's: the install stops.
  kInTheWay,
};
OldEntryFate DecideOldEntry(const OldEntrySeen& seen);

// Whether an entry of a tree being removed may go, as its handle shows it at that moment: no
// link or junction, and of a trusted owner (a file with another name the platform layer refuses
// itself). What fails stays, with the folders that lead to it: nothing of someone else's is
// deleted, and no link is followed.
bool MayRemove(const rt::Standing& standing, std::optional<rt::Owner> owner);

// The bytes that the payload takes on a drive of `clusterBytes` clusters: the archive written out
// plus every entry unpacked from it (a folder one cluster), each rounded up to whole clusters.
// Read from the archive's central directory; nothing when it cannot be read.
std::optional<uint64_t> PayloadFootprint(const unsigned char* archive, std::size_t size,
                                         uint32_t clusterBytes);
// `bytes` in MB (2^20 bytes), rounded up.
uint64_t MegabytesFor(uint64_t bytes);

// The error box's texts (GBK) that name the cause.
std::string InUseText(std::string_view path, const std::optional<std::string>& program);
std::string InTheWayText(std::string_view path);
std::string DiskFullText(uint64_t megabytes);
// The install succeeded, but the entry that took C:\Velmora meanwhile is now at `movedTo`.
std::string MovedAsideText(std::string_view movedTo);

}  // namespace app
