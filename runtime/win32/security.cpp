#include "runtime/win32/security.h"

#include <windows.h>

#include <aclapi.h>
#include <ntsecapi.h>
#include <sddl.h>

#include <string>
#include <vector>

#include "runtime/win32/text.h"

namespace rt {
namespace {

// FA is FILE_ALL_ACCESS; 0x1200a9 is FILE_GENERIC_READ | FILE_GENERIC_EXECUTE (read and execute).
constexpr wchar_t kProgramFolderSddl[] =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
constexpr wchar_t kAdministratorsOnlySddl[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";
constexpr wchar_t kAdministratorsMutexSddl[] = L"O:BAD:P(A;;0x1f0001;;;SY)(A;;0x1f0001;;;BA)";

const wchar_t* SddlOf(Protection protection) {
  switch (protection) {
    case Protection::kProgramFolder: return kProgramFolderSddl;
    case Protection::kAdministratorsOnly: return kAdministratorsOnlySddl;
    case Protection::kAdministratorsMutex: return kAdministratorsMutexSddl;
    case Protection::kInherited: break;
  }
  return nullptr;
}

// `sid` in its string form ("S-1-5-18"); empty when it cannot be converted. SID strings are ASCII.
std::string SidText(PSID sid) {
  wchar_t* text = nullptr;
  if (!ConvertSidToStringSidW(sid, &text)) return {};
  const UniqueLocal owner(text);
  std::string ascii;
  for (const wchar_t* p = text; *p; ++p) ascii.push_back(static_cast<char>(*p));
  return ascii;
}

// The SID of the account this process runs as, as text; empty when it cannot be read.
std::string ReadTokenUser() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  const UniqueHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    return {};
  }
  return SidText(reinterpret_cast<const TOKEN_USER*>(buffer.data())->User.Sid);
}

// Read once: it does not change while the process runs.
const std::string& InstallingUser() {
  static const std::string user = ReadTokenUser();
  return user;
}

}  // namespace

UniqueLocal DescriptorFor(Protection protection) {
  const wchar_t* sddl = SddlOf(protection);
  PSECURITY_DESCRIPTOR sd = nullptr;
  if (!sddl ||
      !ConvertStringSecurityDescriptorToSecurityDescriptorW(sddl, SDDL_REVISION_1, &sd, nullptr)) {
    return UniqueLocal();
  }
  return UniqueLocal(sd);
}

std::optional<Owner> OwnerOf(HANDLE handle, SE_OBJECT_TYPE type) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (GetSecurityInfo(handle, type, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr, nullptr,
                      &raw) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const UniqueLocal sd(raw);  // owns what `owner` points into
  if (!owner || !IsValidSid(owner)) return std::nullopt;
  const std::string sid = SidText(owner);
  if (sid.empty()) return std::nullopt;
  return OwnerOfSid(sid, InstallingUser());
}

bool OnlyTrustedMayChange(HANDLE handle) {
  PSID owner = nullptr;
  PACL dacl = nullptr;
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT,
                      OWNER_SECURITY_INFORMATION | DACL_SECURITY_INFORMATION, &owner, nullptr,
                      &dacl, nullptr, &raw) != ERROR_SUCCESS) {
    return false;
  }
  const UniqueLocal sd(raw);  // owns what `owner` and `dacl` point into
  GuardSeen seen{owner && IsValidSid(owner) ? SidText(owner) : std::string(), std::nullopt};
  if (dacl) {  // null: a NULL DACL
    seen.dacl.emplace();
    for (DWORD i = 0; i < dacl->AceCount; ++i) {
      void* ace = nullptr;
      if (!GetAce(dacl, i, &ace)) return false;
      // Every type has its mask right after the header; these four have the SID after it.
      const auto* header = static_cast<const ACE_HEADER*>(ace);
      const auto* allowed = static_cast<const ACCESS_ALLOWED_ACE*>(ace);
      const bool plain = header->AceType == ACCESS_ALLOWED_ACE_TYPE ||
                         header->AceType == ACCESS_DENIED_ACE_TYPE ||
                         header->AceType == ACCESS_ALLOWED_CALLBACK_ACE_TYPE ||
                         header->AceType == ACCESS_DENIED_CALLBACK_ACE_TYPE;
      seen.dacl->push_back(
          {header->AceType, header->AceFlags, allowed->Mask,
           plain ? SidText(const_cast<DWORD*>(&allowed->SidStart)) : std::string()});
    }
  }
  return OnlyTrustedMayChange(seen, InstallingUser());
}

std::optional<Owner> OwnerOf(HANDLE handle) { return OwnerOf(handle, SE_FILE_OBJECT); }

NamedMutex ClaimMutex(std::string_view name, Protection protection) {
  NamedMutex found{UniqueHandle(), NameClaim::kFailed, std::nullopt};
  const std::optional<WideText> wide = WideName(name);
  const UniqueLocal sd = DescriptorFor(protection);
  if (!wide || !sd) return found;
  SECURITY_ATTRIBUTES attributes{sizeof attributes, sd.get(), FALSE};
  found.handle.reset(CreateMutexW(&attributes, FALSE, wide->c_str()));
  const DWORD error = GetLastError();
  if (!found.handle) {
    if (error == ERROR_ACCESS_DENIED) found.claim = NameClaim::kDenied;
  } else if (error == ERROR_ALREADY_EXISTS) {
    found.claim = NameClaim::kExisting;
    found.owner = OwnerOf(found.handle.get(), SE_KERNEL_OBJECT);
  } else {
    found.claim = NameClaim::kMade;
  }
  return found;
}

OsResult Protect(HANDLE handle, Protection protection) {
  const UniqueLocal sd = DescriptorFor(protection);
  if (!sd) return {false, ERROR_INVALID_PARAMETER};
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  if (!GetSecurityDescriptorDacl(sd.get(), &present, &dacl, &defaulted) || !present) {
    return {false, ERROR_INVALID_SECURITY_DESCR};
  }
  const DWORD error = SetSecurityInfo(
      handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | PROTECTED_DACL_SECURITY_INFORMATION,
      nullptr, nullptr, dacl, nullptr);
  return {error == ERROR_SUCCESS, error};
}

OsResult InheritOnly(HANDLE handle) {
  ACL empty;
  if (!InitializeAcl(&empty, sizeof empty, ACL_REVISION)) return {false, GetLastError()};
  const DWORD error = SetSecurityInfo(
      handle, SE_FILE_OBJECT, DACL_SECURITY_INFORMATION | UNPROTECTED_DACL_SECURITY_INFORMATION,
      nullptr, nullptr, &empty, nullptr);
  return {error == ERROR_SUCCESS, error};
}

bool RandomBytes(void* out, std::size_t size) {
  return RtlGenRandom(out, static_cast<ULONG>(size)) != FALSE;
}

}  // namespace rt
