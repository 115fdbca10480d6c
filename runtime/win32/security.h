// Security descriptors for what an elevated process creates, and the owner of what it finds.
// What Wine cannot show (it stores no descriptors and enforces no ACLs) rests on Microsoft's
// documentation (Microsoft Learn):
// - "Security Descriptor String Format", "ACE Strings": the SDDL below; P sets SE_DACL_PROTECTED,
//   so nothing of the parent's DACL is inherited; OICI makes each entry inherited by every file
//   and folder created below.
// - NtCreateFile, ObjectAttributes->SecurityDescriptor ("InitializeObjectAttributes macro"; as
//   CreateFileW's lpSecurityAttributes): the new object gets this descriptor at its creation
//   instead of the DACL inherited from its parent (for the root of drive C that would give
//   Authenticated Users Modify on everything made below it).
// - SetSecurityInfo with PROTECTED_DACL_SECURITY_INFORMATION replaces the DACL and cuts the
//   inheritance from above; the system then propagates the inheritable entries to the objects
//   below ("Automatic Propagation of Inheritable ACEs").
// - "Owner of a New Object": an owner implicitly has WRITE_DAC, so whoever owns an object can
//   give anyone access to it; GetSecurityInfo with OWNER_SECURITY_INFORMATION reads the owner
//   (READ_CONTROL on the handle suffices), with DACL_SECURITY_INFORMATION the whole DACL, the
//   entries inherited from above included. The owner a descriptor names must be the creator's
//   user or a group of its token with SE_GROUP_OWNER ("SID Attributes in an Access Token"): of an
//   elevated administrator's, Administrators; a standard user cannot make an object they own.
// - SetSecurityInfo with UNPROTECTED_DACL_SECURITY_INFORMATION: the DACL inherits the parent's
//   inheritable entries; given an empty DACL, only those remain.
// - "RtlGenRandom function (ntsecapi.h)" (advapi32's SystemFunction036): random bits from the
//   system's generator, as CryptGenRandom gives them.
// - "Synchronization Object Security and Access Rights": MUTEX_ALL_ACCESS is 0x1F0001.
#pragma once

#include <cstddef>
#include <optional>
#include <string_view>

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
  // A mutex owned by Administrators, which SYSTEM and Administrators alone may open.
  kAdministratorsMutex,
};

// The self-relative descriptor for `protection` (none for kInherited, or when it cannot be
// built), in memory the system allocated.
UniqueLocal DescriptorFor(Protection protection);

// The owner of the object behind `handle` (opened with READ_CONTROL); nothing when it cannot be
// read.
std::optional<Owner> OwnerOf(HANDLE handle);

// Whether only the trusted can change the object behind `handle` (opened with READ_CONTROL), by
// OnlyTrustedMayChange over its owner and DACL; false when they cannot be read.
bool OnlyTrustedMayChange(HANDLE handle);
// A mutex named `name` (GBK; "Global\\..." in the global namespace), made with the descriptor of
// `protection`, or the one found there. CreateMutexW opens an existing one instead, ignoring the
// descriptor, and then sets ERROR_ALREADY_EXISTS; it fails with ERROR_ACCESS_DENIED when the
// existing one's DACL keeps this process out (Microsoft Learn, "CreateMutexW function").
struct NamedMutex {
  UniqueHandle handle;         // the mutex made or found; none when neither
  NameClaim claim;             // made, found, or kept out
  std::optional<Owner> owner;  // the owner of the one found, when it could be read
};
NamedMutex ClaimMutex(std::string_view name, Protection protection);

// Gives the folder or file behind `handle` (opened with WRITE_DAC) the protected DACL of
// `protection`, propagated to what it holds.
OsResult Protect(HANDLE handle, Protection protection);

// Drops every explicit entry of the DACL of the object behind `handle` (opened with WRITE_DAC),
// so that it has only what its folder passes on, as what is made there has.
OsResult InheritOnly(HANDLE handle);

// `size` bytes of the system's random generator at `out`; false when it gives none.
bool RandomBytes(void* out, std::size_t size);

}  // namespace rt
