#include "runtime/core/picture.h"

#include <process.h>

#include <csetjmp>
#include <cstdio>  // jpeglib.h needs FILE
#include <utility>

#include <jpeglib.h>

#include "runtime/core/display_scale.h"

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

// A GUI program has nowhere to print warnings or traces. libjpeg's standard error manager is not
// used: its message table and formatting would be linked for messages never shown.
void NoMessage(j_common_ptr) {}
void NoEmit(j_common_ptr, int) {}
void NoFormat(j_common_ptr, char* buffer) { buffer[0] = '\0'; }
void Reset(j_common_ptr info) {
  info->err->num_warnings = 0;
  info->err->msg_code = 0;
}

// Owns one jpeg_decompress_struct; not movable, as libjpeg keeps a pointer to the error manager.
class Decompressor {
 public:
  Decompressor() {
    error.pub.error_exit = ErrorExit;
    error.pub.emit_message = NoEmit;
    error.pub.output_message = NoMessage;
    error.pub.format_message = NoFormat;
    error.pub.reset_error_mgr = Reset;
    info.err = &error.pub;
  }
  ~Decompressor() { jpeg_destroy_decompress(&info); }  // safe after any error, and if never created
  Decompressor(const Decompressor&) = delete;
  Decompressor& operator=(const Decompressor&) = delete;

  jpeg_decompress_struct info{};
  ErrorManager error{};
};

bool Start(Decompressor& d, const uint8_t* bytes, uint32_t size, int width, int height) {
  if (setjmp(d.error.jump)) return false;
  jpeg_create_decompress(&d.info);
  jpeg_mem_src(&d.info, bytes, size);
  jpeg_read_header(&d.info, TRUE);
  d.info.out_color_space = JCS_EXT_BGRX;  // the byte order of a 32-bit DIB
  d.info.scale_num = static_cast<unsigned>(DecodeEighths(
      static_cast<int>(d.info.image_width), static_cast<int>(d.info.image_height), width, height));
  d.info.scale_denom = 8;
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

constexpr unsigned kWorkerStackBytes = 256 * 1024;

// A DIB section, top-down as libjpeg writes rows.
UniqueBitmap TopDownDib(int width, int height, WORD bitsPerPixel, void** bits) {
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof(bi.bmiHeader);
  bi.bmiHeader.biWidth = width;
  bi.bmiHeader.biHeight = -height;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = bitsPerPixel;
  bi.bmiHeader.biCompression = BI_RGB;
  return UniqueBitmap(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, bits, nullptr, 0));
}

}  // namespace

Picture Picture::Decode(const uint8_t* bytes, uint32_t size, int shownWidth, int shownHeight) {
  Picture picture;
  if (!bytes || size == 0) return picture;
  Decompressor d;
  if (!Start(d, bytes, size, shownWidth, shownHeight)) return picture;
  if (d.info.output_components != 4) return picture;

  const uint64_t width = d.info.output_width, height = d.info.output_height;
  const uint64_t stride = width * 4;
  if (stride * height > 0x7FFFFFFF) return picture;  // beyond what a DIB section can hold

  // 32 bits, as the stretched copy: Wine's HALFTONE converts a 24-bit source in a buffer of its
  // own, so the picture's extra quarter still leaves the stretch's peak 1.5 MiB lower (12.9
  // against 14.4 MiB for 1240 x 927 onto 798 x 593), and the stretch a fifth quicker.
  void* bits = nullptr;
  UniqueBitmap bitmap = TopDownDib(static_cast<int>(width), static_cast<int>(height), 32, &bits);
  if (!bitmap || !bits) return picture;
  if (!ReadRows(d, static_cast<uint8_t*>(bits), static_cast<size_t>(stride))) return picture;

  picture.bitmap_ = std::move(bitmap);
  picture.width_ = static_cast<int>(width);
  picture.height_ = static_cast<int>(height);
  return picture;
}

