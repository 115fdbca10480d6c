#pragma once

#include <cstdint>

// The installer window's background picture: a baseline JPEG of 2480 x 1854, read-only in the
// image for the whole run.
namespace res {
extern const unsigned char kBackgroundJpeg[];
extern const uint32_t kBackgroundJpegSize;
}  // namespace res
