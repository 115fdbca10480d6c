// Windows paths of what ctest and the bench hand a test as Unix paths: under Wine, drive Z: is
// the Unix root.
#pragma once

#include <string>

namespace support {

// "/a/b" -> "Z:\a\b"; a path that is already a Windows one ("C:\x", "rel\x") keeps its drive or
// its lack of one, with its slashes made backslashes.
std::string WindowsPath(const std::string& path);

// The Windows path of `relative` below the source tree (VELMORA_SOURCE_DIR, which ctest gives
// every test) or below the bench's own folder (VELMORA_BENCH_DIR, writable by the test user);
// empty when the variable is not set.
std::string SourcePath(const std::string& relative);
std::string BenchPath(const std::string& relative);

}  // namespace support
