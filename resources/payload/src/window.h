// Velmora Window module: the main window of a program and its message loop, both Unicode.
#pragma once

#include <windows.h>

#ifdef vm_window_EXPORTS
#define VM_WINDOW_API extern "C" __declspec(dllexport)
#else
#define VM_WINDOW_API extern "C" __declspec(dllimport)
#endif

// Registers the class and opens a visible, fixed-size window of the given client size, centred
// on the screen. The window procedure sees WM_CREATE with `data` as lpCreateParams. Returns
// nullptr on failure.
VM_WINDOW_API HWND vm_open_window(const wchar_t* className, const wchar_t* title, int clientWidth,
                                  int clientHeight, WNDPROC procedure, void* data);
// Runs the message loop until WM_QUIT; returns its exit code.
VM_WINDOW_API int vm_run_messages(void);
