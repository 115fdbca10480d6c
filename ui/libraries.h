// The libraries whose component types the installer window's design lists: the core support
// library (按钮) and the compression support library (ZIP压缩).
#pragma once

#include <cstddef>

#include "runtime/core/program_header.h"

namespace ui {

extern const rt::Library* const kLibraries[];
extern const size_t kLibraryCount;

}  // namespace ui
