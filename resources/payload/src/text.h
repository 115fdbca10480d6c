// Velmora Text module: text in the default GUI font. Labels are UTF-16; the example sources are
// GBK and are drawn as code page 936 reads them, whatever the system code page.
#pragma once

#include <windows.h>

#ifdef vm_text_EXPORTS
#define VM_TEXT_API extern "C" __declspec(dllexport)
#else
#define VM_TEXT_API extern "C" __declspec(dllimport)
#endif

// Height of one line of the default GUI font on dc, in pixels.
VM_TEXT_API int vm_line_height(HDC dc);
VM_TEXT_API void vm_draw_text(HDC dc, int x, int y, const wchar_t* text, COLORREF colour);
// Number of lines of a text of size bytes (CR LF or LF ends a line; a last line without an end
// counts too).
VM_TEXT_API int vm_count_lines(const char* text, int size);
// Draws up to `count` lines of a GBK text starting at line `first`, each after its right-aligned
// line number.
VM_TEXT_API void vm_draw_numbered_lines(HDC dc, int x, int y, const char* text, int size, int first,
                                        int count, COLORREF colour, COLORREF numberColour);
