// Palette: a grid of colour swatches mixed from the Velmora colours; a click shows a swatch's
// value in the title bar.
#include <windows.h>

#include "resources/payload/src/maths.h"
#include "resources/payload/src/render.h"
#include "resources/payload/src/shapes.h"
#include "resources/payload/src/strings.h"
#include "resources/payload/src/text.h"
#include "resources/payload/src/window.h"

namespace {

constexpr int kColumns = 6;
constexpr int kRows = 4;
// A cell is 20 pixels larger than its swatch: sideways that leaves 10 on either side, downwards
// all 20 hold the label.
constexpr int kCell = 76;
constexpr int kSwatch = 56;
constexpr int kMargin = 16;
constexpr int kWidth = 2 * kMargin + kColumns * kCell;
constexpr int kHeight = 2 * kMargin + kRows * kCell;
constexpr COLORREF kBases[kRows] = {RGB(0xF0, 0x5A, 0x4F), RGB(0x24, 0x33, 0x4A),
                                    RGB(0x3C, 0x9D, 0x8F), RGB(0xE8, 0xB0, 0x3A)};
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);
constexpr wchar_t kTitle[] = L"Velmora 调色板";

// Column 0 is the base itself and column 5 is five sixths of the way, so no swatch is pure white.
// Row 1, column 3 has red 36 + 219 * 3 / 6 = 145.
COLORREF Swatch(int row, int column) {
  // Each row fades from its base colour towards white.
  return vm_mix_colour(kBases[row], kWhite, column, kColumns);
}

void Paint(HWND window) {
  PAINTSTRUCT ps;
  HDC dc = BeginPaint(window, &ps);
  vm_fill_rect(dc, 0, 0, kWidth, kHeight, RGB(0xF4, 0xF4, 0xF2));
  for (int row = 0; row < kRows; ++row) {
    for (int column = 0; column < kColumns; ++column) {
      int x = kMargin + column * kCell + (kCell - kSwatch) / 2;
      int y = kMargin + row * kCell;
      RECT swatch = {x, y, x + kSwatch, y + kSwatch};
      vm_fill_panel(dc, &swatch, 10, Swatch(row, column));
      wchar_t label[8];
      vm_format_colour(label, 8, Swatch(row, column));
      vm_draw_text(dc, x + 2, y + kSwatch + 2, label, RGB(0x50, 0x50, 0x50));
    }
  }
  EndPaint(window, &ps);
}

void ShowSwatch(HWND window, int x, int y) {
  // Undoes the layout in Paint by whole cells, so a click on a label or gap counts for its swatch.
  int column = (x - kMargin) / kCell;
  int row = (y - kMargin) / kCell;
  // Division truncates towards zero, so x = 10 would give column 0; the margins are therefore
  // tested on x and y themselves.
  if (x < kMargin || y < kMargin || column >= kColumns || row >= kRows) return;
  constexpr int kTitleSize = 32;
  wchar_t title[kTitleSize];
  int n = vm_copy_text(title, kTitleSize, kTitle);
  // Overwrites the terminator with a space. The title has 11 characters, so the colour starts at
  // index 12 with 20 places left.
  title[n] = L' ';
  vm_format_colour(title + n + 1, kTitleSize - n - 1, Swatch(row, column));
  SetWindowTextW(window, title);
}

LRESULT CALLBACK Procedure(HWND window, UINT message, WPARAM wp, LPARAM lp) {
  switch (message) {
    case WM_PAINT: Paint(window); return 0;
    case WM_LBUTTONDOWN:
      // The casts restore the sign that LOWORD and HIWORD drop, so ShowSwatch sees negative
      // coordinates as such.
      ShowSwatch(window, static_cast<short>(LOWORD(lp)), static_cast<short>(HIWORD(lp)));
      return 0;
    case WM_DESTROY: PostQuitMessage(0); return 0;
    default: return DefWindowProcW(window, message, wp, lp);
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  if (vm_open_window(L"VelmoraPalette", kTitle, kWidth, kHeight, Procedure, nullptr) == nullptr)
    return 1;
  return vm_run_messages();
}