bool StretchedCopy::Make(HDC target, const Picture& picture, int width, int height) {
  bitmap_.reset();
  if (picture.empty()) {
    undecodable_ = true;  // the bytes never change: the next paint fills with the face colour
    return false;
  }
  if (width <= 0 || height <= 0) return false;
  const int depth = GetDeviceCaps(target, BITSPIXEL) * GetDeviceCaps(target, PLANES);
  // 32 bits, as the display's pixels: HALFTONE onto a 24-bit DIB takes Wine four times as long
  // (96 against 22 ms for 1240 x 927 onto 798 x 593), and a repaint copies without converting.
  void* bits = nullptr;
  UniqueBitmap bitmap = TopDownDib(width, height, 32, &bits);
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

bool StretchedCopy::Prepare(HDC target, int width, int height) {
  if (undecodable_ || width <= 0 || height <= 0) return false;
  const int depth = GetDeviceCaps(target, BITSPIXEL) * GetDeviceCaps(target, PLANES);
  if (bitmap_ && width == width_ && height == height_ && depth == depth_) return true;
  return Make(target, Picture::Decode(bytes_, size_, width, height), width, height);
}

bool StretchedCopy::Paint(HDC target, int width, int height, const RECT& area) {
  if (!Prepare(target, width, height)) return false;
  UniqueMemoryDc from(CreateCompatibleDC(target));
  if (!from) return false;
  ScopedSelect select(from.get(), bitmap_.get());
  if (!select.ok()) return false;
  return BitBlt(target, area.left, area.top, area.right - area.left, area.bottom - area.top,
                from.get(), area.left, area.top, SRCCOPY) != FALSE;
}

void PictureWorker::Start(const uint8_t* bytes, uint32_t size, int windowWidth, int windowHeight,
                          DWORD style, int dpi) {
  Finish();
  stretched_ = StretchedCopy(bytes, size);
  bytes_ = bytes;
  size_ = size;
  windowWidth_ = windowWidth;
  windowHeight_ = windowHeight;
  style_ = style;
  dpi_ = dpi;
  pending_ = true;
  // _beginthreadex, not CreateThread: the worker calls the C runtime (libjpeg's malloc). Its
  // stack is small, as libjpeg works on the heap; the program's default would reserve 2 MiB.
  thread_.reset(reinterpret_cast<HANDLE>(_beginthreadex(
      nullptr, kWorkerStackBytes, Run, this, STACK_SIZE_PARAM_IS_A_RESERVATION, nullptr)));
}

unsigned __stdcall PictureWorker::Run(void* self) {
  static_cast<PictureWorker*>(self)->Work();
  return 0;
}

void PictureWorker::Work() {
  // Decoded for the window's outer size, which holds its client area: the frame's size comes
  // from metrics that wait for the display driver to start (36 ms under Wine), the decode not.
  const Picture picture = Picture::Decode(bytes_, size_, windowWidth_, windowHeight_);
  const RECT frame = FrameForDpi(style_, dpi_);
  // The screen's DC has the depth of the window's, which picks the stretch mode.
  const UniqueScreenDc screen(GetDC(nullptr));
  if (screen.get()) {
    stretched_.Make(screen.get(), picture, windowWidth_ - (frame.right - frame.left),
                    windowHeight_ - (frame.bottom - frame.top));
  }
}

void PictureWorker::Finish() {
  if (!thread_) return;
  WaitForSingleObject(thread_.get(), INFINITE);
  thread_.reset();
}

StretchedCopy PictureWorker::Take() {
  if (thread_) {
    Finish();
  } else if (pending_) {
    Work();  // no thread could be started
  }
  pending_ = false;
  return std::exchange(stretched_, StretchedCopy());
}

void PictureWorker::Abandon() {
  Finish();
  pending_ = false;
  stretched_ = StretchedCopy();
}

}  // namespace rt
