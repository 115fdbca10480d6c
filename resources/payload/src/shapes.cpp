#include "resources/payload/src/shapes.h"

#include "resources/payload/src/render.h"

namespace {

constexpr COLORREF kCoral = RGB(0xF0, 0x5A, 0x4F);
constexpr COLORREF kShadow = RGB(0x1B, 0x27, 0x38);
constexpr COLORREF kWhite = RGB(0xFF, 0xFF, 0xFF);

}  // namespace

void vm_draw_emblem(HDC dc, int cx, int cy, int radius) {
  // The shadow: the disc swept along the diagonal, drawn before the disc covers its start.
  int reach = radius * 3 / 2;
  int d = radius * 707 / 1000;  // radius / sqrt(2): the disc's edge across the diagonal
  POINT shadow[4] = {{cx + d, cy - d},
                     {cx + reach + d, cy + reach - d},
                     {cx + reach - d, cy + reach + d},
                     {cx - d, cy + d}};
  vm_fill_polygon(dc, shadow, 4, kShadow);
  vm_fill_disc(dc, cx, cy, radius, kCoral);
  int stroke = radius / 9 > 1 ? radius / 9 : 1;
  int half = radius / 2;
  vm_draw_line(dc, cx - half, cy - half, cx, cy + half, stroke, kWhite);
  vm_draw_line(dc, cx, cy + half, cx + half, cy - half, stroke, kWhite);
  vm_draw_line(dc, cx - half - stroke, cy - half, cx - half + stroke, cy - half, stroke, kWhite);
  vm_draw_line(dc, cx + half - stroke, cy - half, cx + half + stroke, cy - half, stroke, kWhite);
}

void vm_fill_panel(HDC dc, const RECT* area, int corner, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  HPEN pen = CreatePen(PS_SOLID, 1, colour);
  HGDIOBJ oldBrush = SelectObject(dc, brush);
  HGDIOBJ oldPen = SelectObject(dc, pen);
  RoundRect(dc, area->left, area->top, area->right, area->bottom, corner, corner);
  SelectObject(dc, oldBrush);
  SelectObject(dc, oldPen);
  DeleteObject(brush);
  DeleteObject(pen);
}
