#include "app/extract/path_rules.h"

namespace extract {

LeadBytes LeadBytes::Gbk() {
  LeadBytes gbk;
  for (int b = 0x81; b <= 0xFE; ++b) gbk.Set(static_cast<unsigned char>(b), true);
  return gbk;
}

std::size_t CharLength(std::string_view text, std::size_t pos, const LeadBytes& lead) {
  const bool pair = lead.IsLead(static_cast<unsigned char>(text[pos])) && pos + 1 < text.size();
  return pair ? 2 : 1;
}

bool EndsWithBackslash(std::string_view path, const LeadBytes& lead) {
  bool last = false;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t n = CharLength(path, i, lead);
    last = n == 1 && path[i] == '\\';
    i += n;
  }
  return last;
}

std::string WithTrailingBackslash(std::string_view path, const LeadBytes& lead) {
  std::string out(path);
  if (!EndsWithBackslash(path, lead)) out += '\\';
  return out;
}

std::vector<std::size_t> FolderPrefixLengths(std::string_view path, const LeadBytes& lead) {
  std::vector<std::size_t> ends;
  for (std::size_t i = 0; i < path.size();) {
    const std::size_t n = CharLength(path, i, lead);
    if (n == 1 && path[i] == '\\') ends.push_back(i + 1);
    i += n;
  }
  return ends;
}

namespace {

// A ".." component anywhere, components split at single-byte backslashes.
bool HasParentComponent(std::string_view name, const LeadBytes& lead) {
  std::size_t start = 0;
  for (std::size_t i = 0; i <= name.size();) {
    const bool end = i == name.size();
    const std::size_t n = end ? 1 : CharLength(name, i, lead);
    if (end || (n == 1 && name[i] == '\\')) {
      if (name.substr(start, i - start) == "..") return true;
      start = i + 1;
    }
    i += n;
  }
  return false;
}

}  // namespace

std::optional<std::string> EntryFullPath(std::string_view folder, std::string_view name,
                                         const LeadBytes& lead, std::size_t installedFolderSize) {
  if (name.size() >= kPathLimit || installedFolderSize + name.size() >= kPathLimit) {
    return std::nullopt;
  }
  std::string converted(name);
  for (char& c : converted) {
    if (c == '/') c = '\\';
  }
  // Every ':' byte refuses the name, whatever character it would belong to: drive letters and
  // alternate data streams both start with one.
  if (!converted.empty() && converted[0] == '\\') return std::nullopt;
  if (converted.find(':') != std::string::npos) return std::nullopt;
  if (HasParentComponent(converted, lead)) return std::nullopt;
  std::string full(folder);
  full += converted;
  return full;
}

bool IsAbsolutePath(std::string_view path) {
  if (!path.empty() && (path[0] == '\\' || path[0] == '/')) return true;
  return path.size() >= 2 && path[1] == ':';
}

bool HasDotDotSeparator(std::string_view path) {
  return path.find("../") != std::string_view::npos || path.find("..\\") != std::string_view::npos;
}

std::string_view FolderPart(std::string_view path, const LeadBytes& lead) {
  const std::vector<std::size_t> ends = FolderPrefixLengths(path, lead);
  return ends.empty() ? std::string_view() : path.substr(0, ends.back());
}

}  // namespace extract
