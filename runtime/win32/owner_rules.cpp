#include "runtime/win32/owner_rules.h"

namespace rt {
namespace {

// Well-known SIDs (Microsoft Learn, "Well-known SIDs"); TrustedInstaller's is the service SID
// NT SERVICE\TrustedInstaller, derived from the service's name.
constexpr std::string_view kSystemSid = "S-1-5-18";
constexpr std::string_view kAdministratorsSid = "S-1-5-32-544";
constexpr std::string_view kTrustedInstallerSid =
    "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464";

}  // namespace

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
