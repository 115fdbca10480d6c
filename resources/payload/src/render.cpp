#include "resources/payload/src/render.h"

#include "resources/payload/src/maths.h"

namespace {

// Selects a brush and a matching pen into dc for one fill, and restores the old ones.
class FillScope {
 public:
  FillScope(HDC dc, COLORREF colour)
      : dc_(dc), brush_(CreateSolidBrush(colour)), pen_(CreatePen(PS_SOLID, 1, colour)) {
    oldBrush_ = SelectObject(dc_, brush_);
    oldPen_ = SelectObject(dc_, pen_);
  }
  ~FillScope() {
    SelectObject(dc_, oldBrush_);
    SelectObject(dc_, oldPen_);
    DeleteObject(brush_);
    DeleteObject(pen_);
  }
  FillScope(const FillScope&) = delete;
  FillScope& operator=(const FillScope&) = delete;

 private:
  HDC dc_;  // not owned
  HBRUSH brush_;
  HPEN pen_;
  HGDIOBJ oldBrush_;
  HGDIOBJ oldPen_;
};

}  // namespace

void vm_fill_rect(HDC dc, int x, int y, int width, int height, COLORREF colour) {
  HBRUSH brush = CreateSolidBrush(colour);
  RECT r = {x, y, x + width, y + height};
  FillRect(dc, &r, brush);
  DeleteObject(brush);
}

void vm_fill_gradient(HDC dc, const RECT* area, COLORREF top, COLORREF bottom, int band) {
  int height = area->bottom - area->top;
  if (height <= 0) return;
  band = vm_clamp(band, 1, height);
  for (int y = 0; y < height; y += band) {
    COLORREF c = vm_mix_colour(top, bottom, y, height);
    vm_fill_rect(dc, area->left, area->top + y, area->right - area->left,
                 vm_clamp(band, 0, height - y), c);
  }
}

void vm_fill_disc(HDC dc, int cx, int cy, int radius, COLORREF colour) {
  FillScope fill(dc, colour);
  Ellipse(dc, cx - radius, cy - radius, cx + radius + 1, cy + radius + 1);
}

void vm_fill_polygon(HDC dc, const POINT* points, int count, COLORREF colour) {
  FillScope fill(dc, colour);
  Polygon(dc, points, count);
}

void vm_draw_line(HDC dc, int x1, int y1, int x2, int y2, int width, COLORREF colour) {
  LOGBRUSH brush = {BS_SOLID, colour, 0};
  HPEN pen = ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_ROUND | PS_JOIN_ROUND,
                          static_cast<DWORD>(width), &brush, 0, nullptr);
  HGDIOBJ old = SelectObject(dc, pen);
  MoveToEx(dc, x1, y1, nullptr);
  LineTo(dc, x2, y2);
  SelectObject(dc, old);
  DeleteObject(pen);
}
