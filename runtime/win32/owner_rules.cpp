#include "runtime/win32/owner_rules.h"

namespace rt {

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

}  // namespace rt
