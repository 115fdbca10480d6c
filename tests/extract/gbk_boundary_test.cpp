// Names cross into Windows as UTF-16 converted from code page 936, exactly or not at all: a
// byte sequence that GBK does not define, or a path coming back from Windows with a character
// that GBK lacks, refuses the entry (result 0) and nothing is created for it. The user-defined
// GBK areas, which Windows maps to private-use characters, are names like any other.
#include <gtest/gtest.h>

#include <windows.h>

#include <string>
#include <vector>

#include "app/extract/extract.h"
#include "tests/support/files.h"
#include "tests/support/gbk.h"
#include "tests/support/zip_writer.h"

namespace {

struct NameCase {
  const char* label;
  std::string name;
  int32_t result;
  std::vector<std::string> tree;  // what the destination holds afterwards
};

TEST(GbkBoundary, NamesConvertExactlyOrAreRefused) {
  const NameCase cases[] = {
      {"TrailByte7F", "a\x81\x7F.txt", 0, {}},
      {"ByteFF", "\xFF.txt", 0, {}},
      {"LoneLeadByte", "a\x81", 0, {}},
      {"FolderWithUndefinedTrail", "d\x81\xFF/", 0, {}},
      {"UserDefinedArea", "\xAA\xA1.txt", 1, {"\xAA\xA1.txt"}},
      {"Chinese", "\xCA\xBE\xC0\xFD.txt", 1, {"\xCA\xBE\xC0\xFD.txt"}},  // 示例.txt
  };
  for (const NameCase& c : cases) {
    SCOPED_TRACE(c.label);
    const std::string folder = support::TestFolder(std::string("GbkBoundary") + c.label);
    const bool isFolder = c.name.back() == '/';
    const support::Entry entry = isFolder ? support::Folder(c.name) : support::File(c.name, "x");
    ASSERT_TRUE(support::WriteWholeFile(folder + "archive.zip", support::Build({entry})));
    const std::string destination = folder + "dest\\";
    EXPECT_EQ(
        extract::ExtractArchive((folder + "archive.zip").c_str(), destination.c_str(), nullptr),
        c.result);
    EXPECT_EQ(support::Tree(destination), c.tree);
  }
}

// The Chinese name arrives on disk as its Unicode characters, whatever the system code page.
TEST(GbkBoundary, NameOnDiskIsTheUnicodeName) {
  const std::string folder = support::TestFolder("GbkBoundaryUnicode");
  ASSERT_TRUE(support::WriteWholeFile(
      folder + "archive.zip",
      support::Build({support::File("\xB5\xF7\xC9\xAB\xB0\xE5.exe", "x")})));  // 调色板.exe
  const std::string destination = folder + "dest\\";
  ASSERT_EQ(extract::ExtractArchive((folder + "archive.zip").c_str(), destination.c_str(), nullptr),
            1);
  const std::wstring expected = support::Wide(destination) + L"\u8C03\u8272\u677F.exe";
  EXPECT_NE(GetFileAttributesW(expected.c_str()), INVALID_FILE_ATTRIBUTES);
}

// The current folder's name holds a character GBK lacks (Thai), so the full path of an entry
// of a relative destination has no GBK form: the entry is refused, not written under a
// substituted name.
TEST(GbkBoundary, PathBackFromWindowsWithoutGbkFormIsRefused) {
  const std::string folder = support::TestFolder("GbkBoundaryBack");
  ASSERT_TRUE(support::WriteWholeFile(folder + "archive.zip",
                                      support::Build({support::File("entry.txt", "x")})));
  const std::wstring thai = support::Wide(folder) + L"\u0E01";
  ASSERT_TRUE(CreateDirectoryW(thai.c_str(), nullptr));
  wchar_t previous[MAX_PATH];
  ASSERT_TRUE(GetCurrentDirectoryW(MAX_PATH, previous));
  ASSERT_TRUE(SetCurrentDirectoryW(thai.c_str()));
  const int32_t result = extract::ExtractArchive((folder + "archive.zip").c_str(), "out", nullptr);
  SetCurrentDirectoryW(previous);
  EXPECT_EQ(result, 0);
  EXPECT_EQ(GetFileAttributesW((thai + L"\\out\\entry.txt").c_str()), INVALID_FILE_ATTRIBUTES);
}

}  // namespace
