#include "resources/payload/src/text.h"

#include "resources/payload/src/strings.h"

namespace {

// Selects the default GUI font with a transparent background for the scope.
class FontScope {
 public:
  explicit FontScope(HDC dc) : dc_(dc), old_(SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT))) {
    oldMode_ = SetBkMode(dc_, TRANSPARENT);
  }
  ~FontScope() {
    SetBkMode(dc_, oldMode_);
    SelectObject(dc_, old_);
  }
  FontScope(const FontScope&) = delete;
  FontScope& operator=(const FontScope&) = delete;

 private:
  HDC dc_;       // not owned
  HGDIOBJ old_;  // not owned: the stock font is never deleted
  int oldMode_;
};

int LineLength(const char* line, int left) {
  int n = 0;
  while (n < left && line[n] != '\n' && line[n] != '\r') ++n;
  return n;
}

int NextLine(const char* text, int size, int at) {
  while (at < size && text[at] != '\n') ++at;
  return at < size ? at + 1 : size;
}

constexpr UINT kGbk = 936;

// Draws `length` bytes of GBK at (x, y), tabs expanded from x.
void DrawGbkLine(HDC dc, int x, int y, const char* line, int length) {
  int units = MultiByteToWideChar(kGbk, 0, line, length, nullptr, 0);
  if (units <= 0) return;
  HANDLE heap = GetProcessHeap();
  auto* wide = static_cast<wchar_t*>(HeapAlloc(heap, 0, sizeof(wchar_t) * units));
  if (wide == nullptr) return;
  MultiByteToWideChar(kGbk, 0, line, length, wide, units);
  TabbedTextOutW(dc, x, y, wide, units, 0, nullptr, x);
  HeapFree(heap, 0, wide);
}

}  // namespace

int vm_line_height(HDC dc) {
  FontScope font(dc);
  TEXTMETRICW metrics;
  GetTextMetricsW(dc, &metrics);
  return metrics.tmHeight + metrics.tmExternalLeading;
}

void vm_draw_text(HDC dc, int x, int y, const wchar_t* text, COLORREF colour) {
  FontScope font(dc);
  COLORREF old = SetTextColor(dc, colour);
  int n = 0;
  while (text[n] != L'\0') ++n;
  TextOutW(dc, x, y, text, n);
  SetTextColor(dc, old);
}

int vm_count_lines(const char* text, int size) {
  int lines = 0;
  for (int at = 0; at < size; at = NextLine(text, size, at)) ++lines;
  return lines;
}

void vm_draw_numbered_lines(HDC dc, int x, int y, const char* text, int size, int first, int count,
                            COLORREF colour, COLORREF numberColour) {
  int height = vm_line_height(dc);
  FontScope font(dc);
  SIZE digit;
  GetTextExtentPoint32W(dc, L"0000", 4, &digit);
  int textX = x + digit.cx + height;
  int at = 0;
  for (int line = 0; line < first && at < size; ++line) at = NextLine(text, size, at);
  COLORREF old = GetTextColor(dc);
  for (int i = 0; i < count && at < size; ++i, at = NextLine(text, size, at)) {
    wchar_t number[12];
    int n = vm_format_int(number, sizeof number / sizeof number[0], first + i + 1);
    SIZE extent;
    GetTextExtentPoint32W(dc, number, n, &extent);
    SetTextColor(dc, numberColour);
    TextOutW(dc, x + digit.cx - extent.cx, y + i * height, number, n);
    SetTextColor(dc, colour);
    DrawGbkLine(dc, textX, y + i * height, text + at, LineLength(text + at, size - at));
  }
  SetTextColor(dc, old);
}
