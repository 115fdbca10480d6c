// Links planted in the destination (by links_test.sh, from the Unix side): the extraction never
// writes through them, and a file shared through a hard link is replaced, not written.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "app/extract/extract.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/zip_writer.h"

namespace {

using support::File;
using support::Folder;

// The folder outside the prefix that some planted links lead to.
std::string Outside() {
  const std::string outside = support::BenchPath("link-targets/outside");
  return outside.empty() ? outside : outside + "\\";
}

int32_t Extract(const std::string& name, const std::vector<support::Entry>& entries,
                const std::string& destination) {
  const std::string archive = "C:\\lk\\" + name + ".zip";
  EXPECT_TRUE(support::WriteWholeFile(archive, support::Build(entries)));
  const int32_t result = extract::ExtractArchive(archive.c_str(), destination.c_str(), nullptr);
  EXPECT_TRUE(support::RemoveFile(archive));
  return result;
}

bool IsFolderLink(const std::string& path) {
  const DWORD a = support::Attributes(path);
  return a != INVALID_FILE_ATTRIBUTES && (a & FILE_ATTRIBUTE_REPARSE_POINT) &&
         (a & FILE_ATTRIBUTE_DIRECTORY);
}

DWORD LinkCount(const std::string& path) {
  const rt::UniqueHandle file = support::OpenFile(
      path, FILE_READ_ATTRIBUTES, FILE_SHARE_READ | FILE_SHARE_WRITE, OPEN_EXISTING);
  BY_HANDLE_FILE_INFORMATION info{};
  return file && GetFileInformationByHandle(file.get(), &info) ? info.nNumberOfLinks : 0;
}

TEST(Links, PlantedByTheScript) {
  ASSERT_TRUE(IsFolderLink("C:\\Velmora"));
  ASSERT_TRUE(IsFolderLink("C:\\lk\\lb\\Velmora\\sub"));
  ASSERT_TRUE(support::Exists(Outside()));
}

// The install itself: "C:\" as the destination, C:\Velmora a link to another folder of drive C.
TEST(Links, InstallationFolderLinkIsRefused) {
  EXPECT_EQ(Extract("root", {Folder("Velmora/"), File("Velmora/a.txt", "alpha")}, "C:\\"), 0);
  EXPECT_EQ(support::Tree("C:\\lk\\sys\\"), std::vector<std::string>{});
  EXPECT_TRUE(IsFolderLink("C:\\Velmora"));
}

TEST(Links, LinkIntoTheSystemFolderIsRefused) {
  ASSERT_TRUE(IsFolderLink("C:\\lk\\lw\\Velmora"));
  EXPECT_EQ(Extract("lw", {File("Velmora/velmora-lw.txt", "alpha")}, "C:\\lk\\lw\\"), 0);
  EXPECT_EQ(Extract("lw2", {Folder("Velmora/velmora-lw/")}, "C:\\lk\\lw\\"), 0);
  EXPECT_FALSE(support::Exists("C:\\windows\\velmora-lw.txt"));
  EXPECT_FALSE(support::Exists("C:\\windows\\velmora-lw"));
}

TEST(Links, LinkBelowTheDestinationIsRefused) {
  EXPECT_EQ(Extract("la", {File("Velmora/a.txt", "alpha")}, "C:\\lk\\la\\"), 0);
  EXPECT_EQ(support::Tree("C:\\lk\\sys\\"), std::vector<std::string>{});
}

TEST(Links, DeeperLinkOutOfThePrefixIsRefusedAfterTheEntriesBefore) {
  EXPECT_EQ(Extract("lb",
                    {Folder("Velmora/"), File("Velmora/a.txt", "alpha"), Folder("Velmora/sub/"),
                     File("Velmora/sub/b.txt", "beta")},
                    "C:\\lk\\lb\\"),
            0);
  EXPECT_EQ(support::ReadWholeFile("C:\\lk\\lb\\Velmora\\a.txt"), "alpha");
  EXPECT_EQ(support::Tree(Outside()), std::vector<std::string>{});
  // A file entry without its folder entry is refused the same way.
  EXPECT_EQ(Extract("lb2", {File("Velmora/sub/c.txt", "gamma")}, "C:\\lk\\lb\\"), 0);
  EXPECT_EQ(support::Tree(Outside()), std::vector<std::string>{});
}

TEST(Links, FileLinkIsNeitherWrittenNorRemoved) {
  const DWORD before = support::Attributes("C:\\lk\\victim.txt");
  EXPECT_EQ(Extract("lc", {Folder("Velmora/"), File("Velmora/f.txt", "written")}, "C:\\lk\\lc\\"),
            0);
  EXPECT_EQ(support::ReadWholeFile("C:\\lk\\victim.txt"), "victim\n");
  EXPECT_EQ(support::Attributes("C:\\lk\\victim.txt"), before);
  // Under Wine a removal of the link would have removed its target.
  EXPECT_EQ(support::ReadWholeFile("C:\\lk\\lc\\Velmora\\f.txt"), "victim\n");
}

TEST(Links, DanglingLinkDoesNotCreateItsTarget) {
  EXPECT_EQ(Extract("ld", {Folder("Velmora/"), File("Velmora/g.txt", "written")}, "C:\\lk\\ld\\"),
            0);
  EXPECT_FALSE(support::Exists(Outside() + "made.txt"));
}

// The destination as it resolves itself is where the entries go.
TEST(Links, DestinationThatIsALinkIsUsed) {
  EXPECT_EQ(Extract("le", {Folder("V/"), File("V/a.txt", "alpha")}, "C:\\lk\\le\\"), 1);
  EXPECT_EQ(support::ReadWholeFile("C:\\lk\\realdest\\V\\a.txt"), "alpha");
}

TEST(Links, HardLinkedFileIsReplacedAndTheOtherNameKeepsItsContent) {
  ASSERT_TRUE(support::WriteWholeFile("C:\\lk\\lh\\Velmora\\h.txt", "old"));
  ASSERT_TRUE(support::MakeHardLink("C:\\lk\\lh\\other.txt", "C:\\lk\\lh\\Velmora\\h.txt"));
  ASSERT_EQ(LinkCount("C:\\lk\\lh\\other.txt"), 2u);
  EXPECT_EQ(Extract("lh", {Folder("Velmora/"), File("Velmora/h.txt", "new")}, "C:\\lk\\lh\\"), 1);
  EXPECT_EQ(support::ReadWholeFile("C:\\lk\\lh\\Velmora\\h.txt"), "new");
  EXPECT_EQ(support::ReadWholeFile("C:\\lk\\lh\\other.txt"), "old");
  EXPECT_EQ(LinkCount("C:\\lk\\lh\\Velmora\\h.txt"), 1u);
  EXPECT_EQ(LinkCount("C:\\lk\\lh\\other.txt"), 1u);
}

}  // namespace
