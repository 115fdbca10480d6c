// libFuzzer target for the extraction's pure rules, built on the host with Clang: every name
// and extra field an archive can hold goes through them, so they must never read out of bounds
// and must keep their promises for any bytes. The rules are linked from a build of their own
// with the same sanitizers and coverage as this file (tests/fuzz/CMakeLists.txt), so a read past
// an input inside them stops the run, and their branches guide the fuzzer.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "app/extract/containment.h"
#include "app/extract/entry_rules.h"
#include "app/extract/path_rules.h"

namespace {

void Require(bool holds) {
  if (!holds) __builtin_trap();
}

// The components of `path` under the GBK character walk, as the rules split it.
bool HasDotDotComponent(std::string_view path, const extract::LeadBytes& lead) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= path.size();) {
    if (i == path.size() || path[i] == '\\') {
      if (path.substr(start, i - start) == "..") return true;
      start = ++i;
      continue;
    }
    i += extract::CharLength(path, i, lead);
  }
  return false;
}

bool EndsInLoneLeadByte(std::string_view path, const extract::LeadBytes& lead) {
  std::size_t i = 0;
  while (i < path.size()) {
    const std::size_t n = extract::CharLength(path, i, lead);
    if (i + n == path.size()) return n == 1 && lead.IsLead(static_cast<unsigned char>(path[i]));
    i += n;
  }
  return false;
}

void CheckFullPath(std::string_view name, const extract::LeadBytes& lead) {
  static constexpr std::string_view kFolder = "C:\\dest\\";
  const auto full = extract::EntryFullPath(kFolder, name, lead, kFolder.size());
  if (!full) return;
  Require(full->size() < extract::kPathLimit);
  Require(full->compare(0, kFolder.size(), kFolder) == 0);
  const std::string_view rest = std::string_view(*full).substr(kFolder.size());
  Require(rest.empty() || rest[0] != '\\');
  Require(rest.find(':') == std::string_view::npos);
  Require(rest.find('/') == std::string_view::npos);
  Require(!HasDotDotComponent(rest, lead));
}

void CheckPrefixes(std::string_view path, const extract::LeadBytes& lead) {
  std::size_t last = 0;
  for (std::size_t length : extract::FolderPrefixLengths(path, lead)) {
    Require(length > last && length <= path.size() + 1);
    last = length;
  }
  // A path cut inside a double-byte character (a lone lead byte at its end) is no GBK text:
  // the appended backslash becomes that character's second byte. Destinations come from the
  // program, not from archives, so only whole texts are held to the rule.
  const std::string with = extract::WithTrailingBackslash(path, lead);
  Require(EndsInLoneLeadByte(path, lead) || extract::EndsWithBackslash(with, lead));
  Require(extract::FolderPart(path, lead).size() <= path.size());
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  static const extract::LeadBytes lead = extract::LeadBytes::Gbk();
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  CheckFullPath(text, lead);
  CheckPrefixes(text, lead);
  // libFuzzer hands over a copy of exactly `size` bytes: a read past the field is caught.
  extract::ParseExtendedTimestamp(data, size);
  extract::PassesSignatureTest(data, size);

  // Two paths from one input: containment must answer for any pair without reading past them.
  const std::size_t cut = size / 2;
  const std::string folder = extract::WithTrailingBackslash(text.substr(0, cut), lead);
  const std::string_view path = text.substr(cut);
  extract::LiesWithin(folder, path, extract::Target::kFile, lead);
  extract::LiesWithin(folder, path, extract::Target::kFolder, lead);
  extract::SamePlace(folder, path, lead);
  extract::WithoutVerbatimPrefix(path);

  if (size >= 8) {
    const uint32_t total = uint32_t(data[0]) | uint32_t(data[1]) << 8 | uint32_t(data[2]) << 16;
    const uint32_t current =
        total == 0 ? 0 : (uint32_t(data[4]) | uint32_t(data[5]) << 8) % (total + 1);
    const int32_t percent = extract::Percentage(current, total);
    Require(percent >= 0 && percent <= 100);
  }
  return 0;
}
