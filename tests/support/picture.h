// What a window's background picture looks like once painted, worked out apart from the window's
// own code (its decoder settings, its stretch): libjpeg's RGB decode of the whole picture and an
// area-averaging stretch of this file's own, for tests and benchmarks to compare a paint with.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

namespace support {

// The bytes of a JPEG file.
struct Jpeg {
  const uint8_t* bytes = nullptr;
  uint32_t size = 0;
};

// `picture` decoded whole and stretched onto width x height, each pixel the mean of the area of
// the picture that it covers (what HALFTONE, the stretch on a screen of more than 16 bits per
// pixel, approximates); as 32-bit pixels 0x00RRGGBB, rows top-down; empty when it does not decode.
std::vector<uint32_t> StretchedPixels(Jpeg picture, int width, int height);

// The root mean square difference per channel (blue, green, red) between `painted` and
// `expected`, both 0x00RRGGBB in rows of `width`, over the pixels for which `skip(x, y)` does not
// hold; -1 for pictures of different sizes.
struct Difference {
  double rms[3] = {-1, -1, -1};
  double worst = -1;  // of the three
};
Difference Compare(const std::vector<uint32_t>& painted, const std::vector<uint32_t>& expected,
                   int width, const std::function<bool(int, int)>& skip = {});

// How far Wine's HALFTONE strays from that mean onto 798 x 593 (root mean square per channel,
// Wine 8): 3.1 from the picture decoded at 4/8, 2.6 from 3/8, 4.2 from 5/8 and 6.5 from the whole
// picture, as it averages less the more it shrinks; 4.7 from 2/8, which it enlarges. A stretch
// that drops rows and columns (COLORONCOLOR) is 5.0 from the mean, one with the DC's default mode
// 10, red and blue swapped 63, the picture one pixel to the side 11, one percent too large 22.
constexpr double kHalftoneRms = 3.6;

// Places in the artwork whose colour is known from how it was drawn (resources/art/draw_art.py):
// flat stretches of the coral disc and of the slate field, far enough from every edge that any
// stretch keeps their colour.
struct ArtworkPoint {
  const char* name;
  int x, y;  // in the whole picture
  uint8_t r, g, b;
};
constexpr int kArtworkWidth = 2480, kArtworkHeight = 1854;
constexpr ArtworkPoint kArtworkPoints[] = {
    {"coral disc above the monogram", 1240, 657, 0xF2, 0x6A, 0x55},  // CORAL
    {"coral disc left of the monogram", 1000, 700, 0xF2, 0x6A, 0x55},
    // The field's radial gradient reaches FIELD_OUTER 1240 pixels from the centre.
    {"slate field, top left corner", 20, 20, 0x1D, 0x27, 0x3B},
    {"slate field, top right corner", 2460, 20, 0x1D, 0x27, 0x3B},
    {"slate field, bottom left corner", 20, 1834, 0x1D, 0x27, 0x3B},
    // 627 pixels from the centre: FIELD_INNER 627/1240 of the way to FIELD_OUTER.
    {"slate field above the disc", 1240, 300, 0x28, 0x37, 0x52},
};
// How far a decode of the picture, and a stretch of it, may stray from those colours: JPEG's
// quantisation leaves flat areas within 1-2.
constexpr int kArtworkTolerance = 4;

}  // namespace support
