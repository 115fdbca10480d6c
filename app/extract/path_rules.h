// Path formation for archive entries: the double-byte character walk, the trailing backslash,
// the name checks that keep every entry inside the destination folder, and the folder levels of
// a path. Pure byte logic: the code page's lead bytes come in as a table.
#pragma once

#include <array>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace extract {

// Paths of the file functions hold fewer bytes than this, terminator included.
inline constexpr std::size_t kPathLimit = 260;

// The bytes that start a double-byte character; such a byte and the one after it are one
// character, so a second byte of 0x5C is never a path separator.
class LeadBytes {
 public:
  // GBK (code page 936): 0x81 to 0xFE.
  static LeadBytes Gbk();
  void Set(unsigned char byte, bool lead) { lead_[byte] = lead; }
  bool IsLead(unsigned char byte) const { return lead_[byte]; }
  bool operator==(const LeadBytes& other) const { return lead_ == other.lead_; }

 private:
  std::array<bool, 256> lead_{};
};

// Bytes of the character that starts at `pos` (1, or 2 for a lead byte with a byte after it).
std::size_t CharLength(std::string_view text, std::size_t pos, const LeadBytes& lead);

// Whether the last character of `path` is a single-byte backslash.
bool EndsWithBackslash(std::string_view path, const LeadBytes& lead);

// `path`, with a backslash appended unless its last character is one.
std::string WithTrailingBackslash(std::string_view path, const LeadBytes& lead);

// Byte lengths of the prefixes of `path` that end at a single-byte backslash, shortest first:
// "C:\a\b\" gives 3, 5, 7 (C:\, C:\a\, C:\a\b\).
std::vector<std::size_t> FolderPrefixLengths(std::string_view path, const LeadBytes& lead);

// The full path of an entry: `folder` (already ending with a backslash) followed by the entry's
// name with every '/' byte turned into '\'. Nothing when the name would lead out of the folder
// (it begins with '\', holds a ':' byte, or has a ".." component) or when the name, or its path
// where the tree finally stands (a folder of `installedFolderSize` bytes with its backslash,
// then the name), does not fit the path limit. The length of `folder` does not count: a tree
// unpacked aside is made relative to folders held open and then moved into place whole.
std::optional<std::string> EntryFullPath(std::string_view folder, std::string_view name,
                                         const LeadBytes& lead, std::size_t installedFolderSize);

// Begins with '\' or '/', or has ':' as its second byte.
bool IsAbsolutePath(std::string_view path);

// Holds "../" or "..\" anywhere.
bool HasDotDotSeparator(std::string_view path);

// The folder part of `path`: everything up to and including its last single-byte backslash
// (empty when it has none).
std::string_view FolderPart(std::string_view path, const LeadBytes& lead);

}  // namespace extract
