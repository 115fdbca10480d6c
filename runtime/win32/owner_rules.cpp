#include "runtime/win32/owner_rules.h"

namespace rt {
namespace {

// Well-known SIDs (Microsoft Learn, "Well-known SIDs"); TrustedInstaller's is the service SID
// NT SERVICE\TrustedInstaller, derived from the service's name.
constexpr std::string_view kSystemSid = "S-1-5-18";
constexpr std::string_view kAdministratorsSid = "S-1-5-32-544";
constexpr std::string_view kTrustedInstallerSid =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

// What an entry may grant anyone ("File Security and Access Rights", "Access Mask Format"):
// FILE_READ_DATA (FILE_LIST_DIRECTORY) 0x1, FILE_READ_EA 0x8, FILE_EXECUTE (FILE_TRAVERSE) 0x20,
// FILE_READ_ATTRIBUTES 0x80, READ_CONTROL 0x20000, SYNCHRONIZE 0x100000, GENERIC_EXECUTE
// 0x20000000 and GENERIC_READ 0x80000000 (which map to reading rights only). Every other bit,
// known or not, counts as a right to change.
constexpr uint32_t kReadingRights =
    0x1 | 0x8 | 0x20 | 0x80 | 0x20000 | 0x100000 | 0x20000000 | 0x80000000u;

bool IsDenial(uint8_t type) {
  return type == kAceDenied || type == kAceDeniedObject || type == kAceDeniedCallback ||
         type == kAceDeniedCallbackObject;
}

}  // namespace

bool OnlyTrustedMayChange(const GuardSeen& seen, std::string_view installingUser) {
  if (!IsTrustedOwner(OwnerOfSid(seen.owner, installingUser)) || !seen.dacl) return false;
  for (const AceSeen& ace : *seen.dacl) {
    // An inherit-only entry grants nothing on the object, but everything made in it gets it.
    const bool applies =
        !(ace.flags & kInheritOnlyAce) || (ace.flags & (kObjectInheritAce | kContainerInheritAce));
    if (!IsDenial(ace.type) && applies && (ace.mask & ~kReadingRights) != 0 &&
        !IsTrustedOwner(OwnerOfSid(ace.sid, installingUser))) {
      return false;
    }
  }
  return true;
}

Owner OwnerOfSid(std::string_view sid, std::string_view installingUser) {
  if (sid == kSystemSid) return Owner::kSystem;
  if (sid == kAdministratorsSid) return Owner::kAdministrators;
  if (sid == kTrustedInstallerSid) return Owner::kTrustedInstaller;
  if (!installingUser.empty() && sid == installingUser) return Owner::kInstallingUser;
  return Owner::kSomeoneElse;
}

bool IsTrustedOwner(Owner owner) { return owner != Owner::kSomeoneElse; }

FolderUse DecideFolder(Found found, std::optional<Owner> owner) {
  switch (found) {
    case Found::kNothing: return FolderUse::kCreate;
    case Found::kFolder:
      return owner && IsTrustedOwner(*owner) ? FolderUse::kUse : FolderUse::kRefuse;
    case Found::kLink:
    case Found::kFile: break;
  }
  return FolderUse::kRefuse;
}

bool KeepExistingFile(std::optional<Owner> owner, uint32_t links) {
  return owner && IsTrustedOwner(*owner) && links <= 1;
}

bool MayCreateIn(const Standing& folder) { return folder.folder && !folder.reparsePoint; }

bool IsMadeAsAsked(const Standing& made, bool folder) {
  return made.folder == folder && !made.reparsePoint && (folder || made.links == 1);
}

}  // namespace rt
