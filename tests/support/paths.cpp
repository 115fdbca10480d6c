#include "tests/support/paths.h"

#include <algorithm>
#include <cstdlib>

namespace support {

namespace {

std::string Below(const char* variable, const std::string& relative) {
  const char* root = std::getenv(variable);
  if (root == nullptr || *root == '\0') return std::string();
  return WindowsPath(std::string(root) + "/" + relative);
}

}  // namespace

std::string WindowsPath(const std::string& path) {
  std::string out = path;
  std::replace(out.begin(), out.end(), '/', '\\');
  return !path.empty() && path[0] == '/' ? "Z:" + out : out;
}

std::string SourcePath(const std::string& relative) {
  return Below("VELMORA_SOURCE_DIR", relative);
}

std::string BenchPath(const std::string& relative) { return Below("VELMORA_BENCH_DIR", relative); }

}  // namespace support
