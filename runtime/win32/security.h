// Security descriptors for what an elevated process creates, and the owner of what it finds.
// What Wine cannot show (it stores no descriptors and enforces no ACLs) rests on Microsoft's
// documentation:
// - "Security Descriptor String Format", "ACE Strings": the SDDL below; P sets SE_DACL_PROTECTED,
//   so nothing of the parent's DACL is inherited ("Protecting Objects from the Effects of
//   Inherited Rights"); OICI makes each entry inherited by every file and folder created below.
// - CreateDirectoryW / CreateFileW: lpSecurityAttributes gives the new object's descriptor at
//   creation, instead of the DACL inherited from the parent (for C:\ that gives Authenticated
//   Users Modify to everything below it).
// - SetSecurityInfo with PROTECTED_DACL_SECURITY_INFORMATION replaces the DACL and cuts
//   inheritance from above; the system then propagates the inheritable entries to what the folder
//   holds ("Automatic Propagation of Inheritable ACEs").
// - GetSecurityInfo with OWNER_SECURITY_INFORMATION reads the owner, who can always rewrite the
//   DACL ("Ownership of Objects"; READ_CONTROL on the handle suffices).
#pragma once

#include <optional>

#include "runtime/win32/handles.h"
#include "runtime/win32/os_result.h"
#include "runtime/win32/owner_rules.h"

namespace rt {

enum class Protection {
  kInherited,  // whatever the parent folder passes on
  // Like Program Files: SYSTEM and Administrators full control, Users read and execute, nothing
  // else; inherited by everything below.
  kProgramFolder,
  // SYSTEM and Administrators full control, nobody else.
  kAdministratorsOnly,
};

// The self-relative descriptor for `protection` (none for kInherited, or when it cannot be
// built), in memory the system allocated.
UniqueLocal DescriptorFor(Protection protection);

// The owner of the object behind `handle` (opened with READ_CONTROL); nothing when it cannot be
// read.
std::optional<Owner> OwnerOf(HANDLE handle);

// Gives the folder or file behind `handle` (opened with WRITE_DAC) the protected DACL of
// `protection`, propagated to what it holds.
OsResult Protect(HANDLE handle, Protection protection);

}  // namespace rt
