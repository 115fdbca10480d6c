// Velmora Strings module: GBK-aware helpers for zero-terminated texts.
#pragma once

#ifdef vm_strings_EXPORTS
#define VM_STRINGS_API extern "C" __declspec(dllexport)
#else
#define VM_STRINGS_API extern "C" __declspec(dllimport)
#endif

// Number of characters (not bytes) of a GBK text: a lead byte 0x81..0xFE and its trail byte
// count as one.
VM_STRINGS_API int vm_gbk_length(const char* text);
// The functions below write a zero-terminated text into out (size bytes) and return its length,
// or -1 when it does not fit (out then holds an empty text).
VM_STRINGS_API int vm_copy_text(char* out, int size, const char* text);
VM_STRINGS_API int vm_format_int(char* out, int size, int value);
// "#RRGGBB" from a 0x00BBGGRR colour.
VM_STRINGS_API int vm_format_colour(char* out, int size, unsigned colour);
