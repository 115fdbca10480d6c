// The pure rules of the extraction: the double-byte character walk, path formation and name
// refusals, entry attributes, the signature test, the extended timestamp and the percentage.
#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

#include "app/extract/entry_rules.h"
#include "app/extract/path_rules.h"

namespace extract {
namespace {

const LeadBytes kGbk = LeadBytes::Gbk();

TEST(LeadBytes, GbkLeadBytesAre81ToFE) {
  for (int b = 0; b < 256; ++b) {
    EXPECT_EQ(kGbk.IsLead(static_cast<unsigned char>(b)), b >= 0x81 && b <= 0xFE) << b;
  }
}

struct BackslashCase {
  std::string path;
  bool endsWithBackslash;
  std::string withBackslash;
};

TEST(PathRules, TrailingBackslashFoundCharacterByCharacter) {
  const BackslashCase cases[] = {
      {"C:\\", true, "C:\\"},
      {"C:\\Data", false, "C:\\Data\\"},
      {"C:\\Data\\", true, "C:\\Data\\"},
      // 0x81 0x5C is one character: its second byte is no separator.
      {"C:\\\x81\x5C", false, "C:\\\x81\x5C\\"},
      {"C:\\\xD6\xD0\x5C", true, "C:\\\xD6\xD0\x5C"},
      {"C:\\\x81\x5C\x5C", true, "C:\\\x81\x5C\x5C"},
      // A lead byte at the very end stands alone.
      {"C:\\a\x81", false, "C:\\a\x81\\"},
      {"", false, "\\"},
  };
  for (const BackslashCase& c : cases) {
    EXPECT_EQ(EndsWithBackslash(c.path, kGbk), c.endsWithBackslash) << c.path;
    EXPECT_EQ(WithTrailingBackslash(c.path, kGbk), c.withBackslash) << c.path;
  }
}

TEST(PathRules, FolderPrefixesEndAtSingleByteBackslashes) {
  EXPECT_EQ(FolderPrefixLengths("C:\\Velmora\\sub\\", kGbk), (std::vector<std::size_t>{3, 11, 15}));
  EXPECT_EQ(FolderPrefixLengths("a\\\x81\x5C"
                                "b\\",
                                kGbk),
            (std::vector<std::size_t>{2, 6}));
  EXPECT_EQ(FolderPrefixLengths("name", kGbk), std::vector<std::size_t>{});
  EXPECT_EQ(FolderPart("C:\\d\\\x81\x5C"
                       "f.txt",
                       kGbk),
            "C:\\d\\");
  EXPECT_EQ(FolderPart("sub\\x\\f", kGbk), "sub\\x\\");
  EXPECT_EQ(FolderPart("f", kGbk), "");
}

struct FullPathCase {
  std::string folder;
  std::string name;
  std::optional<std::string> full;  // nothing: refused
};

TEST(PathRules, EntryFullPathAndRefusals) {
  const std::string long256(256, 'n');
  const FullPathCase cases[] = {
      {"C:\\", "Velmora/", "C:\\Velmora\\"},
      {"C:\\d\\", "a/b.txt", "C:\\d\\a\\b.txt"},
      {"C:\\d\\", "a\\b.txt", "C:\\d\\a\\b.txt"},
      {"C:\\d\\", "", "C:\\d\\"},
      {"C:\\d\\", "./a", "C:\\d\\.\\a"},
      {"C:\\d\\", "...", "C:\\d\\..."},
      {"C:\\d\\", "a..", "C:\\d\\a.."},
      {"C:\\d\\", "..a/b", "C:\\d\\..a\\b"},
      {"C:\\d\\", "/abs", std::nullopt},
      {"C:\\d\\", "\\abs", std::nullopt},
      {"C:\\d\\", "a:b", std::nullopt},
      {"C:\\d\\", "C:x", std::nullopt},
      {"C:\\d\\", "..", std::nullopt},
      {"C:\\d\\", "../x", std::nullopt},
      {"C:\\d\\", "a/../x", std::nullopt},
      {"C:\\d\\", "a/..", std::nullopt},
      {"C:\\d\\", "a\\..\\x", std::nullopt},
      // GBK: the trail byte 0x5C of 0x81 0x5C is no separator, so "\x81\x5C.." is one name.
      {"C:\\d\\", "\x81\x5C../x", "C:\\d\\\x81\x5C..\\x"},
      // ".." behind double-byte characters is still a component.
      {"C:\\d\\", "\xD6\xD0/../x", std::nullopt},
      {"C:\\d\\", "\x81\x5C/../x", std::nullopt},
      {"C:\\d\\", "\xD6\xD0\\..", std::nullopt},
      // A name starting with a double-byte character whose second byte is 0x5C.
      {"C:\\d\\",
       "\x81\x5C"
       "abc",
       "C:\\d\\\x81\x5C"
       "abc"},
      // Lengths: the name and the full path must each stay below 260 bytes.
      {"C:\\", long256, "C:\\" + long256},
      {"C:\\", long256 + "n", std::nullopt},
      {"", std::string(259, 'n'), std::string(259, 'n')},
      {"", std::string(260, 'n'), std::nullopt},
  };
  for (const FullPathCase& c : cases) {
    EXPECT_EQ(EntryFullPath(c.folder, c.name, kGbk, c.folder.size()), c.full)
        << c.folder << " + " << c.name;
  }
}

// A tree unpacked aside and then moved into C:\ whole: its paths count against the limit as they
// will stand under C:\, whatever the length of the folder it is unpacked in.
TEST(PathRules, OnlyTheInstalledPathCountsAgainstTheLimit) {
  const std::string aside = "C:\\Velmora~new-" + std::string(32, 'f') + "\\";
  const std::string longest(256, 'n');  // C:\ and 256 bytes: 259
  struct Case {
    std::string folder;
    std::string name;
    std::size_t installed;
    bool made;
  };
  const Case cases[] = {
      {aside, longest, 3, true},
      {aside, longest + "n", 3, false},
      {"C:\\d\\", longest, 3, true},                 // a shorter destination changes nothing
      {"C:\\d\\", std::string(255, 'n'), 5, false},  // the installed folder counts
      {aside, std::string(260, 'n'), 0, false},      // the name alone, as ever
  };
  for (const Case& c : cases) {
    const std::optional<std::string> full = EntryFullPath(c.folder, c.name, kGbk, c.installed);
    EXPECT_EQ(full.has_value(), c.made) << c.folder << " + " << c.name.size() << " bytes";
    if (full) EXPECT_EQ(*full, c.folder + c.name);
  }
}

TEST(PathRules, AbsoluteAndDotDotTests) {
  EXPECT_TRUE(IsAbsolutePath("C:\\x"));
  EXPECT_TRUE(IsAbsolutePath("C:x"));
  EXPECT_TRUE(IsAbsolutePath("\\x"));
  EXPECT_TRUE(IsAbsolutePath("/x"));
  EXPECT_FALSE(IsAbsolutePath("x\\y"));
  EXPECT_FALSE(IsAbsolutePath(""));
  EXPECT_TRUE(HasDotDotSeparator("a..\\b"));
  EXPECT_TRUE(HasDotDotSeparator("../b"));
  EXPECT_FALSE(HasDotDotSeparator("a..b\\c.."));
}

struct AttributeCase {
  uint32_t external;
  bool folder;
  uint32_t creation;
};

TEST(EntryRules, FolderTestAndCreationAttributes) {
  const AttributeCase cases[] = {
      {0x00000000, false, kAttrReadOnly},  // MS-DOS, no attributes: read-only until complete
      {0x00000020, false, kAttrArchive | kAttrReadOnly},
      {0x00000010, true, kAttrReadOnly},
      {0x41ED0010, true, 0},
      {0x41ED0000, true, 0},
      {0x81A40000, false, 0},              // rw-r--r--
      {0x81240000, false, kAttrReadOnly},  // r--r--r--
      {0x81A40001, false, kAttrReadOnly},
      {0x00800002, false, kAttrHidden},
      {0x00800004, false, kAttrSystem},
      {0x00800027, false, kAttrArchive | kAttrHidden | kAttrSystem | kAttrReadOnly},
  };
  for (const AttributeCase& c : cases) {
    EXPECT_EQ(IsFolderEntry(c.external), c.folder) << std::hex << c.external;
    EXPECT_EQ(CreationAttributes(c.external), c.creation) << std::hex << c.external;
  }
}

struct SignatureCase {
  const char* what;
  std::vector<uint8_t> head;
  bool passes;
};

std::vector<uint8_t> Head(uint32_t valueAt24, std::size_t size = 32) {
  std::vector<uint8_t> h(size, 0);
  const uint8_t sig[] = {0x50, 0x4B, 0x03, 0x04};
  for (std::size_t i = 0; i < 4 && i < size; ++i) h[i] = sig[i];
  for (int i = 0; i < 4 && 24 + i < static_cast<int>(size); ++i) h[24 + i] = valueAt24 >> (8 * i);
  return h;
}

TEST(EntryRules, SignatureTest) {
  std::vector<uint8_t> wrong = Head(0x00080000);
  wrong[3] = 0x06;
  const SignatureCase cases[] = {
      {"name of 8 bytes", Head(0x00080000), true},
      {"name of 1 byte", Head(0x00010000), true},
      {"name of 32767 bytes", Head(0x7FFF0000), true},
      {"upper size half only", Head(0x00000001), true},
      {"empty name, small entry", Head(0), false},
      {"name of 32768 bytes", Head(0x80000000), false},
      {"31 bytes", Head(0x00080000, 31), false},
      {"end-of-central-directory signature", wrong, false},
  };
  for (const SignatureCase& c : cases) {
    EXPECT_EQ(PassesSignatureTest(c.head.data(), c.head.size()), c.passes) << c.what;
  }
}

TEST(EntryRules, PercentageUsesA64BitSignificand) {
  struct {
    uint32_t current, total;
    int32_t percent;
  } cases[] = {
      // 53-bit double arithmetic gives one less.
      {29, 100, 29},
      {29, 50, 58},
      // Exact arithmetic (100 * current / total) gives one more. Truncation can differ only
      // where 100 * current / total is a whole number; of those, only 53 and 59 of 100 and
      // their multiples have a 64-bit quotient, and a product by 100, just below it.
      {53, 100, 52},
      {59, 100, 58},
      {106, 200, 52},
      {590, 1000, 58},
      {0, 0, 0},
      {5, 0, 0},
      {0, 7, 0},
      {1, 3, 33},
      {2, 3, 66},
      {7, 7, 100},
      {57, 100, 57},
      {99, 100, 99}};
  for (const auto& c : cases) {
    EXPECT_EQ(Percentage(c.current, c.total), c.percent) << c.current << "/" << c.total;
  }
}

TEST(EntryRules, PercentagesOfTwentyTwoEntries) {
  std::vector<int32_t> got;
  for (uint32_t i = 0; i <= 22; ++i) got.push_back(Percentage(i, 22));
  EXPECT_EQ(got, (std::vector<int32_t>{0,  4,  9,  13, 18, 22, 27, 31, 36, 40, 45, 50,
                                       54, 59, 63, 68, 72, 77, 81, 86, 90, 95, 100}));
}

std::string Le16(uint32_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }
std::string Le32(uint32_t v) { return Le16(v) + Le16(v >> 16); }
std::string Block(uint16_t id, const std::string& data) {
  return Le16(id) + Le16(data.size()) + data;
}

struct TimestampCase {
  const char* what;
  std::string field;
  std::optional<int32_t> write, access, creation;
};

TEST(EntryRules, ExtendedTimestampWalk) {
  const std::string ntfs = Block(0x000A, std::string(32, '\x01'));
  const std::string all = "\x07" + Le32(1000) + Le32(2000) + Le32(3000);
  const TimestampCase cases[] = {
      {"empty field", "", {}, {}, {}},
      {"flags 1", Block(0x5455, "\x01" + Le32(1000)), 1000, {}, {}},
      {"flags 7", Block(0x5455, all), 1000, 2000, 3000},
      {"flags 2 only", Block(0x5455, "\x02" + Le32(2000)), {}, 2000, {}},
      {"flags 5", Block(0x5455, "\x05" + Le32(1000) + Le32(3000)), 1000, {}, 3000},
      {"after another block", ntfs + Block(0x5455, all), 1000, 2000, 3000},
      // The block says 5 bytes while its flags announce three times.
      {"short block", Le16(0x5455) + Le16(5) + all, 1000, {}, {}},
      {"field ends inside the block", Block(0x5455, all).substr(0, 4 + 9), 1000, 2000, {}},
      {"time cut short", Block(0x5455, all).substr(0, 4 + 4), {}, {}, {}},
      {"no data", Le16(0x5455) + Le16(0), {}, {}, {}},
      {"header ends the field", Le16(0x5455) + Le16(5), {}, {}, {}},
      {"first block is used", Block(0x5455, "\x00") + Block(0x5455, all), {}, {}, {}},
      {"other block runs past the field",
       Le16(0x000A) + Le16(400) + Block(0x5455, all),
       {},
       {},
       {}},
      {"before 1970 is read as it is", Block(0x5455, "\x01" + Le32(0xFFFFFFFF)), -1, {}, {}},
  };
  for (const TimestampCase& c : cases) {
    const ExtendedTimes t =
        ParseExtendedTimestamp(reinterpret_cast<const uint8_t*>(c.field.data()), c.field.size());
    EXPECT_EQ(t.lastWrite, c.write) << c.what;
    EXPECT_EQ(t.lastAccess, c.access) << c.what;
    EXPECT_EQ(t.creation, c.creation) << c.what;
  }
}

TEST(EntryRules, UnixTimesAsFileTimes) {
  EXPECT_EQ(UnixTimeToFileTime(0), 116444736000000000ull);
  EXPECT_EQ(UnixTimeToFileTime(1448702654), 116444736000000000ull + 1448702654ull * 10000000ull);
  EXPECT_EQ(UnixTimeToFileTime(0x7FFFFFFF), 116444736000000000ull + 0x7FFFFFFFull * 10000000ull);
  EXPECT_EQ(UnixTimeToFileTime(-1), std::nullopt);
}

}  // namespace
}  // namespace extract
