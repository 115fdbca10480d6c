// Velmora Render module: filled shapes and lines on a device context.
#pragma once

#include <windows.h>

#ifdef vm_render_EXPORTS
#define VM_RENDER_API extern "C" __declspec(dllexport)
#else
#define VM_RENDER_API extern "C" __declspec(dllimport)
#endif

VM_RENDER_API void vm_fill_rect(HDC dc, int x, int y, int width, int height, COLORREF colour);
// Top-to-bottom blend from one colour to another in bands of `band` pixels.
VM_RENDER_API void vm_fill_gradient(HDC dc, const RECT* area, COLORREF top, COLORREF bottom,
                                    int band);
VM_RENDER_API void vm_fill_disc(HDC dc, int cx, int cy, int radius, COLORREF colour);
VM_RENDER_API void vm_fill_polygon(HDC dc, const POINT* points, int count, COLORREF colour);
VM_RENDER_API void vm_draw_line(HDC dc, int x1, int y1, int x2, int y2, int width, COLORREF colour);
