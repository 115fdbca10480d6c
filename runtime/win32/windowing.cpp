#include "runtime/win32/windowing.h"

#include "runtime/win32/text.h"

namespace rt {

bool RegisterWindowClass(const wchar_t* name, WNDPROC proc, UINT style, HCURSOR cursor,
                         HBRUSH background) {
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = style;
  wc.lpfnWndProc = proc;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = cursor;
  wc.hbrBackground = background;
  wc.lpszClassName = name;
  return RegisterClassExW(&wc) != 0 || GetLastError() == ERROR_CLASS_ALREADY_EXISTS;
}

HWND CreateWindowWithText(DWORD exStyle, const wchar_t* className, const char* text, DWORD style,
                          int x, int y, int width, int height, HWND parent, void* param) {
  const WideText wide = WideDisplayText(text ? text : "");
  return CreateWindowExW(exStyle, className, wide.c_str(), style, x, y, width, height, parent,
                         nullptr, GetModuleHandleW(nullptr), param);
}

BoxResult ShowMessageBox(const char* text, const char* title, uint32_t style) {
  const WideText wideText = WideDisplayText(text);
  const WideText wideTitle = WideDisplayText(title);
  const int button = MessageBoxW(nullptr, wideText.c_str(), wideTitle.c_str(), style);
  return {button, button == 0 ? static_cast<uint32_t>(GetLastError()) : 0u};
}

}  // namespace rt
