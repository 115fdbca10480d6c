// The owner decision as tables: whom a SID names, which existing folders are used, which files
// are kept.
#include "runtime/win32/owner_rules.h"

#include <gtest/gtest.h>

#include <optional>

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
