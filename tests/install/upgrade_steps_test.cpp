// The upgrade's last steps run on their own over real folders, as they meet entries that came
// after the survey (a moment an end-to-end run cannot be stopped at): each entry is looked at again
// as it is moved, and only what passes is carried.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/upgrade.h"
#include "tests/support/files.h"

namespace {

// A kept folder in the old tree holds, besides the user's own file, a second name of a file
// outside: the folder is made anew in the new tree and takes the user's file, and the second name
// stays in the old tree with its folder; so does a file with a second name at the top. The other
// name's data and read-only attribute are as they were.
TEST(UpgradeSteps, MergeCarriesOnlyWhatPassesAtTheMove) {
  const std::string top = support::TestFolder("merge");
  const std::string aside = top + "aside\\", installed = top + "installed\\";
  const std::string outside = top + "outside.txt";
  ASSERT_TRUE(support::CreateFolder(aside) && support::CreateFolder(installed));
  ASSERT_TRUE(support::WriteWholeFile(outside, "outside"));
  ASSERT_TRUE(support::SetAttributes(outside, FILE_ATTRIBUTE_READONLY));
  ASSERT_TRUE(support::CreateFolder(aside + "我的"));
  ASSERT_TRUE(support::WriteWholeFile(aside + "我的\\练习.cpp", "mine"));
  ASSERT_TRUE(support::WriteWholeFile(aside + "笔记.txt", "mine"));
  ASSERT_TRUE(support::MakeHardLink(aside + "我的\\linked.txt", outside));
  ASSERT_TRUE(support::MakeHardLink(aside + "version.dll", outside));
  {
    rt::Entry from, to;
    ASSERT_TRUE(rt::Entry::OpenFolder(aside, &from).ok);
    ASSERT_TRUE(rt::Entry::OpenFolder(installed, &to).ok);
    EXPECT_FALSE(app::Merge(from, to));  // something kept is left behind
  }
  EXPECT_EQ(support::Tree(installed),
            (std::vector<std::string>{"笔记.txt", "我的\\", "我的\\练习.cpp"}));
  EXPECT_EQ(support::Tree(aside),
            (std::vector<std::string>{"version.dll", "我的\\", "我的\\linked.txt"}));
  EXPECT_EQ(support::ReadWholeFile(installed + "我的\\练习.cpp"), std::string("mine"));
  EXPECT_EQ(support::ReadWholeFile(outside), std::string("outside"));
  EXPECT_NE(support::Attributes(outside) & FILE_ATTRIBUTE_READONLY, 0u);
  support::RemoveTree(top);
}

}  // namespace
