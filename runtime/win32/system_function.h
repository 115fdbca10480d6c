// Functions of the system DLLs every process has loaded (kernel32, ntdll, user32), looked up by
// name instead of imported: calls newer than the oldest Windows the program runs on, and calls of
// a DLL the image does not import.
#pragma once

#include <windows.h>

#include "runtime/win32/handles.h"

namespace rt {

// `name` of the loaded `module` as a `Function` pointer; null when this Windows lacks it.
template <typename Function>
Function SystemFunction(const wchar_t* module, const char* name) {
  HMODULE loaded = GetModuleHandleW(module);  // not owned: loaded for the process's life
  if (!loaded) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
}

// A system DLL that the image does not import, loaded from System32 alone (never from the
// program's folder); null when this Windows lacks it. Windows 7 without KB2533623 refuses the
// flag, which costs nothing: the DLLs asked for this way are all newer than Windows 7.
inline UniqueModule LoadSystemLibrary(const wchar_t* name) {
  return UniqueModule(LoadLibraryExW(name, nullptr, LOAD_LIBRARY_SEARCH_SYSTEM32));
}

// `name` of `module` as a `Function` pointer; null when the module or the function is missing.
template <typename Function>
Function ModuleFunction(HMODULE module, const char* name) {
  if (!module) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(module, name)));
}

}  // namespace rt
