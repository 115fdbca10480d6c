// The owner decision as a table: which existing folders are used, which files are kept.
#include "runtime/win32/owner_rules.h"

#include <gtest/gtest.h>

#include <optional>

namespace rt {
namespace {

constexpr std::optional<Owner> kUnknown = std::nullopt;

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

}  // namespace
}  // namespace rt
