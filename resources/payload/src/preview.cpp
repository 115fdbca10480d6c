// Preview: shows a GBK source text with line numbers. The file comes from the command line;
// without one, the template beside the program.
#include <windows.h>

#include "resources/payload/src/render.h"
#include "resources/payload/src/text.h"
#include "resources/payload/src/utils.h"
#include "resources/payload/src/window.h"

namespace {

constexpr int kWidth = 720;
constexpr int kHeight = 520;
constexpr int kMargin = 8;
constexpr wchar_t kDefaultFile[] = L"Template.cpp";

// Lives in WinMain, which outlasts the window. A null text marks a failed read: lines is then 0
// and Paint shows the path instead.
struct Document {
  wchar_t path[MAX_PATH];
  char* text;  // owned: vm_read_file's buffer
  int size;
  int lines;
  int top;  // first line shown
};

// The first argument of the command line, without its quotes.
void FirstArgument(wchar_t* out, int size) {
  // The command line begins with the program's own name, which may be quoted because of spaces, so
  // that is skipped first.
  const wchar_t* p = GetCommandLineW();
  if (*p == L'"') {
    for (++p; *p != L'\0' && *p != L'"'; ++p) {
    }
    if (*p == L'"') ++p;
  } else {
    while (*p != L'\0' && *p != L' ' && *p != L'\t') ++p;
  }
  while (*p == L' ' || *p == L'\t') ++p;
  int n = 0;
  // A quoted argument ends at its closing quote. An unquoted one takes the rest of the line, inner
  // spaces included, so my file.cpp arrives whole; only trailing blanks are cut.
  bool quoted = *p == L'"';
  if (quoted) ++p;
  while (*p != L'\0' && (quoted ? *p != L'"' : true) && n + 1 < size) out[n++] = *p++;
  while (!quoted && n > 0 && (out[n - 1] == L' ' || out[n - 1] == L'\t')) --n;
  out[n] = L'\0';
}

// Counts the lines that fit completely between the margins. With a client height of 520 and
// 16-pixel lines that is 504 / 16 = 31.
int VisibleLines(HWND window) {
  RECT client;
  GetClientRect(window, &client);
  HDC dc = GetDC(window);
  int height = vm_line_height(dc);
  ReleaseDC(window, dc);
  return (client.bottom - 2 * kMargin) / (height > 0 ? height : 1);
}

// The scroll bar, keys and wheel all pass through here, so callers may ask for a line out of
// range. With 100 lines and a page of 30, top stays within 0 to 70.
void ScrollTo(HWND window, Document* doc, int top) {
  int page = VisibleLines(window);
  int last = doc->lines > page ? doc->lines - page : 0;
  doc->top = top < 0 ? 0 : top > last ? last : top;
  // Windows limits the thumb to maximum - page + 1, here 99 - 30 + 1 = 70 in the same example,
  // which matches last.
  SCROLLINFO info = {
      sizeof info, SIF_ALL, 0, doc->lines > 0 ? doc->lines - 1 : 0, static_cast<UINT>(page),
      doc->top,    0};
  SetScrollInfo(window, SB_VERT, &info, TRUE);
  // No erase is needed because Paint fills the whole client area itself.
  InvalidateRect(window, nullptr, FALSE);
}

void Paint(HWND window, const Document* doc) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  RECT client;
  GetClientRect(window, &client);
  vm_fill_rect(dc, 0, 0, client.right, client.bottom, RGB(0xFB, 0xFA, 0xF7));
  if (doc->text != nullptr) {
    // The extra line fills the partly visible strip at the bottom.
    vm_draw_numbered_lines(dc, kMargin, kMargin, doc->text, doc->size, doc->top,
                           VisibleLines(window) + 1, RGB(0x20, 0x20, 0x20), RGB(0x98, 0x98, 0x98));
  } else {
    vm_draw_text(dc, kMargin, kMargin, L"无法读取文件：", RGB(0xB0, 0x30, 0x30));
    vm_draw_text(dc, kMargin, kMargin + vm_line_height(dc), doc->path, RGB(0x20, 0x20, 0x20));
  }
  EndPaint(window, &ps);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  auto* doc = reinterpret_cast<Document*>(GetWindowLongPtrW(window, GWLP_USERDATA));
  switch (message) {
    case WM_CREATE:
      doc = static_cast<Document*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
      // Must come before the first ScrollTo and any painting, since later messages fetch the
      // document from here.
      SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(doc));
      ScrollTo(window, doc, 0);
      return 0;
    case WM_VSCROLL: {
      int page = VisibleLines(window);
      int top = doc->top;
      switch (LOWORD(wp)) {
        case SB_LINEUP: --top; break;
        case SB_LINEDOWN: ++top; break;
        case SB_PAGEUP: top -= page; break;
        case SB_PAGEDOWN: top += page; break;
        case SB_THUMBTRACK:
        case SB_THUMBPOSITION: top = HIWORD(wp); break;
        // Codes such as SB_ENDSCROLL keep top as it is.
        default: break;
      }
      ScrollTo(window, doc, top);
      return 0;
    }
    case WM_KEYDOWN: {
      int page = VisibleLines(window);
      switch (wp) {
        case VK_UP: ScrollTo(window, doc, doc->top - 1); break;
        case VK_DOWN: ScrollTo(window, doc, doc->top + 1); break;
        case VK_PRIOR: ScrollTo(window, doc, doc->top - page); break;
        case VK_NEXT: ScrollTo(window, doc, doc->top + page); break;
        case VK_HOME: ScrollTo(window, doc, 0); break;
        // Deliberately past the end; ScrollTo pulls it back to the last full page.
        case VK_END: ScrollTo(window, doc, doc->lines); break;
        default: return DefWindowProcW(window, message, wp, lp);
      }
      return 0;
    }
    case WM_MOUSEWHEEL:
      // One notch of 120 moves three lines, and turning the wheel forward gives a positive delta,
      // so top shrinks. Multiplying first lets a delta of 40 still move one line.
      ScrollTo(window, doc, doc->top - 3 * GET_WHEEL_DELTA_WPARAM(wp) / WHEEL_DELTA);
      return 0;
    case WM_PAINT: Paint(window, doc); return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wp, lp);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  Document doc = {};
  FirstArgument(doc.path, MAX_PATH);
  if (doc.path[0] == L'\0') {
    wchar_t folder[MAX_PATH];
    if (vm_program_folder(folder, MAX_PATH) == 0) return 1;
    vm_join_path(doc.path, MAX_PATH, folder, kDefaultFile);
  }
  doc.text = vm_read_file(doc.path, &doc.size);
  doc.lines = doc.text != nullptr ? vm_count_lines(doc.text, doc.size) : 0;
  constexpr int kTitleSize = MAX_PATH + 32;
  wchar_t title[kTitleSize];
  // The path helper joins plain text here. The 32 extra places cover the 14-character prefix in
  // front of the longest name.
  vm_join_path(title, kTitleSize, L"Velmora 查看器 - ", vm_file_name(doc.path));
  HWND window = vm_open_window(L"VelmoraPreview", title, kWidth, kHeight, Procedure, &doc);
  int code = window != nullptr ? vm_run_messages() : 1;
  // Freed only after the message loop, because Paint reads the text until the window is gone. This
  // also runs when the window could not be opened.
  vm_free_file(doc.text);
  return code;
}
