#include "runtime/win32/windowing.h"

#include <commctrl.h>

#include <cwchar>
#include <iterator>

#include "runtime/win32/text.h"

namespace rt {
namespace {

// The progress bar's class is comctl32's. comctl32 is no KnownDLL, so the image does not import
// it (a copy planted beside the program would be loaded in its place): it is loaded by its full
// System32 path when a bar is first made, and then stays, like a DLL the image imports.
bool ProgressBarClassRegistered() {
  static const bool registered = [] {
    constexpr wchar_t kName[] = L"\\comctl32.dll";
    wchar_t path[MAX_PATH];
    const UINT length = GetSystemDirectoryW(path, MAX_PATH);
    if (length == 0 || length + std::size(kName) > MAX_PATH) return false;
    std::wcscpy(path + length, kName);
    HMODULE comctl32 = LoadLibraryExW(path, nullptr, 0);  // not owned: never freed
    if (!comctl32) return false;
    using Initialise = BOOL(WINAPI*)(const INITCOMMONCONTROLSEX*);
    const auto initialise = reinterpret_cast<Initialise>(
        reinterpret_cast<void*>(GetProcAddress(comctl32, "InitCommonControlsEx")));
    const INITCOMMONCONTROLSEX classes{sizeof classes, ICC_PROGRESS_CLASS};
    return initialise && initialise(&classes);
  }();
  return registered;
}

}  // namespace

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

HWND CreateProgressBar(HWND parent, const RECT& place) {
  if (!ProgressBarClassRegistered()) return nullptr;
  return CreateWindowExW(0, PROGRESS_CLASSW, L"", WS_CHILD | WS_VISIBLE, place.left, place.top,
                         place.right - place.left, place.bottom - place.top, parent, nullptr,
                         GetModuleHandleW(nullptr), nullptr);
}

BoxResult ShowMessageBox(const char* text, const char* title, uint32_t style) {
  const WideText wideText = WideDisplayText(text);
  const WideText wideTitle = WideDisplayText(title);
  const int button = MessageBoxW(nullptr, wideText.c_str(), wideTitle.c_str(), style);
  return {button, button == 0 ? static_cast<uint32_t>(GetLastError()) : 0u};
}

}  // namespace rt
