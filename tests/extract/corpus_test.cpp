// Real archives from other projects' test suites (../shared/corpus/zip beside the source tree):
// each one unpacked into a fresh folder under an absolute destination, with the outcome that the
// extraction's rules give for its records (result, every percentage, what is left below the
// destination and each file's size), nothing written beside the destination and the archive file
// closed afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <cstdint>
#include <iostream>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "app/extract/extract.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"

namespace {

class Recorder final : public extract::ProgressListener {
 public:
  bool OnProgress(int32_t percent) override {
    percentages.push_back(percent);
    return true;
  }
  std::vector<int32_t> percentages;
};

constexpr int64_t kFolder = -1;

struct Item {
  const char* path;  // below the destination; a folder ends with "\"
  int64_t size;      // kFolder for a folder
};

struct Outcome {
  int32_t result;
  std::vector<int32_t> percentages;
  std::vector<Item> tree;  // sorted by bytes, as support::Tree gives it
};

// Each archive's outcome, worked out from its own records (listed with Info-ZIP's zipinfo and
// Python's zipfile) under the extraction's rules. The destination is absolute, so a file's
// folder must come from an earlier folder entry. Names are the archives' raw bytes.
const std::map<std::string, Outcome> kOutcomes = {
    // Data descriptors without their signature: sizes and CRC-32 come from the central
    // directory.
    {"go_go-no-datadesc-sig.zip", {1, {0, 50, 100}, {{"bar.txt", 4}, {"foo.txt", 4}}}},
    // 14 bytes after the end record, and an archive comment.
    {"go_test-trailing-junk.zip",
     {1, {0, 50, 100}, {{"gophercolor16x16.png", 785}, {"test.txt", 26}}}},
    // One empty file each: an NTFS times block (7-Zip, WinRAR, WinZip), a data descriptor with
    // an extended timestamp (Go), the old Unix block 0x5855 (macOS), no extra field (Windows 7).
    {"go_time-7zip.zip", {1, {0, 100}, {{"test.txt", 0}}}},
    {"go_time-go.zip", {1, {0, 100}, {{"test.txt", 0}}}},
    {"go_time-osx.zip", {1, {0, 100}, {{"test.txt", 0}}}},
    {"go_time-win7.zip", {1, {0, 100}, {{"test.txt", 0}}}},
    {"go_time-winrar.zip", {1, {0, 100}, {{"test.txt", 0}}}},
    {"go_time-winzip.zip", {1, {0, 100}, {{"test.txt", 0}}}},
    // "dir/bar" comes before any folder entry for "dir/": it cannot be created.
    {"go_unix.zip", {0, {0, 100}, {{"hello", 8}}}},
    {"go_winxp.zip", {0, {0, 100}, {{"hello", 8}}}},
    // Sizes of 0xFFFFFFFF in the central directory, the real ones in a ZIP64 block, and ZIP64
    // end records: minizip reads them.
    {"go_zip64.zip", {1, {0, 100}, {{"README", 36}}}},
    // Data ahead of the first local header (511 and 1024 bytes, 14 in the last one): the
    // signature test fails before anything is counted.
    {"libarchive_test_compat_zip_4.zip", {0, {0}, {}}},
    {"libarchive_test_read_format_zip_sfx.zip", {0, {0}, {}}},
    {"ziprs_zip64_demo.zip", {0, {0}, {}}},
    // Local headers without sizes (data descriptors); its first file "Metadata/Job_PT.xml" has
    // no folder entry.
    {"libarchive_test_compat_zip_5.zip", {0, {100}, {}}},
    // file2's stored CRC-32 does not match its data: it fails when it has been written whole.
    {"libarchive_test_read_format_zip.zip",
     {0, {0, 33, 100}, {{"dir\\", kFolder}, {"file1", 18}, {"file2", 18}}}},
    // "somedir/" has external attributes 0: a file entry, whose path ends in a backslash.
    {"libarchive_test_read_format_zip_jar.jar", {0, {100}, {}}},
    // Folders known by the MS-DOS attribute alone, "def" and "jkl" without a trailing slash.
    {"libarchive_test_read_format_zip_msdos.zip",
     {1,
      {0, 16, 33, 50, 66, 83, 100},
      {{"abc", 0},
       {"def\\", kFolder},
       {"def\\foo", 0},
       {"ghi\\", kFolder},
       {"jkl\\", kFolder},
       {"mno\\", kFolder}}}},
    // Streamed by Info-ZIP: a 24-byte ZIP64 data descriptor, the sizes in the central directory.
    {"libarchive_test_read_format_zip_zip64a.zip", {1, {0, 100}, {{"-", 6}}}},
    // The only entry uses method 12, 14 or 93: unreadable, so nothing is counted and the walk
    // ends at it with nothing unpacked.
    {"libzip_testbzip2.zip", {0, {0}, {}}},
    {"libzip_testfile-lzma.zip", {0, {0}, {}}},
    {"libzip_testfile-zstd.zip", {0, {0}, {}}},
    // "你好.txt" in UTF-8 with bit 11 set: its bytes read as GBK ("浣犲ソ.txt").
    {"ziprs_linux-7z.zip", {1, {0, 100}, {{"\xE4\xBD\xA0\xE5\xA5\xBD.txt", 0}}}},
    // GBK "中文" and Shift-JIS "日文", whose bytes read as GBK "擔暥".
    {"ziprs_non_utf8.zip", {1, {0, 50, 100}, {{"\x93\xFA\x95\xB6", 18}, {"\xD6\xD0\xCE\xC4", 16}}}},
    // Big5 "你好": A7 41 and A6 6E lie in code page 936's user-defined area, which it maps to
    // private-use characters, so the name converts.
    {"ziprs_windows-7zip.zip",
     {1,
      {0, 100},
      {{"\xA7"
        "A\xA6n.txt",
        0}}}},
};

std::string Describe(int32_t result, const std::vector<int32_t>& percentages,
                     const std::vector<Item>& tree) {
  std::string text = "result " + std::to_string(result) + ", percentages";
  for (int32_t p : percentages) text += " " + std::to_string(p);
  text += ", tree:";
  for (const Item& item : tree) {
    text += std::string(" ") + item.path;
    if (item.size != kFolder) text += " " + std::to_string(item.size);
  }
  return text;
}

TEST(Corpus, EveryArchiveUnpacksInsideItsDestination) {
  const std::string corpus = support::SourcePath("../shared/corpus/zip/");
  if (corpus.empty()) GTEST_SKIP() << "VELMORA_SOURCE_DIR is not set";
  std::vector<std::string> archives;
  for (const std::string& name : support::Listing(corpus)) {
    const std::string lower = name.substr(name.size() > 4 ? name.size() - 4 : 0);
    if (lower == ".zip" || lower == ".jar") archives.push_back(name);
  }
  if (archives.empty()) GTEST_SKIP() << "no corpus at " << corpus;

  support::CreateFolder("C:\\xt");
  const std::vector<std::string> rootBefore = support::Listing("C:\\");
  for (const std::string& name : archives) {
    SCOPED_TRACE(name);
    const std::string folder = support::TestFolder("corpus-" + name);
    const std::string archive = folder + "archive.zip";
    // Copied by content: the corpus files are not the test user's, and CopyFile would carry
    // their read-only attribute over.
    const std::optional<std::string> bytes = support::ReadWholeFile(corpus + name);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(support::WriteWholeFile(archive, *bytes));
    Recorder recorder;
    const std::string destination = folder + "dest\\";
    const int32_t result =
        extract::ExtractArchive(archive.c_str(), (folder + "dest").c_str(), &recorder);
    const std::vector<std::string> beside = support::Tree(folder);
    const std::vector<std::string> inside = support::Tree(destination);
    EXPECT_EQ(beside.size(), inside.size() + 2);  // archive.zip, dest\ and what dest holds
    EXPECT_TRUE(support::RemoveFile(archive)) << GetLastError();

    std::vector<Item> tree;
    for (const std::string& path : inside) {
      int64_t size = kFolder;
      if (path.back() != '\\') {
        const std::optional<std::string> content = support::ReadWholeFile(destination + path);
        EXPECT_TRUE(content.has_value()) << path;
        size = content ? static_cast<int64_t>(content->size()) : 0;
      }
      tree.push_back({path.c_str(), size});
    }
    const std::string got = Describe(result, recorder.percentages, tree);
    std::cout << "corpus " << name << ": " << got << "\n";
    const auto expected = kOutcomes.find(name);
    if (expected == kOutcomes.end()) {
      ADD_FAILURE() << name << ": no expected outcome for this archive";
      continue;
    }
    const Outcome& o = expected->second;
    EXPECT_EQ(got, Describe(o.result, o.percentages, o.tree));
  }
  // Every archive of the table was tried: none went missing from the corpus.
  for (const auto& [name, outcome] : kOutcomes) {
    EXPECT_NE(std::find(archives.begin(), archives.end(), name), archives.end())
        << name << " is no longer in the corpus";
  }
  EXPECT_EQ(support::Listing("C:\\"), rootBefore);
  // Only the test folders under C:\xt.
  for (const std::string& name : support::Listing("C:\\xt\\")) {
    EXPECT_EQ(name.rfind("corpus-", 0), 0u) << name;
  }
}

}  // namespace
