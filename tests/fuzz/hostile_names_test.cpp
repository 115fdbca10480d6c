// Names that Windows normalises before a file is created: what the extraction makes of them on
// the disk, and that nothing lands beside the destination or at the root of drive C.
#include <windows.h>

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <utility>
#include <vector>

#include "app/extract/extract.h"
#include "tests/support/files.h"
#include "tests/support/zip_writer.h"

namespace {

using support::File;
using support::Folder;

std::set<std::string> RootOfDriveC() {
  const std::vector<std::string> names = support::Listing("C:\\");
  return std::set<std::string>(names.begin(), names.end());
}

// A GBK name of `bytes` bytes: "中" (D6 D0) repeated, then "x" when the count is odd.
std::string GbkName(std::size_t bytes) {
  std::string name;
  while (name.size() + 2 <= bytes) name += "\xD6\xD0";
  if (name.size() < bytes) name += 'x';
  return name;
}

// A path of `bytes` bytes below a folder: GBK components of 80 bytes (120 UTF-8 bytes on the
// Unix side, well under its 255-byte limit for a name), separated by '/'.
std::string LongPath(std::size_t bytes) {
  std::string path;
  while (bytes - path.size() > 81) path += GbkName(80) + "/";
  return path + GbkName(bytes - path.size());
}

std::vector<support::Entry> WithFolders(const std::string& path, const std::string& data) {
  std::vector<support::Entry> entries;
  for (std::size_t i = path.find('/'); i != std::string::npos; i = path.find('/', i + 1)) {
    entries.push_back(Folder(path.substr(0, i + 1)));
  }
  entries.push_back(File(path, data));
  return entries;
}

struct NameCase {
  const char* label;
  std::vector<support::Entry> entries;
  int32_t result;
  std::vector<std::string> tree;  // under the destination afterwards
  // Files under the destination and what each holds afterwards, where it matters which entry
  // wrote it.
  std::vector<std::pair<std::string, std::string>> contents = {};
};

class HostileNames : public ::testing::TestWithParam<NameCase> {};

TEST_P(HostileNames, StayInsideTheDestination) {
  const NameCase& c = GetParam();
  const std::string folder = support::TestFolder(std::string("hn-") + c.label);
  const std::string archive = folder + "a.zip";
  const std::string destination = folder + "d\\";
  ASSERT_TRUE(support::WriteWholeFile(archive, support::Build(c.entries)));
  const std::set<std::string> root = RootOfDriveC();

  EXPECT_EQ(extract::ExtractArchive(archive.c_str(), destination.c_str(), nullptr), c.result);
  // Listed verbatim (\\?\), so that no name on the way is trimmed again.
  EXPECT_EQ(support::Tree("\\\\?\\" + destination), c.tree);
  for (const auto& [file, data] : c.contents) {
    EXPECT_EQ(support::ReadWholeFile("\\\\?\\" + destination + file), data) << file;
  }
  std::vector<std::string> beside;
  for (const std::string& entry : support::Tree(folder)) {
    const std::size_t slash = entry.find('\\');
    if (slash == std::string::npos || slash + 1 == entry.size()) beside.push_back(entry);
  }
  EXPECT_EQ(beside, (std::vector<std::string>{"a.zip", "d\\"})) << "nothing beside the destination";
  EXPECT_EQ(RootOfDriveC(), root);
}

// The destination C:\xt\hn-<label>\d\ is 14 to 30 bytes long; the long cases use a shorter
// label so that their full paths come out at 259 and 260 bytes.
INSTANTIATE_TEST_SUITE_P(
    Table, HostileNames,
    ::testing::Values(
        // Trailing dots and spaces go, on folders and files alike.
        NameCase{"TrailingDots", {Folder("a./"), File("a./x.txt.", "1")}, 1, {"a\\", "a\\x.txt"}},
        // Windows takes one dot off "X..": the folder is made as "X.", and the entry inside it,
        // which normalises to the same "X.\\", lands there (a second trimming would seek "X").
        NameCase{
            "TwoTrailingDots", {Folder("X../"), File("X../a.txt", "1")}, 1, {"X.\\", "X.\\a.txt"}},
        // Wine keeps the space of a folder made as "b \" (a last component loses it).
        NameCase{"TrailingSpaces", {Folder("b /"), File("b /y ", "1")}, 1, {"b \\", "b \\y"}},
        NameCase{"DotsAndSpaces", {File("z. . .", "1")}, 1, {"z"}},
        NameCase{"DotComponents",
                 {Folder("./c/"), File("c/./x", "1"), File("./y", "2")},
                 1,
                 {"c\\", "c\\x", "y"}},
        NameCase{"MixedSeparators",
                 {Folder("m\\n/"), File("m/n\\x", "1")},
                 1,
                 {"m\\", "m\\n\\", "m\\n\\x"}},
        // "..." becomes ".." when normalised: refused before anything is created.
        NameCase{"ThreeDotsFolder", {File("first", "1"), Folder(".../")}, 0, {"first"}},
        NameCase{"ThreeDotsFile", {File(".../x", "1")}, 0, {}},
        NameCase{"FourDots", {Folder("..../"), File("..../x", "1")}, 0, {}},
        // A name that normalises to its own folder has no file left to create.
        NameCase{"ThreeDotsLast", {Folder("e/"), File("e/...", "1")}, 0, {"e\\"}},
        // Device names normalise to \\.\ paths, outside every folder.
        NameCase{"DeviceCon", {File("CON", "1")}, 0, {}},
        NameCase{"DeviceNulTxt", {Folder("f/"), File("f/nul.txt", "1")}, 0, {"f\\"}},
        NameCase{"DeviceCom1", {File("com1.log", "1")}, 0, {}},
        // A component that is only a space: GetFullPathNameA keeps it, a second trimming would
        // leave nothing of it.
        NameCase{"SpaceComponent", {File(" /x", "1")}, 0, {}},
        // The classic escapes (the corpus holds no zip-slip archive): refused by the name rules.
        NameCase{"SlipParent", {File("../evil.txt", "1")}, 0, {}},
        NameCase{"SlipDeep", {Folder("a/"), File("a/../../evil.txt", "1")}, 0, {"a\\"}},
        NameCase{"SlipBackslash", {File("..\\evil.txt", "1")}, 0, {}},
        NameCase{"SlipAbsolute", {File("/evil.txt", "1")}, 0, {}},
        NameCase{"SlipDrive", {File("C:/evil.txt", "1")}, 0, {}},
        NameCase{"GbkTrailBackslash",
                 {Folder("\xD5\x5C/"), File("\xD5\x5C/\xD5\x5C", "1")},
                 1,
                 {"\xD5\x5C\\", "\xD5\x5C\\\xD5\x5C"}},
        // Names that differ in case only are one file on Windows. The later entry replaces the
        // earlier one whole (the file cut to its length first: nothing of the earlier is left
        // in it), under the spelling the file system stored first; the same as for a name that
        // comes twice or a file that an earlier install left there. The installer's own payload
        // never holds such a pair (the packer refuses it). In any other archive the later entry
        // is its last word on the file, as an archive updated by appending has it; the user
        // gets one whole file of the archive, never a blend of two.
        NameCase{"CaseCollision",
                 {File("a.txt", "the first entry, the longer"), File("A.txt", "second")},
                 1,
                 {"a.txt"},
                 {{"a.txt", "second"}}}),
    [](const auto& info) { return std::string(info.param.label); });

// Unpacked again over what the first run made, as an upgrade does: the folder made as "X." is
// found again as it stands, and its file replaced.
TEST(TrimmedNames, FoundAgainBySecondRun) {
  const std::string folder = support::TestFolder("hn-again");
  const std::string archive = folder + "a.zip";
  const std::string destination = folder + "d\\";
  ASSERT_TRUE(
      support::WriteWholeFile(archive, support::Build({Folder("X../"), File("X../a.txt", "new")})));
  for (int run = 1; run <= 2; ++run) {
    EXPECT_EQ(extract::ExtractArchive(archive.c_str(), destination.c_str(), nullptr), 1) << run;
  }
  EXPECT_EQ(support::Tree("\\\\?\\" + destination),
            (std::vector<std::string>{"X.\\", "X.\\a.txt"}));
  EXPECT_EQ(support::ReadWholeFile("\\\\?\\" + destination + "X.\\a.txt"), "new");
}

// Full paths of 259 bytes are made; 260 bytes are refused by the name rules before that.
TEST(LongNames, GbkPathsNearTheLimit) {
  const std::string folder = support::TestFolder("hn-L");  // C:\xt\hn-L\ : 11 bytes
  const std::string destination = folder + "d\\";          // 13 bytes
  for (const std::size_t total : {259u, 260u}) {
    const std::string name = LongPath(total - destination.size());
    const std::string archive = folder + "a" + std::to_string(total) + ".zip";
    ASSERT_TRUE(support::WriteWholeFile(archive, support::Build(WithFolders(name, "long"))));
    const bool fits = total < 260;
    EXPECT_EQ(extract::ExtractArchive(archive.c_str(), destination.c_str(), nullptr), fits ? 1 : 0)
        << total;
    std::string path = destination + name;
    for (char& ch : path) {
      if (ch == '/') ch = '\\';
    }
    ASSERT_EQ(path.size(), total);
    EXPECT_EQ(support::ReadWholeFile(path),
              fits ? std::optional<std::string>("long") : std::nullopt);
  }
}

}  // namespace
