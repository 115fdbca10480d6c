#include "app/extract/containment.h"

namespace extract {
namespace {

char FoldAscii(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Compares `a` with the start of `b` character by character; the length of `b` matched, or
// npos when a character differs.
std::size_t MatchPrefix(std::string_view a, std::string_view b, const LeadBytes& lead) {
  std::size_t i = 0;
  while (i < a.size()) {
    if (i >= b.size()) return std::string_view::npos;
    const std::size_t n = CharLength(a, i, lead);
    if (CharLength(b, i, lead) != n) return std::string_view::npos;
    if (n == 1 ? FoldAscii(a[i]) != FoldAscii(b[i]) : a.substr(i, n) != b.substr(i, n)) {
      return std::string_view::npos;
    }
    i += n;
  }
  return i;
}

std::string_view WithoutTrailingBackslash(std::string_view path, const LeadBytes& lead) {
  return EndsWithBackslash(path, lead) ? path.substr(0, path.size() - 1) : path;
}

// Where the component that starts at `pos` ends: at the next single-byte backslash, or the end.
std::size_t ComponentEnd(std::string_view path, std::size_t pos, const LeadBytes& lead) {
  while (pos < path.size()) {
    const std::size_t n = CharLength(path, pos, lead);
    if (n == 1 && path[pos] == '\\') return pos;
    pos += n;
  }
  return pos;
}

// Trailing single-byte dots and spaces of a component; a dot or space cannot be the second byte
// of a double-byte character, so the last byte decides.
std::string_view WithoutTrailingDotsAndSpaces(std::string_view component) {
  while (!component.empty() && (component.back() == '.' || component.back() == ' ')) {
    component.remove_suffix(1);
  }
  return component;
}

// Empty, ".", "..", or a name that Windows' trimming of trailing dots and spaces would make one
// of them when the path is given to a file function ("..." becomes "..").
bool OnlyDotsAndSpaces(std::string_view component) {
  return WithoutTrailingDotsAndSpaces(component).empty();
}

}  // namespace

bool LiesWithin(std::string_view folder, std::string_view path, Target target,
                const LeadBytes& lead) {
  if (!EndsWithBackslash(folder, lead)) return false;
  const std::size_t matched = MatchPrefix(folder, path, lead);
  if (matched == std::string_view::npos) return false;
  std::string_view rest = path.substr(matched);
  if (rest.empty()) return target == Target::kFolder;
  if (EndsWithBackslash(rest, lead)) {
    if (target == Target::kFile) return false;
    rest.remove_suffix(1);
  }
  std::size_t start = 0;
  for (std::size_t i = 0; i <= rest.size();) {
    const bool end = i == rest.size();
    const std::size_t n = end ? 1 : CharLength(rest, i, lead);
    if (end || (n == 1 && rest[i] == '\\')) {
      if (OnlyDotsAndSpaces(rest.substr(start, i - start))) return false;
      start = i + 1;
    }
    i += n;
  }
  return true;
}

bool SamePlace(std::string_view a, std::string_view b, const LeadBytes& lead) {
  a = WithoutTrailingBackslash(a, lead);
  b = WithoutTrailingBackslash(b, lead);
  std::size_t i = 0, j = 0;
  for (;;) {
    const std::size_t endA = ComponentEnd(a, i, lead);
    const std::size_t endB = ComponentEnd(b, j, lead);
    const std::string_view ca = WithoutTrailingDotsAndSpaces(a.substr(i, endA - i));
    const std::string_view cb = WithoutTrailingDotsAndSpaces(b.substr(j, endB - j));
    if (ca.size() != cb.size() || MatchPrefix(ca, cb, lead) != cb.size()) return false;
    if (endA == a.size() || endB == b.size()) return endA == a.size() && endB == b.size();
    i = endA + 1;
    j = endB + 1;
  }
}

std::string WithoutVerbatimPrefix(std::string_view path) {
  constexpr std::string_view kVerbatim = "\\\\?\\";
  constexpr std::string_view kVerbatimUnc = "\\\\?\\UNC\\";
  if (path.substr(0, kVerbatimUnc.size()) == kVerbatimUnc) {
    return "\\\\" + std::string(path.substr(kVerbatimUnc.size()));
  }
  if (path.substr(0, kVerbatim.size()) == kVerbatim)
    return std::string(path.substr(kVerbatim.size()));
  return std::string(path);
}

}  // namespace extract
