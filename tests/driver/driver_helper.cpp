// The program the driver's own test drives: one window with one button. A click on the button (or
// Space while it has the focus) shows a message box; Esc alone closes the window. A second child
// window is never shown.
//   driver_helper BASE [STYLE [OWNER]]
// The exit code is BASE plus the answer of the last message box (0 if none). STYLE is the box's
// MessageBoxA style (default kDefaultBoxStyle); OWNER 0 shows it without owner.
#include <windows.h>

#include <cstdlib>

#include "tests/driver/driver_helper.h"

namespace {

using namespace driver_helper;

HWND g_button = nullptr;  // not owned: a child of the window
int g_answer = 0;
UINT g_box_style = kDefaultBoxStyle;
bool g_box_owned = true;

LRESULT CALLBACK window_proc(HWND w, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CREATE:
      g_button = CreateWindowExA(
          0, "BUTTON", kButtonText, WS_CHILD | WS_VISIBLE | WS_TABSTOP | BS_PUSHBUTTON,
          kButtonRect.left, kButtonRect.top, kButtonRect.right - kButtonRect.left,
          kButtonRect.bottom - kButtonRect.top, w, reinterpret_cast<HMENU>(kButtonId),
          GetModuleHandleA(nullptr), nullptr);
      if (g_button == nullptr) return -1;
      if (!CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 0, 0, w,
                           reinterpret_cast<HMENU>(kHiddenId), GetModuleHandleA(nullptr), nullptr))
        return -1;
      SendMessageA(g_button, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
                   FALSE);
      return 0;
    case WM_SETFOCUS: SetFocus(g_button); return 0;
    case WM_COMMAND:
      if (LOWORD(wp) == kButtonId && HIWORD(wp) == BN_CLICKED) {
        g_answer = MessageBoxA(g_box_owned ? w : nullptr, kBoxText, kBoxTitle, g_box_style);
        return 0;
      }
      break;
    case WM_DESTROY: PostQuitMessage(0); return 0;
  }
  return DefWindowProcA(w, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int show) {
  const int base = __argc > 1 ? std::atoi(__argv[1]) : 0;
  if (__argc > 2) g_box_style = UINT(std::strtoul(__argv[2], nullptr, 0));
  if (__argc > 3) g_box_owned = std::atoi(__argv[3]) != 0;
  WNDCLASSEXA wc{};
  wc.cbSize = sizeof wc;
  wc.style = CS_HREDRAW | CS_VREDRAW;
  wc.lpfnWndProc = window_proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_BTNFACE + 1);
  wc.lpszClassName = kClass;
  wc.hIcon = static_cast<HICON>(
      LoadImageA(instance, MAKEINTRESOURCEA(kIconId), IMAGE_ICON, 32, 32, LR_SHARED));
  wc.hIconSm = static_cast<HICON>(
      LoadImageA(instance, MAKEINTRESOURCEA(kIconId), IMAGE_ICON, 16, 16, LR_SHARED));
  if (!RegisterClassExA(&wc)) return -1;
  HWND w =
      CreateWindowExA(0, kClass, kTitle, WS_OVERLAPPED | WS_CAPTION | WS_SYSMENU, kWindowRect.left,
                      kWindowRect.top, kWindowRect.right - kWindowRect.left,
                      kWindowRect.bottom - kWindowRect.top, nullptr, nullptr, instance, nullptr);
  if (w == nullptr) return -1;
  ShowWindow(w, show);
  UpdateWindow(w);
  MSG msg;
  while (GetMessageA(&msg, nullptr, 0, 0) > 0) {
    // Esc alone closes the window; with Shift, Ctrl or Alt it does nothing.
    if (msg.message == WM_KEYDOWN && msg.wParam == VK_ESCAPE) {
      if (GetKeyState(VK_SHIFT) >= 0 && GetKeyState(VK_CONTROL) >= 0 && GetKeyState(VK_MENU) >= 0)
        DestroyWindow(w);
      continue;
    }
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
  }
  return base + g_answer;
}
