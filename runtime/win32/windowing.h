// Window classes, windows and message boxes with GBK texts, through the …W functions: the
// texts reach the screen as the same characters on every system code page.
#pragma once

#include <windows.h>

#include <cstdint>

namespace rt {

// Registers a class of the program's own module; true also when it is registered already.
bool RegisterWindowClass(const wchar_t* name, WNDPROC proc, UINT style, HCURSOR cursor,
                         HBRUSH background);

// CreateWindowExW in the program's own module with the GBK `text` as the window's text.
HWND CreateWindowWithText(DWORD exStyle, const wchar_t* className, const char* text, DWORD style,
                          int x, int y, int width, int height, HWND parent, void* param);

// A standard progress bar (msctls_progress32) as a visible child of `parent` at `place`, in
// the parent's client coordinates, with the range 0 to 100; null when it cannot be made.
HWND CreateProgressBar(HWND parent, const RECT& place);

// MessageBoxW with no owner window and GBK texts; the pressed button, or 0 (and `error`) when it
// failed.
struct BoxResult {
  int button;
  uint32_t error;
};
BoxResult ShowMessageBox(const char* text, const char* title, uint32_t style);

}  // namespace rt
