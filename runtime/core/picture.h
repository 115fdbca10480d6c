// The background picture of a window: a JPEG decoded once into a DIB section, and its copy
// stretched to the client area, kept so that a repaint is a plain BitBlt.
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/win32/handles.h"

namespace rt {

// HALFTONE averages and looks right but costs ~50 ms for a large picture under Wine; at 16 bits
// per pixel and below (or an unreadable depth) COLORONCOLOR drops rows and columns instead.
inline int StretchModeFor(int bitsPerPixel) { return bitsPerPixel > 16 ? HALFTONE : COLORONCOLOR; }

class Picture {
 public:
  // The picture in `bytes`, or an empty one when they do not decode.
  static Picture Decode(const uint8_t* bytes, uint32_t size);

  Picture() = default;
  bool empty() const { return !bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }
  HBITMAP bitmap() const { return bitmap_.get(); }  // not owned by the caller

 private:
  UniqueBitmap bitmap_;  // 24-bit top-down DIB section
  int width_ = 0;
  int height_ = 0;
};

// The picture stretched onto a client area of one size and colour depth, made by exactly the
// stretch a paint would do, and made again only when the size or the depth changes.
class StretchedCopy {
 public:
  // Paints `area` of the client area (0, 0, width, height) on `target` with the whole picture
  // stretched onto it; false when the picture cannot be drawn.
  bool Paint(HDC target, const Picture& picture, int width, int height, const RECT& area);

 private:
  bool Make(HDC target, const Picture& picture, int width, int height, int depth);

  UniqueBitmap bitmap_;  // compatible with the window's DC
  int width_ = 0;
  int height_ = 0;
  int depth_ = 0;
};

}  // namespace rt
