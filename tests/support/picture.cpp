#include "tests/support/picture.h"

#include <windows.h>

#include <cstring>

#include "runtime/win32/handles.h"

namespace support {

std::vector<uint32_t> StretchedPixels(const rt::Picture& picture, int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof bi.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  const int depth = GetDeviceCaps(rt::UniqueScreenDc(GetDC(nullptr)).get(), BITSPIXEL);
  rt::UniqueBitmap target(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  rt::UniqueMemoryDc to(CreateCompatibleDC(nullptr)), from(CreateCompatibleDC(nullptr));
  if (picture.empty() || !target || !bits || !to || !from) return {};
  {
    rt::ScopedSelect a(to.get(), target.get()), b(from.get(), picture.bitmap());
    if (!a.ok() || !b.ok()) return {};
    SetStretchBltMode(to.get(), rt::StretchModeFor(depth));
    SetBrushOrgEx(to.get(), 0, 0, nullptr);
    if (!StretchBlt(to.get(), 0, 0, width, height, from.get(), 0, 0, picture.width(),
                    picture.height(), SRCCOPY)) {
      return {};
    }
  }
  std::vector<uint32_t> pixels(size_t(width) * height);
  memcpy(pixels.data(), bits, pixels.size() * 4);
  return pixels;
}

}  // namespace support
