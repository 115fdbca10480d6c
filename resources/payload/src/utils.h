// Velmora Utils module: paths, files and programs of the installation folder. Paths are UTF-16,
// so that the Chinese names of the folder are found whatever the system code page.
#pragma once

#ifdef vm_utils_EXPORTS
#define VM_UTILS_API extern "C" __declspec(dllexport)
#else
#define VM_UTILS_API extern "C" __declspec(dllimport)
#endif

// Sizes count UTF-16 units.
// The folder of the running program, ending in "\". Returns its length, 0 on failure.
VM_UTILS_API int vm_program_folder(wchar_t* out, int size);
// folder + name into out; returns the length, or -1 when it does not fit.
VM_UTILS_API int vm_join_path(wchar_t* out, int size, const wchar_t* folder, const wchar_t* name);
// The last part of a path (after the last "\" or "/").
VM_UTILS_API const wchar_t* vm_file_name(const wchar_t* path);
// Reads a whole file, bytes as they are, into a new zero-terminated buffer; *size gets the byte
// count. Returns nullptr on failure. Release the buffer with vm_free_file.
VM_UTILS_API char* vm_read_file(const wchar_t* path, int* size);
VM_UTILS_API void vm_free_file(char* data);
// Starts a program with one (optional) argument; returns 1 when it started, 0 otherwise.
VM_UTILS_API int vm_start_program(const wchar_t* path, const wchar_t* argument);
