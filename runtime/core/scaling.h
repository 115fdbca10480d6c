// A design's pixel sizes at another display scale, and the scale a picture is decoded at for the
// size it is shown. Pure: no Windows calls.
#pragma once

#include <cstdint>

namespace rt {

// Designs give their sizes in pixels of a display at 96 dots per inch, Windows' 100 %.
inline constexpr int kDesignDpi = 96;

// `value` at `dpi` as MulDiv(value, dpi, 96) works it out: exact product, rounded to the nearest
// integer with halves away from zero, so that a size matches what Windows' own scaling gives.
inline constexpr int ScaleForDpi(int value, int dpi) {
  const int64_t product = int64_t(value) * dpi;
  const int64_t half = kDesignDpi / 2;
  return static_cast<int>(product >= 0 ? (product + half) / kDesignDpi
                                       : -((-product + half) / kDesignDpi));
}

// The eighths of its size at which the installer's JPEG decoder can decode a picture: its build
// (cmake/jpeg-decoder.patch) leaves out the IDCTs of 7/8 and of its 4:2:0 chroma (3 KB of code).
// 8/8 stands in for it, at 192 DPI only, where the full decode costs memory (a 2480 x 1854
// picture: 18.4 MB against 14.1 MB at 7/8) and is shrunk as much as 4/8 at 96 DPI. 5/8 stays: at
// 120 and 144 DPI, 6/8 in its place shrank too far for HALFTONE to keep the picture's edges.
inline constexpr bool DecoderHasEighths(int m) { return m != 7; }

// libjpeg decodes at M/8 of the full size. For a picture stretched onto width x height: the
// smallest M whose picture still covers the area, and one eighth more, as at the smallest the
// stretch has too little left to average (a 2480 x 1854 picture onto 798 x 593, against its full
// decode stretched the same way: 0.82-0.92 mean difference per channel at 3/8, 0.42-0.46 at
// 4/8); then the next eighth the decoder has. 8 for no area.
inline constexpr int DecodeEighths(int pictureWidth, int pictureHeight, int width, int height) {
  if (width <= 0 || height <= 0) return 8;
  for (int m = 1; m < 8; ++m) {
    // libjpeg rounds the scaled size up.
    const int w = (pictureWidth * m + 7) / 8, h = (pictureHeight * m + 7) / 8;
    if (w >= width && h >= height) {
      int eighths = m + 1;
      while (!DecoderHasEighths(eighths)) ++eighths;
      return eighths;
    }
  }
  return 8;
}

}  // namespace rt
