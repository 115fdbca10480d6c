#include "runtime/core/picture.h"

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE

#include <jpeglib.h>

namespace rt {
namespace {

// libjpeg reports a fatal error by calling error_exit, which must not return: it jumps back to
// the setjmp of the phase that was running. The phases below hold nothing with a destructor
// between their setjmp and the libjpeg calls, so the jump skips no cleanup.
struct ErrorManager {
  jpeg_error_mgr pub;
  std::jmp_buf jump;
};

void ErrorExit(j_common_ptr info) {
  std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1);
}

void NoMessage(j_common_ptr) {}  // a GUI program has nowhere to print warnings

// Owns one jpeg_decompress_struct; not movable, as libjpeg keeps a pointer to the error manager.
class Decompressor {
 public:
  Decompressor() {
    info.err = jpeg_std_error(&error.pub);
    error.pub.error_exit = ErrorExit;
    error.pub.output_message = NoMessage;
  }
  ~Decompressor() { jpeg_destroy_decompress(&info); }  // safe after any error, and if never created
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  jpeg_decompress_struct info{};
  ErrorManager error{};
};

bool Start(Decompressor& d, const uint8_t* bytes, uint32_t size) {
  if (setjmp(d.error.jump)) return false;
  jpeg_create_decompress(&d.info);
  jpeg_mem_src(&d.info, bytes, size);
  jpeg_read_header(&d.info, TRUE);
  d.info.out_color_space = JCS_EXT_BGR;  // the byte order of a 24-bit DIB
  jpeg_start_decompress(&d.info);
  return true;
}

bool ReadRows(Decompressor& d, uint8_t* bits, size_t stride) {
  if (setjmp(d.error.jump)) return false;
  while (d.info.output_scanline < d.info.output_height) {
    JSAMPROW row = bits + size_t(d.info.output_scanline) * stride;
    jpeg_read_scanlines(&d.info, &row, 1);
  }
  jpeg_finish_decompress(&d.info);
  return true;
}

}  // namespace

Picture Picture::Decode(const uint8_t* bytes, uint32_t size) {
  Picture picture;
  if (!bytes || size == 0) return picture;
  Decompressor d;
  if (!Start(d, bytes, size)) return picture;
  if (d.info.output_components != 3) return picture;

  const uint64_t width = d.info.output_width, height = d.info.output_height;
  const uint64_t stride = (width * 3 + 3) & ~uint64_t{3};
  if (stride * height > 0x7FFFFFFF) return picture;  // beyond what a DIB section can hold

  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = static_cast<LONG>(width);
  bi.bmiHeader.biHeight = -static_cast<LONG>(height);  // top-down, as libjpeg writes rows
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 24;
  bi.bmiHeader.biCompression = BI_RGB;
  void* bits = nullptr;
  UniqueBitmap bitmap(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  if (!bitmap || !bits) return picture;
  if (!ReadRows(d, static_cast<uint8_t*>(bits), static_cast<size_t>(stride))) return picture;

  picture.bitmap_ = std::move(bitmap);
  picture.width_ = static_cast<int>(width);
  picture.height_ = static_cast<int>(height);
  return picture;
}

bool StretchedCopy::Make(HDC target, const Picture& picture, int width, int height, int depth) {
  bitmap_.reset();
  UniqueBitmap bitmap(CreateCompatibleBitmap(target, width, height));
  UniqueMemoryDc to(CreateCompatibleDC(target));
  UniqueMemoryDc from(CreateCompatibleDC(target));
  if (!bitmap || !to || !from) return false;
  {
    ScopedSelect toBitmap(to.get(), bitmap.get());
    ScopedSelect fromPicture(from.get(), picture.bitmap());
    if (!toBitmap.ok() || !fromPicture.ok()) return false;
    const int mode = StretchModeFor(depth);
    SetStretchBltMode(to.get(), mode);
    if (mode == HALFTONE) SetBrushOrgEx(to.get(), 0, 0, nullptr);  // required after HALFTONE
    if (!StretchBlt(to.get(), 0, 0, width, height, from.get(), 0, 0, picture.width(),
                    picture.height(), SRCCOPY)) {
      return false;
    }
  }
  bitmap_ = std::move(bitmap);
  width_ = width;
  height_ = height;
  depth_ = depth;
  return true;
}

bool StretchedCopy::Paint(HDC target, const Picture& picture, int width, int height,
                          const RECT& area) {
  if (picture.empty() || width <= 0 || height <= 0) return false;
  const int depth = GetDeviceCaps(target, BITSPIXEL) * GetDeviceCaps(target, PLANES);
  if (!bitmap_ || width != width_ || height != height_ || depth != depth_) {
    if (!Make(target, picture, width, height, depth)) return false;
  }
  UniqueMemoryDc from(CreateCompatibleDC(target));
  if (!from) return false;
  ScopedSelect select(from.get(), bitmap_.get());
  if (!select.ok()) return false;
  return BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top,
                from.get(), area.left, area.top, SRCCOPY) != FALSE;
}

}  // namespace rt
