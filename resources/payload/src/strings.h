// Velmora Strings module: helpers for zero-terminated texts, UTF-16 as the windows show them, and
// the GBK of the example sources.
#pragma once

#ifdef vm_strings_EXPORTS
#define VM_STRINGS_API extern "C" __declspec(dllexport)
#else
#define VM_STRINGS_API extern "C" __declspec(dllimport)
#endif

// Number of characters (not bytes) of a GBK text: a lead byte 0x81..0xFE and its trail byte
// count as one.
VM_STRINGS_API int vm_gbk_length(const char* text);
// The functions below write a zero-terminated text into out (size UTF-16 units) and return its
// length, or -1 when it does not fit (out then holds an empty text).
VM_STRINGS_API int vm_copy_text(wchar_t* out, int size, const wchar_t* text);
VM_STRINGS_API int vm_format_int(wchar_t* out, int size, int value);
// "#RRGGBB" from a 0x00BBGGRR colour.
VM_STRINGS_API int vm_format_colour(wchar_t* out, int size, unsigned colour);
