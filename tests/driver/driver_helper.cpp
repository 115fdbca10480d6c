// The program the driver's own test drives: one window with one button. A click on the button (or
// Space while it has the focus) shows a message box; Esc alone closes the window. A second child
// window is never shown.
//   driver_helper BASE [STYLE [OWNER]]
// The exit code is BASE plus the answer of the last message box (0 if none). STYLE is the box's
// MessageBox style (default kDefaultBoxStyle); OWNER 0 shows it without owner. Its texts are
// GBK, shown through the W calls, so that they read the same under every code page.
#include <windows.h>

#include <cstdlib>

#include <string>

#include "tests/driver/driver_helper.h"
#include "tests/support/gbk.h"

namespace {

using namespace driver_helper;

HWND g_button = nullptr;  // not owned: a child of the window
int g_answer = 0;
UINT g_box_style = kDefaultBoxStyle;
bool g_box_owned = true;

LRESULT CALLBACK WindowProc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      g_button = CreateWindowExW(
          0, L"BUTTON", support::Wide(kButtonText).c_str(),
          WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON, kButtonRect.left, kButtonRect.top,
          kButtonRect.right - kButtonRect.left, kButtonRect.bottom - kButtonRect.top, w,
          reinterpret_cast<HMENU>(kButtonId), GetModuleHandleW(nullptr), nullptr);
      if (g_button == nullptr) return -1;
      if (!CreateWindowExW(0, L"STATIC", L"", WS_CHILD, 0, 0, 0, 0, w,
                           reinterpret_cast<HMENU>(kHiddenId), GetModuleHandleW(nullptr), nullptr))
        return -1;
      SendMessageW(g_button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                   FALSE);
      return 0;
    case WM_SETFOCUS: SetFocus(g_button); return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == kButtonId && HIWORD(wp) == BN_CLICKED) {
        g_answer = MessageBoxW(g_box_owned ? w : nullptr, support::Wide(kBoxText).c_str(),
                               support::Wide(kBoxTitle).c_str(), g_box_style);
        return 0;
      }
      break;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcW(w, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  const int base = __argc > 1 ? std::atoi(__argv[1]) : 0;
  if (__argc > 2) g_box_style = UINT(std::strtoul(__argv[2], nullptr, 0));
  if (__argc > 3) g_box_owned = std::atoi(__argv[3]) != 0;
  const std::wstring class_name = support::Wide(kClass);
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = WindowProc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = class_name.c_str();
  wc.hIcon = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON, 32, 32, LR_SHARED));
  wc.hIconSm = static_cast<HICON>(
      LoadImageW(instance, MAKEINTRESOURCEW(kIconId), IMAGE_ICON, 16, 16, LR_SHARED));
  if (!RegisterClassExW(&wc)) return -1;
  HWND w = CreateWindowExW(
      0, class_name.c_str(), support::Wide(kTitle).c_str(), WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU,
      kWindowRect.left, kWindowRect.top, kWindowRect.right - kWindowRect.left,
      kWindowRect.bottom - kWindowRect.top, nullptr, nullptr, instance, nullptr);
  if (w == nullptr) return -1;
  ShowWindow(w, show);
  UpdateWindow(w);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) {
    // Esc alone closes the window; with Shift, Ctrl or Alt it does nothing.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      if (GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0)
        DestroyWindow(w);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return base + g_answer;
}
