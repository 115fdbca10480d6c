// What a window's background picture looks like once painted, worked out apart from the window's
// own copy, for tests and benchmarks to compare the screen or a window's paint with.
#pragma once

#include <cstdint>
#include <vector>

#include "runtime/core/picture.h"

namespace support {

// `picture` stretched onto width x height as a paint does it (the stretch mode the screen's depth
// picks), as 32-bit pixels 0x00RRGGBB, rows top-down; empty when it cannot be drawn.
std::vector<uint32_t> StretchedPixels(const rt::Picture& picture, int width, int height);

}  // namespace support
