// The version block, read back from the built installer both through the version API and as the
// raw resource, whose layout the API does not show.
#include <windows.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "tests/resources/art/art_test.h"
#include "tests/support/gbk.h"

namespace {

// Written as hexadecimal digits, this and kUnicode form the string table's name, 080404B0, which
// StringValue puts into its path.
constexpr WORD kChinesePrc = 0x0804;
constexpr WORD kUnicode = 0x04B0;
const std::wstring kCompany = L"Velmora Software Studio";

// Returns the block that VerQueryValueW searches, or an empty vector if its size or its content
// cannot be read.
std::vector<uint8_t> VersionInfo() {
  DWORD ignored = 0;
  const std::wstring path = support::Wide(SetupExePath());
  const DWORD size = GetFileVersionInfoSizeW(path.c_str(), &ignored);
  std::vector<uint8_t> data(size);
  if (size == 0 || !GetFileVersionInfoW(path.c_str(), 0, size, data.data())) return {};
  return data;
}

// Looks the key up in the one string table expected. A missing or empty value gives a marker text,
// so the comparison in the test fails with a readable message.
std::wstring StringValue(std::vector<uint8_t>& info, const std::wstring& key) {
  void* value = nullptr;
  UINT length = 0;
  const std::wstring path = L"\\StringFileInfo\\080404B0\\" + key;
  if (!VerQueryValueW(info.data(), path.c_str(), &value, &length) || length == 0)
    return L"<missing>";
  // The value points into info and is copied up to its terminating zero, so the result does not
  // depend on the block.
  return std::wstring(static_cast<const wchar_t*>(value));
}

TEST(ArtVersion, FixedPartAndTranslation) {
  auto info = VersionInfo();
  ASSERT_FALSE(info.empty()) << "error " << GetLastError();
  void* value = nullptr;
  UINT length = 0;
  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\", &value, &length));
  // Checked before the cast, so the fields read below lie inside the value.
  ASSERT_EQ(length, sizeof(VS_FIXEDFILEINFO));
  const auto* fixed = static_cast<const VS_FIXEDFILEINFO*>(value);
  EXPECT_EQ(fixed->dwSignature, 0xFEEF04BDu);
  EXPECT_EQ(fixed->dwStrucVersion, 0u);
  // Each half holds two 16-bit numbers. 0x00010000 is 1.0 and the low half 0 is 0.0, which matches
  // the text 1.0.0.0.
  EXPECT_EQ(fixed->dwFileVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwFileVersionLS, 0u);
  EXPECT_EQ(fixed->dwProductVersionMS, 0x00010000u);
  EXPECT_EQ(fixed->dwProductVersionLS, 0u);
  EXPECT_EQ(fixed->dwFileFlagsMask, 0u);
  EXPECT_EQ(fixed->dwFileFlags, 0u);
  EXPECT_EQ(fixed->dwFileOS, 4u);
  EXPECT_EQ(fixed->dwFileType, 1u);
  EXPECT_EQ(fixed->dwFileSubtype, 0u);
  EXPECT_EQ(fixed->dwFileDateMS, 0u);
  EXPECT_EQ(fixed->dwFileDateLS, 0u);

  ASSERT_TRUE(VerQueryValueW(info.data(), L"\\VarFileInfo\\Translation", &value, &length));
  // Four bytes are exactly one pair of language and code page; a second translation would make it
  // longer.
  ASSERT_EQ(length, 4u);
  const auto* pair = static_cast<const WORD*>(value);
  EXPECT_EQ(pair[0], kChinesePrc);
  EXPECT_EQ(pair[1], kUnicode);
}

TEST(ArtVersion, Strings) {
  auto info = VersionInfo();
  ASSERT_FALSE(info.empty());
  EXPECT_EQ(StringValue(info, L"FileVersion"), L"1.0.0.0");
  EXPECT_EQ(StringValue(info, L"ProductVersion"), L"1.0.0.0");
  EXPECT_EQ(StringValue(info, L"ProductName"), L"Velmora安装程序");
  EXPECT_EQ(StringValue(info, L"CompanyName"), kCompany);

  const std::wstring description = StringValue(info, L"FileDescription");
  EXPECT_EQ(description.rfind(L"Velmora\r\n", 0), 0u)
      << "the name, a line break, then the paragraph";
  EXPECT_GT(description.size(), 60u);
  // The prefix is 7 letters and a line break of 2 characters, so the search starts at 9, just
  // after the break that is allowed.
  EXPECT_EQ(description.find(L"\r\n", 9), std::wstring::npos) << "one paragraph";
  for (const wchar_t* said : {L"32", L"x86", L"Windows 7 SP1", L"Windows 11", kCompany.c_str()}) {
    EXPECT_NE(description.find(said), std::wstring::npos)
        << "the paragraph names " << std::string(said, said + wcslen(said));
  }
  // All three entries carry the same text, so a change to the paragraph has to be made in each of
  // them.
  EXPECT_EQ(StringValue(info, L"LegalCopyright"), description);
  EXPECT_EQ(StringValue(info, L"Comments"), description);
}

// One node of the version resource: WORD length, WORD value length, WORD type, key, value,
// children.
struct Node {
  std::wstring key;
  WORD valueLength = 0;
  WORD type = 0;
  // Counted from the start of the whole resource, not of the node, so it indexes the data
  // directly.
  size_t valueOffset = 0;
  std::vector<Node> children;
};

// Rounds up to a multiple of 4: 5 becomes 8, and 8 stays 8.
size_t Align4(size_t n) { return (n + 3) & ~size_t{3}; }

// Parses the node at offset; every child must start on a 32-bit boundary and end inside its parent.
bool ParseNode(const std::vector<uint8_t>& data, size_t offset, size_t limit, Node& node) {
  // The three WORDs of the header take six bytes and must lie within the limit before they are
  // read.
  if (offset % 4 != 0 || offset + 6 > limit) return false;
  WORD length = 0;
  std::memcpy(&length, &data[offset], 2);
  std::memcpy(&node.valueLength, &data[offset + 2], 2);
  std::memcpy(&node.type, &data[offset + 4], 2);
  // The length covers the node with its key, value and children, so it also limits the children.
  const size_t end = offset + length;
  if (end > limit) return false;
  size_t pos = offset + 6;
  for (;; pos += 2) {
    if (pos + 2 > end) return false;
    wchar_t c = data[pos] | data[pos + 1] << 8;
    if (c == 0) break;
    node.key += c;
  }
  // The value starts on the next 32-bit boundary after the key's zero. In the root, 6 header
  // bytes, 15 letters and the zero end at 38, so the value is at 40.
  node.valueOffset = Align4(pos + 2);
  pos = node.valueOffset + node.valueLength * (node.type == 1 ? 2 : 1);  // text values count words
  if (pos > end) return false;
  // Skips the padding before each child. A child too short for its header and key is rejected by
  // ParseNode, so every pass moves forward and the loop ends.
  for (pos = Align4(pos); pos < end; pos = Align4(pos)) {
    Node child;
    if (!ParseNode(data, pos, end, child)) return false;
    // The child's length is not kept in Node, so it is read again to find the next sibling.
    WORD childLength = 0;
    std::memcpy(&childLength, &data[pos], 2);
    pos += childLength;
    node.children.push_back(std::move(child));
  }
  return true;
}

std::vector<std::wstring> Keys(const Node& node) {
  std::vector<std::wstring> keys;
  for (const Node& child : node.children) keys.push_back(child.key);
  return keys;
}

TEST(ArtVersion, RawBlockIsOneChinesePrcResourceWithKeysInOrder) {
  const rt::UniqueModule module = LoadSetupAsData();
  ASSERT_TRUE(module);
  EXPECT_EQ(ResourceNames(module.get(), RT_VERSION), std::vector<std::string>{"#1"});
  EXPECT_EQ(ResourceLanguages(module.get(), RT_VERSION, MAKEINTRESOURCEA(1)),
            std::vector<WORD>{kChinesePrc});
  const auto data = ResourceBytes(module.get(), RT_VERSION, MAKEINTRESOURCEA(1), kChinesePrc);
  ASSERT_FALSE(data.empty());

  Node root;
  // Must hold before the tree is used; after a failure the nodes are only partly filled.
  ASSERT_TRUE(ParseNode(data, 0, data.size(), root)) << "nodes misaligned or overrunning";
  EXPECT_EQ(root.key, L"VS_VERSION_INFO");
  EXPECT_EQ(root.type, 0);
  EXPECT_EQ(root.valueLength, sizeof(VS_FIXEDFILEINFO));
  // An assertion, because both children are indexed below.
  ASSERT_EQ(Keys(root), (std::vector<std::wstring>{L"StringFileInfo", L"VarFileInfo"}));
  const Node& strings = root.children[0];
  ASSERT_EQ(Keys(strings), std::vector<std::wstring>{L"080404B0"});
  EXPECT_EQ(Keys(strings.children[0]),
            (std::vector<std::wstring>{L"FileVersion", L"FileDescription", L"ProductName",
                                       L"ProductVersion", L"CompanyName", L"LegalCopyright",
                                       L"Comments"}));
  for (const Node& s : strings.children[0].children) {
    SCOPED_TRACE(std::string(s.key.begin(), s.key.end()));
    EXPECT_EQ(s.type, 1) << "text";
    // Leaves room for at least one character and the zero, and keeps the index of the last word
    // from going below the value.
    ASSERT_GT(s.valueLength, 1);
    WORD last = 0;
    std::memcpy(&last, &data[s.valueOffset + (s.valueLength - 1) * 2], 2);
    EXPECT_EQ(last, 0) << "the value length counts the terminating zero";
  }
  const Node& vars = root.children[1];
  ASSERT_EQ(Keys(vars), std::vector<std::wstring>{L"Translation"});
  // Type 0 is binary, so the length counts bytes: one pair of WORDs.
  EXPECT_EQ(vars.children[0].type, 0);
  EXPECT_EQ(vars.children[0].valueLength, 4);
}

}  // namespace
