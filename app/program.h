// What the program hands the runtime: the installer window's design, the libraries of the
// component types it lists (the core support library's 按钮, the compression support library's
// ZIP压缩 with the extraction as its operation) and the routine table its bindings name.
#pragma once

#include <cstddef>

#include "runtime/core/program_header.h"

namespace app {

extern const rt::Library* const kLibraries[];
extern const size_t kLibraryCount;

extern const rt::ProgramHeader kProgram;

}  // namespace app
