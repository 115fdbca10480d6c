// Containment of normalised paths: the pure prefix rule under the GBK character walk.
#include "app/extract/containment.h"

#include <gtest/gtest.h>

#include <string>

namespace extract {
namespace {

const LeadBytes kGbk = LeadBytes::Gbk();

struct WithinCase {
  const char* name;
  const char* folder;
  const char* path;
  Target target;
  bool within;
};

class LiesWithinTest : public ::testing::TestWithParam<WithinCase> {};

TEST_P(LiesWithinTest, FollowsThePrefixAndComponentRule) {
  const WithinCase& c = GetParam();
  EXPECT_EQ(LiesWithin(c.folder, c.path, c.target, kGbk), c.within) << c.folder << " | " << c.path;
}

INSTANTIATE_TEST_SUITE_P(
    Table, LiesWithinTest,
    ::testing::Values(
        WithinCase{"FileBelowTheRoot", "C:\\", "C:\\Velmora\\a.txt", Target::kFile, true},
        WithinCase{"FolderBelowTheRoot", "C:\\", "C:\\Velmora\\", Target::kFolder, true},
        WithinCase{"TheRootAsFolder", "C:\\", "C:\\", Target::kFolder, true},
        WithinCase{"TheRootAsFile", "C:\\", "C:\\", Target::kFile, false},
        // "x\..." lost its leaf.
        WithinCase{"FolderPathForAFile", "C:\\d\\", "C:\\d\\x\\", Target::kFile, false},
        WithinCase{"AsciiCaseIgnored", "C:\\d\\", "c:\\D\\x", Target::kFile, true},
        WithinCase{"SiblingWithTheSamePrefix", "C:\\d\\", "C:\\dd\\x", Target::kFile, false},
        WithinCase{"OutsideTheFolder", "C:\\d\\", "C:\\x", Target::kFile, false},
        WithinCase{"DeviceName", "C:\\d\\", "\\\\.\\CON", Target::kFile, false},
        // "...\x" normalised.
        WithinCase{"ParentComponent", "C:\\d\\", "C:\\d\\..\\x", Target::kFile, false},
        WithinCase{"DotComponent", "C:\\d\\", "C:\\d\\a\\.\\x", Target::kFile, false},
        WithinCase{"EmptyComponent", "C:\\d\\", "C:\\d\\a\\\\x", Target::kFile, false},
        // Names that trimming turns into ".." or nothing, were the path given again.
        WithinCase{"ThreeDots", "C:\\d\\", "C:\\d\\...\\x", Target::kFile, false},
        WithinCase{"DotsAndSpaces", "C:\\d\\", "C:\\d\\. .\\x", Target::kFile, false},
        WithinCase{"ASpace", "C:\\d\\", "C:\\d\\ \\x", Target::kFile, false},
        WithinCase{"TrailingDotsInAName", "C:\\d\\", "C:\\d\\a..\\x", Target::kFile, true},
        WithinCase{"FolderWithoutBackslash", "C:\\d", "C:\\d\\x", Target::kFile, false},
        // "表" is B1 ED, "\xD5\x5C" a character whose second byte is a backslash.
        WithinCase{"GbkFolder", "C:\\\xB1\xED\\", "C:\\\xB1\xED\\x", Target::kFile, true},
        WithinCase{"FolderEndingInTrailByte5C", "C:\\\xD5\x5C", "C:\\\xD5\x5C\\x", Target::kFile,
                   false},
        WithinCase{"GbkFolderWith5CTrailByte", "C:\\\xD5\x5C\\", "C:\\\xD5\x5C\\x", Target::kFile,
                   true},
        WithinCase{"GbkFileWith5CTrailByte", "C:\\\xD5\x5C\\", "C:\\\xD5\x5C\\\xD5\x5C",
                   Target::kFile, true},
        // a trail byte is no letter: 0x81 0x61 and 0x81 0x41 are different characters
        WithinCase{"TrailBytesAreNoLetters", "C:\\\x81\x61\\", "C:\\\x81\x41\\x", Target::kFile,
                   false},
        WithinCase{"ParentOfAGbkFolder", "C:\\\x81\x61\\", "C:\\\x81\x61\\..", Target::kFolder,
                   false},
        WithinCase{"DotOfAGbkFolder", "C:\\\x81\x61\\", "C:\\\x81\x61\\.", Target::kFolder, false}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SamePlace, IgnoresAsciiCaseAndOneTrailingBackslash) {
  EXPECT_TRUE(SamePlace("C:\\Velmora\\Sub", "c:\\velmora\\sub\\", kGbk));
  EXPECT_TRUE(SamePlace("C:\\", "C:\\", kGbk));
  EXPECT_FALSE(SamePlace("C:\\windows", "C:\\Velmora", kGbk));
  EXPECT_FALSE(SamePlace("C:\\Velmora", "C:\\Velmora\\sub", kGbk));
  EXPECT_FALSE(SamePlace("C:\\Velmora\\sub", "C:\\Velmora", kGbk));
  EXPECT_FALSE(SamePlace("C:\\\x81\x61", "C:\\\x81\x41", kGbk));
  // Wine resolves a folder made as "b " to "b": trailing dots and spaces of a component count
  // for nothing, other characters do.
  EXPECT_TRUE(SamePlace("C:\\d\\b \\y", "C:\\d\\b\\y", kGbk));
  EXPECT_TRUE(SamePlace("C:\\d\\b. .", "C:\\d\\b", kGbk));
  EXPECT_FALSE(SamePlace("C:\\d\\b x", "C:\\d\\b", kGbk));
  EXPECT_FALSE(SamePlace("C:\\d\\b\\", "C:\\d\\b\\\\", kGbk));
  // The 0x5C of a double-byte character is not a trailing backslash.
  EXPECT_FALSE(SamePlace("C:\\\xD5\x5C", "C:\\\xD5", kGbk));
}

TEST(WithoutVerbatimPrefix, StripsTheFinalPathPrefixes) {
  EXPECT_EQ(WithoutVerbatimPrefix("\\\\?\\C:\\windows"), "C:\\windows");
  EXPECT_EQ(WithoutVerbatimPrefix("\\\\?\\C:\\"), "C:\\");
  EXPECT_EQ(WithoutVerbatimPrefix("\\\\?\\UNC\\server\\share\\x"), "\\\\server\\share\\x");
  EXPECT_EQ(WithoutVerbatimPrefix("C:\\x"), "C:\\x");
}

}  // namespace
}  // namespace extract
