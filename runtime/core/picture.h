// The background picture of a window: a JPEG decoded into a DIB section at the size it is shown
// and stretched to the client area. Only the stretched copy is kept, so that a repaint is a plain
// BitBlt; it is made on a worker started with the window, which the first paint waits for.
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/core/scaling.h"
#include "runtime/win32/handles.h"

namespace rt {

// HALFTONE averages and looks right but costs ~50 ms for a large picture under Wine; at 16 bits
// per pixel and below (or an unreadable depth) COLORONCOLOR drops rows and columns instead.
inline int StretchModeFor(int bitsPerPixel) { return bitsPerPixel > 16 ? HALFTONE : COLORONCOLOR; }

class Picture {
 public:
  // The picture in `bytes`, decoded for being stretched onto shownWidth x shownHeight
  // (DecodeEighths), or at its full size when both are 0; empty when the bytes do not decode.
  static Picture Decode(const uint8_t* bytes, uint32_t size, int shownWidth = 0,
                        int shownHeight = 0);

  Picture() = default;
  bool empty() const { return !bitmap_; }
  int width() const { return width_; }
  int height() const { return height_; }
  HBITMAP bitmap() const { return bitmap_.get(); }  // not owned by the caller

 private:
  UniqueBitmap bitmap_;  // 32-bit top-down DIB section
  int width_ = 0;
  int height_ = 0;
};

// The picture stretched onto a client area of one size and colour depth, made by exactly the
// stretch a paint would do. The decoded picture covers the client area and so outweighs the copy:
// it is dropped as soon as the copy is made, and decoded again from the bytes only when the size
// or the depth changes.
class StretchedCopy {
 public:
  StretchedCopy() = default;
  // For the JPEG in `bytes`, which outlive the copy.
  StretchedCopy(const uint8_t* bytes, uint32_t size) : bytes_(bytes), size_(size) {}

  // Makes the copy for a client area of width x height on DCs like `target`, unless it is made
  // for that size and depth already; false when the picture cannot be drawn.
  bool Prepare(HDC target, int width, int height);
  // Makes the copy from `picture`, decoded from the bytes already; false when it cannot be drawn.
  bool Make(HDC target, const Picture& picture, int width, int height);
  // Paints `area` of the client area (0, 0, width, height) on `target` with the whole picture
  // stretched onto it; false when the picture cannot be drawn.
  bool Paint(HDC target, int width, int height, const RECT& area);

 private:
  const uint8_t* bytes_ = nullptr;  // not owned
  uint32_t size_ = 0;
  bool undecodable_ = false;  // the bytes never change: one failed decode is the answer
  UniqueBitmap bitmap_;       // 32-bit DIB section
  int width_ = 0;
  int height_ = 0;
  int depth_ = 0;
};

// Decodes a picture and stretches it onto the client area of a window on a thread of its own, so
// that this work overlaps the window's creation. The worker shares nothing but the read-only
// bytes; its copy is taken only after it has ended.
class PictureWorker {
 public:
  PictureWorker() = default;
  ~PictureWorker() { Finish(); }  // never leaves the worker running
  PictureWorker(const PictureWorker&) = delete;
  PictureWorker& operator=(const PictureWorker&) = delete;

  // Starts the work for `bytes` (which outlive the worker) shown on the client area of a window
  // of the given outer size and style at `dpi`. Without a thread the work is left to Take.
  void Start(const uint8_t* bytes, uint32_t size, int windowWidth, int windowHeight, DWORD style,
             int dpi);
  // Waits for the work (doing it here if no worker ran it) and hands over the copy; later calls
  // hand over an empty one.
  StretchedCopy Take();
  // Waits for a worker still running and drops its results and any work not done.
  void Abandon();

 private:
  static unsigned __stdcall Run(void* self);
  void Work();
  void Finish();

  UniqueHandle thread_;
  const uint8_t* bytes_ = nullptr;  // not owned
  uint32_t size_ = 0;
  int windowWidth_ = 0;
  int windowHeight_ = 0;
  DWORD style_ = 0;
  int dpi_ = kDesignDpi;
  bool pending_ = false;  // started and not yet taken
  StretchedCopy stretched_;
};

}  // namespace rt
