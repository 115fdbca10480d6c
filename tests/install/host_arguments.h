// What the install tests are given on their command line (Unix paths): install_host, the
// payload's folder (the product as packed), the payload archive.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "tests/driver/driver.h"
#include "tests/support/paths.h"

namespace host_arguments {

inline std::string Argument(std::size_t i) {
  const std::vector<std::string> args = driver::ProgramArguments();
  return i < args.size() ? support::WindowsPath(args[i]) : std::string();
}
inline std::string HostPath() { return Argument(0); }
inline std::string PayloadFolder() { return Argument(1) + "\\"; }
inline std::string PayloadArchive() { return Argument(2); }

}  // namespace host_arguments
