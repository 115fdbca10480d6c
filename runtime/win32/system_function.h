// Functions of the system DLLs every process has loaded (kernel32, ntdll), looked up by name
// instead of imported: calls newer than the oldest Windows the program runs on, and calls of a
// DLL the image does not import.
#pragma once

#include <windows.h>

namespace rt {

// `name` of the loaded `module` as a `Function` pointer; null when this Windows lacks it.
template <typename Function>
Function SystemFunction(const wchar_t* module, const char* name) {
  HMODULE loaded = GetModuleHandleW(module);  // not owned: loaded for the process's life
  if (!loaded) return nullptr;
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(loaded, name)));
}

}  // namespace rt
