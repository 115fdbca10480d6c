// Launcher: lists the examples and starts the viewer and the palette.
#include <windows.h>

#include "resources/payload/src/render.h"
#include "resources/payload/src/shapes.h"
#include "resources/payload/src/text.h"
#include "resources/payload/src/utils.h"
#include "resources/payload/src/window.h"

namespace {

constexpr int kWidth = 520;
constexpr int kHeight = 360;
constexpr int kBanner = 96;
constexpr int kListId = 101;
constexpr int kViewId = 102;
constexpr int kPaletteId = 103;
constexpr COLORREF kSlate = RGB(0x24, 0x33, 0x4A);
constexpr COLORREF kSlateLight = RGB(0x34, 0x48, 0x66);
constexpr wchar_t kExamplesFolder[] = L"示例\\";
constexpr wchar_t kViewer[] = L"Preview.exe";
constexpr wchar_t kPalette[] = L"调色板.exe";

// WinMain keeps this on its stack for as long as messages run, and the window holds only a pointer
// to it. The list is a child window, so it goes with its parent and needs no cleanup here.
struct Launcher {
  wchar_t folder[MAX_PATH];
  HWND list;
};

// Only bare file names go into the list; ViewSelected builds the full path again from the same
// folder constant.
void FillExamples(Launcher* app) {
  wchar_t examples[MAX_PATH];
  wchar_t pattern[MAX_PATH];
  vm_join_path(examples, MAX_PATH, app->folder, kExamplesFolder);
  vm_join_path(pattern, MAX_PATH, examples, L"*.cpp");
  WIN32_FIND_DATAW found;
  HANDLE search = FindFirstFileW(pattern, &found);
  // With no folder or no match the list stays empty, and ViewSelected later stops at LB_ERR.
  if (search == INVALID_HANDLE_VALUE) return;
  do {
    // The list box keeps its own copy of the string, so found can be reused. LBS_SORT decides the
    // position, so an index says nothing about search order.
    SendMessageW(app->list, LB_ADDSTRING, 0, reinterpret_cast<LPARAM>(found.cFileName));
  } while (FindNextFileW(search, &found));
  FindClose(search);
  SendMessageW(app->list, LB_SETCURSEL, 0, 0);
}

// A null argument starts the program without one, as for the palette. On failure the box shows the
// full path that was tried.
void StartProgram(const Launcher* app, const wchar_t* program, const wchar_t* argument) {
  wchar_t path[MAX_PATH];
  vm_join_path(path, MAX_PATH, app->folder, program);
  if (!vm_start_program(path, argument)) {
    MessageBoxW(nullptr, path, L"无法启动程序", MB_OK | MB_ICONWARNING);
  }
}

void ViewSelected(const Launcher* app) {
  LRESULT index = SendMessageW(app->list, LB_GETCURSEL, 0, 0);
  if (index == LB_ERR) return;
  wchar_t name[MAX_PATH];
  // The length excludes the terminator, so 259 characters is the longest name that fits the
  // buffer.
  if (SendMessageW(app->list, LB_GETTEXTLEN, index, 0) >= MAX_PATH) return;
  SendMessageW(app->list, LB_GETTEXT, index, reinterpret_cast<LPARAM>(name));
  wchar_t examples[MAX_PATH];
  wchar_t file[MAX_PATH];
  vm_join_path(examples, MAX_PATH, app->folder, kExamplesFolder);
  if (vm_join_path(file, MAX_PATH, examples, name) < 0) return;
  StartProgram(app, kViewer, file);
}

// The id travels in the menu parameter, as Windows expects for child windows, and comes back in
// the low word of WM_COMMAND.
HWND Control(HWND parent, const wchar_t* type, const wchar_t* text, DWORD style, int x, int y,
             int w, int h, int id) {
  HWND control = CreateWindowExW(0, type, text, WS_CHILD | WS_VISIBLE | WS_TABSTOP | style, x, y, w,
                                 h, parent, reinterpret_cast<HMENU>(static_cast<INT_PTR>(id)),
                                 GetModuleHandleW(nullptr), nullptr);
  SendMessageW(control, WM_SETFONT, reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)),
               FALSE);
  return control;
}

void Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT banner = {0, 0, kWidth, kBanner};
  vm_fill_gradient(dc, &banner, kSlateLight, kSlate, 4);
  // The emblem's shadow ends at the banner's edge.
  int saved = SaveDC(dc);
  IntersectClipRect(dc, 0, 0, kWidth, kBanner);
  vm_draw_emblem(dc, 52, 44, 28);
  // Lifts the clip again; otherwise the heading at y = 108 would fall outside the 96-pixel band
  // and not appear.
  RestoreDC(dc, saved);
  vm_draw_text(dc, 108, 28, L"Velmora", RGB(0xFF, 0xFF, 0xFF));
  vm_draw_text(dc, 108, 50, L"程序启动器：选择一个示例，或打开调色板", RGB(0xC8, 0xD2, 0xE0));
  vm_draw_text(dc, 20, kBanner + 12, L"示例程序", RGB(0x30, 0x30, 0x30));
  EndPaint(window, &ps);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  // Null until WM_CREATE stores it; the messages that arrive earlier go to DefWindowProcW, which
  // doesn't need it.
  auto* app = reinterpret_cast<Launcher*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE: {
      app = static_cast<Launcher*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
      // Stored before the controls exist, so a notification from one of them already finds the
      // state.
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(app));
      app->list = Control(window, L"LISTBOX", L"", WS_BORDER | WS_VSCROLL | LBS_NOTIFY | LBS_SORT,
                          20, kBanner + 32, 320, 210, kListId);
      Control(window, L"BUTTON", L"查看示例", BS_DEFPUSHBUTTON, 360, kBanner + 32, 140, 30,
              kViewId);
      Control(window, L"BUTTON", L"打开调色板", BS_PUSHBUTTON, 360, kBanner + 72, 140, 30,
              kPaletteId);
      FillExamples(app);
      return 0;
    }
    case WM_COMMAND:
      // LBS_NOTIFY makes the list report double clicks; its other notifications, such as a
      // selection change, fall through without effect.
      if (LOWORD(wp) == kViewId || (LOWORD(wp) == kListId && HIWORD(wp) == LBN_DBLCLK)) {
        ViewSelected(app);
      } else if (LOWORD(wp) == kPaletteId) {
        StartProgram(app, kPalette, nullptr);
      }
      return 0;
    case WM_PAINT: Paint(window); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wp, lp);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Launcher app = {};
  if (vm_program_folder(app.folder, MAX_PATH) == 0) return 1;
  // The last argument reaches Procedure as lpCreateParams in WM_CREATE.
  if (vm_open_window(L"VelmoraLauncher", L"Velmora 启动器", kWidth, kHeight, Procedure, &app) ==
      nullptr)
    return 1;
  return vm_run_messages();
}
