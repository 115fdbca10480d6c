// The security descriptors the runtime gives what it creates, read back with Windows' own
// functions (Wine builds and parses them, though it stores none on files), and the owner it finds.
#include <windows.h>

#include <sddl.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/win32/files.h"
#include "runtime/win32/security.h"

namespace rt {
namespace {

struct ExpectedAce {
  WELL_KNOWN_SID_TYPE who;
  ACCESS_MASK mask;
  BYTE flags;
};

constexpr BYTE kInheritedBelow = OBJECT_INHERIT_ACE | CONTAINER_INHERIT_ACE;
constexpr ACCESS_MASK kReadAndExecute = FILE_GENERIC_READ | FILE_GENERIC_EXECUTE;  // 0x1200a9

std::wstring AsSddl(PSECURITY_DESCRIPTOR sd) {
  wchar_t* text = nullptr;
  if (!ConvertSecurityDescriptorToStringSecurityDescriptorW(
          sd, SDDL_REVISION_1, DACL_SECURITY_INFORMATION, &text, nullptr)) {
    return L"";
  }
  const UniqueLocal owner(text);
  return text;
}

// The DACL is protected and holds exactly `expected`, allow entries in this order.
void ExpectDacl(PSECURITY_DESCRIPTOR sd, const std::vector<ExpectedAce>& expected) {
  SECURITY_DESCRIPTOR_CONTROL control = 0;
  DWORD revision = 0;
  ASSERT_TRUE(GetSecurityDescriptorControl(sd, &control, &revision));
  EXPECT_NE(control & SE_DACL_PROTECTED, 0);
  BOOL present = FALSE, defaulted = FALSE;
  PACL dacl = nullptr;
  ASSERT_TRUE(GetSecurityDescriptorDacl(sd, &present, &dacl, &defaulted));
  ASSERT_TRUE(present);
  ASSERT_NE(dacl, nullptr);  // a null DACL would grant everyone everything
  ACL_SIZE_INFORMATION size{};
  ASSERT_TRUE(GetAclInformation(dacl, &size, sizeof size, AclSizeInformation));
  ASSERT_EQ(size.AceCount, expected.size());
  for (DWORD i = 0; i < size.AceCount; ++i) {
    SCOPED_TRACE(i);
    void* raw = nullptr;
    ASSERT_TRUE(GetAce(dacl, i, &raw));
    const auto* ace = static_cast<const ACCESS_ALLOWED_ACE*>(raw);
    EXPECT_EQ(ace->Header.AceType, ACCESS_ALLOWED_ACE_TYPE);
    EXPECT_EQ(ace->Header.AceFlags, expected[i].flags);
    EXPECT_EQ(ace->Mask, expected[i].mask);
    EXPECT_TRUE(IsWellKnownSid(const_cast<DWORD*>(&ace->SidStart), expected[i].who));
  }
}

TEST(SecurityDescriptors, ProgramFolder) {
  const UniqueLocal sd = DescriptorFor(Protection::kProgramFolder);
  ASSERT_TRUE(sd);
  EXPECT_EQ(AsSddl(sd.get()), L"D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)");
  ExpectDacl(sd.get(), {{WinLocalSystemSid, FILE_ALL_ACCESS, kInheritedBelow},
                        {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS, kInheritedBelow},
                        {WinBuiltinUsersSid, kReadAndExecute, kInheritedBelow}});
}

TEST(SecurityDescriptors, AdministratorsOnly) {
  const UniqueLocal sd = DescriptorFor(Protection::kAdministratorsOnly);
  ASSERT_TRUE(sd);
  EXPECT_EQ(AsSddl(sd.get()), L"D:P(A;;FA;;;SY)(A;;FA;;;BA)");
  ExpectDacl(sd.get(), {{WinLocalSystemSid, FILE_ALL_ACCESS, 0},
                        {WinBuiltinAdministratorsSid, FILE_ALL_ACCESS, 0}});
}

// The install's guard: owned by Administrators (a standard user cannot make an object with that
// owner), opened by SYSTEM and Administrators alone (MUTEX_ALL_ACCESS).
TEST(SecurityDescriptors, AdministratorsMutex) {
  const UniqueLocal sd = DescriptorFor(Protection::kAdministratorsMutex);
  ASSERT_TRUE(sd);
  PSID owner = nullptr;
  BOOL defaulted = FALSE;
  ASSERT_TRUE(GetSecurityDescriptorOwner(sd.get(), &owner, &defaulted));
  ASSERT_NE(owner, nullptr);
  EXPECT_TRUE(IsWellKnownSid(owner, WinBuiltinAdministratorsSid));
  ExpectDacl(sd.get(), {{WinLocalSystemSid, MUTEX_ALL_ACCESS, 0},
                        {WinBuiltinAdministratorsSid, MUTEX_ALL_ACCESS, 0}});
}

TEST(SecurityDescriptors, InheritedIsNone) { EXPECT_FALSE(DescriptorFor(Protection::kInherited)); }

// What this process makes is its own; the decision trusts it. Made with a descriptor, reset with
// one: both calls succeed (Wine keeps none of it, Windows does).
TEST(SecurityDescriptors, OwnFolderIsTrustedAndCanBeProtected) {
  const std::string folder = "C:\\security-test";
  ASSERT_TRUE(CreateFolder(folder, Protection::kProgramFolder).ok);
  {
    File held;
    ASSERT_TRUE(File::OpenFolderHeld(folder, true, &held).ok);
    EXPECT_EQ(held.FindOwner(), Owner::kInstallingUser);
    EXPECT_TRUE(held.Protect(Protection::kProgramFolder).ok);
  }
  EXPECT_TRUE(RemoveDirectoryA(folder.c_str()));
}

}  // namespace
}  // namespace rt
