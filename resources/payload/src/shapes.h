// Velmora Shapes module: the emblem and the panels of the programs' windows.
#pragma once

#include <windows.h>

#ifdef vm_shapes_EXPORTS
#define VM_SHAPES_API extern "C" __declspec(dllexport)
#else
#define VM_SHAPES_API extern "C" __declspec(dllimport)
#endif

// The Velmora emblem: a coral-red disc with a white line-drawn "V" monogram and a long shadow
// falling 1.5 radii to the lower right.
VM_SHAPES_API void vm_draw_emblem(HDC dc, int cx, int cy, int radius);
// A rectangle with rounded corners.
VM_SHAPES_API void vm_fill_panel(HDC dc, const RECT* area, int corner, COLORREF colour);
