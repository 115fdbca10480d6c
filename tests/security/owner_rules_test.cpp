// The owner decision as tables: whom a SID names, which existing folders are used, which files
// are kept.
#include "runtime/win32/owner_rules.h"

#include <gtest/gtest.h>

#include <optional>
#include <vector>

namespace rt {
namespace {

constexpr std::optional<Owner> kUnknown = std::nullopt;

// The SIDs as Windows writes them (Microsoft Learn, "Well-known SIDs"; TrustedInstaller's as
// `sc showsid TrustedInstaller` prints it), and two ordinary accounts of one machine.
constexpr const char* kInstaller = "S-1-5-21-1004336348-1177238915-682003330-1001";
constexpr const char* kOtherUser = "S-1-5-21-1004336348-1177238915-682003330-1002";

TEST(OwnerRules, OwnerOfSid) {
  const struct {
    const char* what;
    const char* sid;
    const char* installingUser;
    Owner owner;
  } cases[] = {
      {"SYSTEM", "S-1-5-18", kInstaller, Owner::kSystem},
      {"the Administrators group", "S-1-5-32-544", kInstaller, Owner::kAdministrators},
      {"TrustedInstaller", "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478464",
       kInstaller, Owner::kTrustedInstaller},
      {"another service's SID", "S-1-5-80-956008885-3418522649-1831038044-1853292631-2271478465",
       kInstaller, Owner::kSomeoneElse},
      {"the installing user", kInstaller, kInstaller, Owner::kInstallingUser},
      {"another user of the machine", kOtherUser, kInstaller, Owner::kSomeoneElse},
      // Wine's owner of a file that another Unix user owns.
      {"ANONYMOUS LOGON", "S-1-5-7", kInstaller, Owner::kSomeoneElse},
      {"the Users group", "S-1-5-32-545", kInstaller, Owner::kSomeoneElse},
      {"Authenticated Users", "S-1-5-11", kInstaller, Owner::kSomeoneElse},
      {"Everyone", "S-1-1-0", kInstaller, Owner::kSomeoneElse},
      {"a user, the installing account unknown", kInstaller, "", Owner::kSomeoneElse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OwnerOfSid(c.sid, c.installingUser), c.owner) << c.what;
  }
}

// Access rights and ACE parts by their documented values (Microsoft Learn, "File Security and
// Access Rights", "Access Mask Format", "ACE_HEADER structure"), written out here on their own.
constexpr uint32_t kFullControl = 0x1F01FF;  // FILE_ALL_ACCESS
constexpr uint32_t kReadExecute = 0x1200A9;  // FILE_GENERIC_READ | FILE_GENERIC_EXECUTE
constexpr uint32_t kModify = 0x1301BF;       // what C:\ passes on to Authenticated Users
constexpr uint8_t kAllowed = 0x0, kDenied = 0x1, kAllowedObject = 0x5, kAllowedCallback = 0x9,
                  kAudit = 0x2;
constexpr uint8_t kOI = 0x1, kCI = 0x2, kIO = 0x8, kID = 0x10;
constexpr const char* kSystem = "S-1-5-18";
constexpr const char* kAdmins = "S-1-5-32-544";
constexpr const char* kUsers = "S-1-5-32-545";
constexpr const char* kAuthenticated = "S-1-5-11";
constexpr const char* kCreatorOwner = "S-1-3-0";
// Wine's installing user, as it reports the owner and DACL of everything that user makes.
constexpr const char* kWineUser = "S-1-5-21-0-0-0-1000";

// The descriptor of a folder found under one of the installer's names: only the trusted may have
// made it, written into it, renamed or removed it, or changed who may.
TEST(OwnerRules, OnlyTrustedMayChange) {
  using Dacl = std::vector<AceSeen>;
  // As the installer makes its folders on Windows: the program folder's protected DACL
  // (D:P(A;OICI;FA;;;SY)(A;OICI;FA;;;BA)(A;OICI;0x1200a9;;;BU)).
  const Dacl release = {{kAllowed, kOI | kCI, kFullControl, kSystem},
                        {kAllowed, kOI | kCI, kFullControl, kAdmins},
                        {kAllowed, kOI | kCI, kReadExecute, kUsers}};
  const auto with = [&](AceSeen ace) {
    Dacl dacl = release;
    dacl.push_back(ace);
    return dacl;
  };
  const struct {
    const char* what;
    const char* owner;
    const char* installingUser;
    std::optional<Dacl> dacl;
    bool ours;
  } cases[] = {
      {"the installer's folder on Windows", kAdmins, kInstaller, release, true},
      {"the same, made by an account whose objects it owns", kInstaller, kInstaller, release, true},
      {"the same, owned by SYSTEM", kSystem, kInstaller, release, true},
      {"a folder made under Wine (its one DACL)", kWineUser, kWineUser,
       Dacl{{kAllowed, kOI | kCI, kFullControl, kSystem},
            {kAllowed, kOI | kCI, kFullControl, kWineUser}},
       true},
      {"the installing user granted full control", kAdmins, kInstaller,
       with({kAllowed, 0, kFullControl, kInstaller}), true},
      {"a folder an administrator made in C:\\ by hand (inherits Modify for Authenticated Users)",
       kAdmins, kInstaller,
       Dacl{{kAllowed, kOI | kCI | kID, kFullControl, kAdmins},
            {kAllowed, kOI | kCI | kID, kFullControl, kSystem},
            {kAllowed, kOI | kCI | kIO | kID, 0x10000000, kCreatorOwner},
            {kAllowed, kOI | kCI | kID, kReadExecute, kUsers},
            {kAllowed, kID, kModify, kAuthenticated},
            {kAllowed, kOI | kCI | kIO | kID, 0xE0010000, kAuthenticated}},
       false},
      {"the release DACL with one inherited grant of Modify", kAdmins, kInstaller,
       with({kAllowed, kID, kModify, kAuthenticated}), false},
      {"a standard user's folder", kOtherUser, kInstaller, release, false},
      {"Wine's owner of another Unix user's folder", "S-1-5-7", kWineUser,
       Dacl{{kAllowed, kOI | kCI, kFullControl, kSystem}}, false},
      {"an owner that cannot be read", "", kInstaller, release, false},
      {"a NULL DACL, or none readable", kAdmins, kInstaller, std::nullopt, false},
      {"an empty DACL", kAdmins, kInstaller, Dacl{}, true},
      // Each right to change granted to the Users, alone.
      {"DELETE", kAdmins, kInstaller, with({kAllowed, 0, 0x10000, kUsers}), false},
      {"WRITE_DAC", kAdmins, kInstaller, with({kAllowed, 0, 0x40000, kUsers}), false},
      {"WRITE_OWNER", kAdmins, kInstaller, with({kAllowed, 0, 0x80000, kUsers}), false},
      {"FILE_WRITE_DATA, FILE_ADD_FILE", kAdmins, kInstaller, with({kAllowed, 0, 0x2, kUsers}),
       false},
      {"FILE_APPEND_DATA, FILE_ADD_SUBDIRECTORY", kAdmins, kInstaller,
       with({kAllowed, 0, 0x4, kUsers}), false},
      {"FILE_WRITE_EA", kAdmins, kInstaller, with({kAllowed, 0, 0x10, kUsers}), false},
      {"FILE_DELETE_CHILD", kAdmins, kInstaller, with({kAllowed, 0, 0x40, kUsers}), false},
      {"FILE_WRITE_ATTRIBUTES", kAdmins, kInstaller, with({kAllowed, 0, 0x100, kUsers}), false},
      {"GENERIC_ALL", kAdmins, kInstaller, with({kAllowed, 0, 0x10000000, kUsers}), false},
      {"GENERIC_WRITE", kAdmins, kInstaller, with({kAllowed, 0, 0x40000000, kUsers}), false},
      {"MAXIMUM_ALLOWED", kAdmins, kInstaller, with({kAllowed, 0, 0x02000000, kUsers}), false},
      {"ACCESS_SYSTEM_SECURITY", kAdmins, kInstaller, with({kAllowed, 0, 0x01000000, kUsers}),
       false},
      {"a right without a name", kAdmins, kInstaller, with({kAllowed, 0, 0x200, kUsers}), false},
      // Reading, listing and executing harm nothing.
      {"GENERIC_READ | GENERIC_EXECUTE to Everyone", kAdmins, kInstaller,
       with({kAllowed, 0, 0xA0000000, "S-1-1-0"}), true},
      {"read and execute to Authenticated Users", kAdmins, kInstaller,
       with({kAllowed, kOI | kCI, kReadExecute, kAuthenticated}), true},
      // Flags and types.
      {"inherit-only, passed on to the files made in it", kAdmins, kInstaller,
       with({kAllowed, kOI | kIO, kModify, kUsers}), false},
      {"inherit-only, passed on to the folders made in it", kAdmins, kInstaller,
       with({kAllowed, kCI | kIO, 0x4, kUsers}), false},
      {"inherit-only, passed on to nothing", kAdmins, kInstaller,
       with({kAllowed, kIO, kModify, kUsers}), true},
      {"a denial takes nothing from the trusted's grants", kAdmins, kInstaller,
       with({kDenied, kOI | kCI, kFullControl, "S-1-1-0"}), true},
      {"a conditional grant", kAdmins, kInstaller, with({kAllowedCallback, 0, 0x2, kAuthenticated}),
       false},
      {"an object grant (no plain SID)", kAdmins, kInstaller, with({kAllowedObject, 0, 0x2, ""}),
       false},
      {"an entry of a type that does not belong in a DACL", kAdmins, kInstaller,
       with({kAudit, 0, 0x2, kUsers}), false},
      {"CREATOR OWNER granted Modify on the folder", kAdmins, kInstaller,
       with({kAllowed, 0, kModify, kCreatorOwner}), false},
      {"the installing user unknown: its grant is someone else's", kAdmins, "",
       with({kAllowed, 0, kModify, kInstaller}), false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(OnlyTrustedMayChange({c.owner, c.dacl}, c.installingUser), c.ours) << c.what;
  }
}

TEST(OwnerRules, ExistingFolder) {
  const struct {
    const char* what;
    Found found;
    std::optional<Owner> owner;
    FolderUse use;
  } cases[] = {
      {"a missing folder is made", Found::kNothing, kUnknown, FolderUse::kCreate},
      {"SYSTEM's folder", Found::kFolder, Owner::kSystem, FolderUse::kUse},
      {"the Administrators' folder", Found::kFolder, Owner::kAdministrators, FolderUse::kUse},
      {"TrustedInstaller's folder", Found::kFolder, Owner::kTrustedInstaller, FolderUse::kUse},
      {"the installing user's own folder", Found::kFolder, Owner::kInstallingUser, FolderUse::kUse},
      {"another user's folder", Found::kFolder, Owner::kSomeoneElse, FolderUse::kRefuse},
      {"a folder whose owner cannot be read", Found::kFolder, kUnknown, FolderUse::kRefuse},
      {"a link or junction, whoever made it", Found::kLink, Owner::kAdministrators,
       FolderUse::kRefuse},
      {"a link of someone else", Found::kLink, Owner::kSomeoneElse, FolderUse::kRefuse},
      {"a file where the folder should be", Found::kFile, Owner::kSystem, FolderUse::kRefuse},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(DecideFolder(c.found, c.owner), c.use) << c.what;
  }
}

TEST(OwnerRules, ExistingFile) {
  const struct {
    const char* what;
    std::optional<Owner> owner;
    uint32_t links;
    bool keep;
  } cases[] = {
      {"the Administrators' file", Owner::kAdministrators, 1, true},
      {"SYSTEM's file", Owner::kSystem, 1, true},
      {"TrustedInstaller's file", Owner::kTrustedInstaller, 1, true},
      {"the installing user's file", Owner::kInstallingUser, 1, true},
      {"another user's file", Owner::kSomeoneElse, 1, false},
      {"a file whose owner cannot be read", kUnknown, 1, false},
      {"a hard link of a trusted owner", Owner::kAdministrators, 2, false},
      {"a hard link of someone else", Owner::kSomeoneElse, 3, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(KeepExistingFile(c.owner, c.links), c.keep) << c.what;
  }
}

// What a handle shows before something is created in the folder, or written into what was made.
// Wine never shows a held folder turning into a junction, nor a new file with a second name:
// these are the decisions Windows' answers meet.
TEST(OwnerRules, Standings) {
  const struct {
    const char* what;
    Standing standing;
    bool mayCreateIn;
    bool madeAsFolder;
    bool madeAsFile;
  } cases[] = {
      {"a plain folder", {true, false, 1}, true, true, false},
      {"a folder turned into a junction", {true, true, 1}, false, false, false},
      {"a plain file with one name", {false, false, 1}, false, false, true},
      {"a file with a second name", {false, false, 2}, false, false, false},
      {"a link to a file", {false, true, 1}, false, false, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(MayCreateIn(c.standing), c.mayCreateIn) << c.what;
    EXPECT_EQ(IsMadeAsAsked(c.standing, true), c.madeAsFolder) << c.what;
    EXPECT_EQ(IsMadeAsAsked(c.standing, false), c.madeAsFile) << c.what;
  }
}

}  // namespace
}  // namespace rt
