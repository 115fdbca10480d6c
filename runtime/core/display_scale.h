// What a window needs of the display's scale: the DPI it is shown at, and the system's sizes,
// frame and font made for a DPI. A window of a per-monitor aware program draws itself at the DPI
// of its monitor, which on Windows 8.1 and later can differ from the system DPI that the older
// calls (GetSystemMetrics, AdjustWindowRectEx, the stock fonts) answer for. Calls newer than
// Windows 7 are looked up by name; without them the system DPI is the only one there is.
#pragma once

#include <windows.h>

#include "runtime/win32/handles.h"

namespace rt {

// The DPI of the monitor that `window` shows on.
int WindowDpi(HWND window);

// The DPI that the system's metrics, frames and stock fonts are made for; known without the
// display.
int SystemDpi();

// GetSystemMetrics(index) at `dpi`.
int SystemMetricForDpi(int index, int dpi);

// The frame that style `style` (no menu, no extended style) puts round a client area at `dpi`,
// as AdjustWindowRectEx gives it for an empty rectangle.
RECT FrameForDpi(DWORD style, int dpi);

// The default GUI font's face with its height made for `dpi`; null at the system DPI, where the
// stock font itself is that font.
UniqueFont GuiFontForDpi(int dpi);

}  // namespace rt
