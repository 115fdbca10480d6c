// GBK texts at the Windows boundary. The program and the runtime keep every text and name as
// GBK (code page 936) bytes; the …W functions take UTF-16. The conversion names code page 936
// itself, never the system's, so the same bytes mean the same characters on every Windows.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace rt {

inline constexpr unsigned kGbkCodePage = 936;

// A zero-terminated UTF-16 text.
class WideText {
 public:
  WideText() : units_(1, L'\0') {}
  explicit WideText(std::vector<wchar_t> units) : units_(std::move(units)) {}
  const wchar_t* c_str() const { return units_.data(); }
  std::size_t size() const { return units_.size() - 1; }

 private:
  std::vector<wchar_t> units_;  // ends with L'\0'
};

// A name (of a file, a folder, a path): exactly the characters of its GBK bytes, or nothing when
// any byte sequence is not a GBK character (code page 936 defines it, user-defined areas
// included). A name is never given a stand-in character.
std::optional<WideText> WideName(std::string_view gbk);

// A text to be shown (a title, a caption, a box's text): undefined sequences are shown as the
// code page's stand-in character rather than the text being lost.
WideText WideDisplayText(std::string_view gbk);

// UTF-16 from Windows (a full or final path) as GBK bytes, or nothing when a character has no
// GBK form of its own. No best-fit mapping: it would turn look-alikes of '\', '/' or '.' into
// those very bytes.
std::optional<std::string> GbkName(const wchar_t* text, std::size_t length);

}  // namespace rt
