// Velmora Utils module: paths, files and programs of the installation folder.
#pragma once

#ifdef vm_utils_EXPORTS
#define VM_UTILS_API extern "C" __declspec(dllexport)
#else
#define VM_UTILS_API extern "C" __declspec(dllimport)
#endif

// The folder of the running program, ending in "\". Returns its length, 0 on failure.
VM_UTILS_API int vm_program_folder(char* out, int size);
// folder + name into out; returns the length, or -1 when it does not fit.
VM_UTILS_API int vm_join_path(char* out, int size, const char* folder, const char* name);
// The last part of a path (after the last "\" or "/"), GBK-aware.
VM_UTILS_API const char* vm_file_name(const char* path);
// Reads a whole file into a new zero-terminated buffer; *size gets the byte count. Returns
// nullptr on failure. Release the buffer with vm_free_file.
VM_UTILS_API char* vm_read_file(const char* path, int* size);
VM_UTILS_API void vm_free_file(char* data);
// Starts a program with one (optional) argument; returns 1 when it started, 0 otherwise.
VM_UTILS_API int vm_start_program(const char* path, const char* argument);
