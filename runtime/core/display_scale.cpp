#include "runtime/core/display_scale.h"

#include "runtime/win32/system_function.h"

namespace rt {
namespace {

// Newer than the headers of the oldest target. GetDpiForMonitor: shcore, Windows 8.1;
// GetDpiForSystem, GetDpiForWindow, GetSystemMetricsForDpi and AdjustWindowRectExForDpi: user32,
// Windows 10 1607.
constexpr int kEffectiveDpi = 0;  // MDT_EFFECTIVE_DPI
using GetDpiForMonitorCall = HRESULT(WINAPI*)(HMONITOR, int, UINT*, UINT*);
using GetDpiForSystemCall = UINT(WINAPI*)();
using GetDpiForWindowCall = UINT(WINAPI*)(HWND);
using GetSystemMetricsForDpiCall = int(WINAPI*)(int, UINT);
using AdjustWindowRectExForDpiCall = BOOL(WINAPI*)(RECT*, DWORD, BOOL, DWORD, UINT);

}  // namespace

int SystemDpi() {
  // Without a DC: under Wine the first DC waits for the display driver to start (36 ms).
  const auto get = SystemFunction<GetDpiForSystemCall>(L"user32.dll", "GetDpiForSystem");
  if (get && get() > 0) return static_cast<int>(get());
  const UniqueScreenDc screen(GetDC(nullptr));
  const int dpi = screen.get() ? GetDeviceCaps(screen.get(), LOGPIXELSX) : 0;
  return dpi > 0 ? dpi : USER_DEFAULT_SCREEN_DPI;
}

int WindowDpi(HWND window) {
  const auto forWindow = SystemFunction<GetDpiForWindowCall>(L"user32.dll", "GetDpiForWindow");
  if (forWindow) {
    const UINT dpi = forWindow(window);
    if (dpi > 0) return static_cast<int>(dpi);
  }
  // Windows 8.1 and 10 before 1607: the monitor's DPI from shcore.
  const UniqueModule shcore = LoadSystemLibrary(L"shcore.dll");
  const auto forMonitor = ModuleFunction<GetDpiForMonitorCall>(shcore.get(), "GetDpiForMonitor");
  UINT x = 0, y = 0;
  if (forMonitor &&
      SUCCEEDED(
          forMonitor(MonitorFromWindow(window, MONITOR_DEFAULTTOPRIMARY), kEffectiveDpi, &x, &y)) &&
      x > 0) {
    return static_cast<int>(x);
  }
  return SystemDpi();  // Windows 7 and 8: one DPI for every monitor
}

int SystemMetricForDpi(int index, int dpi) {
  const auto get =
      SystemFunction<GetSystemMetricsForDpiCall>(L"user32.dll", "GetSystemMetricsForDpi");
  if (get) return get(index, static_cast<UINT>(dpi));
  return MulDiv(GetSystemMetrics(index), dpi, SystemDpi());
}

RECT FrameForDpi(DWORD style, int dpi) {
  RECT frame{};
  const auto adjust =
      SystemFunction<AdjustWindowRectExForDpiCall>(L"user32.dll", "AdjustWindowRectExForDpi");
  if (!adjust || !adjust(&frame, style, FALSE, 0, static_cast<UINT>(dpi))) {
    // Before Windows 10 1607 the system draws the frame at the system DPI on every monitor.
    frame = RECT{};
    AdjustWindowRectEx(&frame, style, FALSE, 0);
  }
  return frame;
}

UniqueFont GuiFontForDpi(int dpi) {
  const int system = SystemDpi();
  if (dpi == system) return UniqueFont();
  LOGFONTW font{};
  if (!GetObjectW(GetStockObject(DEFAULT_GUI_FONT), sizeof font, &font)) return UniqueFont();
  font.lfHeight = MulDiv(font.lfHeight, dpi, system);
  return UniqueFont(CreateFontIndirectW(&font));
}

}  // namespace rt
