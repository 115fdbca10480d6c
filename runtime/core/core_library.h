// The core support library's component types that a design can list (the window itself is
// built by the window machinery, not by a factory).
#pragma once

#include "runtime/core/program_header.h"

namespace rt {

const Library& CoreLibrary();

}  // namespace rt
