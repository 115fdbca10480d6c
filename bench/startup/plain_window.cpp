// The baseline of the start-up benchmark: the least a Win32 program does to show a window of
// the installer's size, centred, filled with one colour.
#include <windows.h>

namespace {

constexpr int kWidth = 804;
constexpr int kHeight = 618;
constexpr COLORREF kColour = RGB(40, 120, 200);

LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_DESTROY) {
    PostQuitMessage(0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = Proc;
  wc.hInstance = instance;
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  wc.hbrBackground = CreateSolidBrush(kColour);  // lives as long as the process
  wc.lpszClassName = L"PlainWindow";
  RegisterClassW(&wc);
  const int x = (GetSystemMetrics(SM_CXSCREEN) - kWidth) / 2;
  const int y = (GetSystemMetrics(SM_CYSCREEN) - kHeight) / 2;
  HWND w = CreateWindowExW(0, L"PlainWindow", L"plain", WS_CAPTION | WS_SYSMENU | WS_CLIPCHILDREN,
                           x, y, kWidth, kHeight, nullptr, nullptr, instance, nullptr);
  ShowWindow(w, SW_SHOWNORMAL);
  MSG msg;
  while (GetMessageW(&msg, nullptr, 0, 0) > 0) DispatchMessageW(&msg);
  return 0;
}
