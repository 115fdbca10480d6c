// Whom the installing account trusts with what it writes, what becomes of a folder or a file
// that already exists where an elevated process is about to write, and whether what a handle
// shows may be written through. Pure decisions over facts that security.h and files.h read from
// Windows.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

// Who owns a file or folder, as far as the decision goes.
enum class Owner { kSystem, kAdministrators, kTrustedInstaller, kInstallingUser, kSomeoneElse };

// The owner named by `sid`, a SID in its string form ("S-1-5-18"), for a process running as the
// account whose SID is `installingUser` (in the same form). SYSTEM, Administrators and
// TrustedInstaller (the service that owns Windows' own files) are known by their fixed SIDs.
Owner OwnerOfSid(std::string_view sid, std::string_view installingUser);

// SYSTEM, the Administrators group, TrustedInstaller and the installing account itself: nobody
// else can have made the object or changed its DACL at will (an owner may always rewrite the
// DACL of what it owns). The installing account counts even when it is not elevated: an
// administrator's filtered token is no security boundary for what the same account wrote.
bool IsTrustedOwner(Owner owner);

// One entry of a DACL as Windows stores it (Microsoft Learn, "ACE_HEADER structure",
// "ACCESS_ALLOWED_ACE structure"): its type, flags and access mask as they are, and its SID in
// string form (empty for an entry of a layout without a plain SID).
struct AceSeen {
  uint8_t type;
  uint8_t flags;
  uint32_t mask;
  std::string sid;
};
// The owner and the DACL of a file or folder; no DACL: a NULL DACL (everyone may do anything:
// "Null DACLs and Empty DACLs"), or none could be read.
struct GuardSeen {
  std::string owner;
  std::optional<std::vector<AceSeen>> dacl;
};
// ACE types and flags used below ("ACE_HEADER structure").
inline constexpr uint8_t kAceDenied = 0x1, kAceDeniedObject = 0x6, kAceDeniedCallback = 0xA,
                         kAceDeniedCallbackObject = 0xC;
inline constexpr uint8_t kObjectInheritAce = 0x1, kContainerInheritAce = 0x2, kInheritOnlyAce = 0x8;

// Whether only the trusted (IsTrustedOwner) can change the object: a trusted owner, and a DACL
// whose every entry that grants anyone else anything beyond reading, listing, executing and
// reading attributes, extended attributes and the descriptor (so: writing, adding, deleting it or
// what it holds, changing attributes, permissions or the owner, and the generic rights that
// include any of these) is a denial, or applies neither to the object nor to what is made in it.
// Inherited entries count like explicit ones; entries of unknown types count as grants.
bool OnlyTrustedMayChange(const GuardSeen& seen, std::string_view installingUser);
// What making a named kernel object found at its name.
enum class NameClaim {
  kMade,      // nothing: made new, with the descriptor asked for
  kExisting,  // an object made before by someone, now opened
  kDenied,    // an object made before by someone whose DACL keeps this process out
  kFailed,    // neither made nor opened, for another reason
};

// What is at the place of a folder about to be written into.
enum class Found { kNothing, kFolder, kLink, kFile };

enum class FolderUse {
  kCreate,  // nothing there: made anew, protected from the start
  kUse,     // a real folder of a trusted owner: used, its protection reset
  kRefuse,  // a link or junction, a file, or a folder of someone else (or of an unknown owner)
};
FolderUse DecideFolder(Found found, std::optional<Owner> owner);

// An existing file is written in place only when a trusted owner has it and no other name shares
// its data (a hard link); otherwise its name is removed and a new file created there. An owner
// that cannot be read counts as untrusted.
bool KeepExistingFile(std::optional<Owner> owner, uint32_t links);

// What an open handle shows of its file.
struct Standing {
  bool folder;
  bool reparsePoint;  // a link or a junction
  uint32_t links;     // hard links to the same data
};

// A held folder may have something created in it through its handle only while it is still a
// folder and no reparse point: holding it does not stop someone who opened it before with
// FILE_WRITE_ATTRIBUTES from making it a junction.
bool MayCreateIn(const Standing& folder);

// What a creation opened is what it was to make: a folder (`folder`) or a file with no other
// name, and no reparse point, before anything is written into it.
bool IsMadeAsAsked(const Standing& made, bool folder);

}  // namespace rt
