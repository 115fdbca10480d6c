#include "runtime/win32/security.h"

#include <windows.h>

#include <aclapi.h>
#include <sddl.h>

#include <vector>

namespace rt {
namespace {

// FA is FILE_ALL_ACCESS; 0x1200a9 is FILE_GENERIC_READ | FILE_GENERIC_EXECUTE (read and execute).
constexpr wchar_t kProgramFolderSddl[] =
    L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)";
constexpr wchar_t kAdministratorsOnlySddl[] = L"D:P(A;;FA;;;SY)(A;;FA;;;BA)";

const wchar_t* SddlOf(Protection protection) {
  switch (protection) {
    case Protection::kProgramFolder: return kProgramFolderSddl;
    case Protection::kAdministratorsOnly: return kAdministratorsOnlySddl;
    case Protection::kInherited: break;
  }
  return nullptr;
}

// The TOKEN_USER of the account this process runs as; empty when it cannot be read. Read once:
// it does not change while the process runs.
std::vector<unsigned char> ReadTokenUser() {
  HANDLE raw = nullptr;
  if (!OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &raw)) return {};
  const UniqueHandle token(raw);
  DWORD size = 0;
  GetTokenInformation(token.get(), TokenUser, nullptr, 0, &size);
  std::vector<unsigned char> buffer(size);
  if (size == 0 || !GetTokenInformation(token.get(), TokenUser, buffer.data(), size, &size)) {
    return {};
  }
  return buffer;
}

bool IsInstallingUser(PSID sid) {
  static const std::vector<unsigned char> user = ReadTokenUser();
  return !user.empty() &&
         EqualSid(reinterpret_cast<const TOKEN_USER*>(user.data())->User.Sid, sid) != FALSE;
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

std::optional<Owner> OwnerOf(HANDLE handle) {
  PSID owner = nullptr;
  PSECURITY_DESCRIPTOR raw = nullptr;
  if (GetSecurityInfo(handle, SE_FILE_OBJECT, OWNER_SECURITY_INFORMATION, &owner, nullptr, nullptr,
                      nullptr, &raw) != ERROR_SUCCESS) {
    return std::nullopt;
  }
  const UniqueLocal sd(raw);  // owns what `owner` points into
  if (!owner || !IsValidSid(owner)) return std::nullopt;
  if (IsWellKnownSid(owner, WinLocalSystemSid)) return Owner::kSystem;
  if (IsWellKnownSid(owner, WinBuiltinAdministratorsSid)) return Owner::kAdministrators;
  if (IsInstallingUser(owner)) return Owner::kInstallingUser;
  return Owner::kSomeoneElse;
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

}  // namespace rt
