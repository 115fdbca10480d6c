#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>
#include <string>
#include <type_traits>
#include <vector>

// The Windows path of the built installer, given to the test program as its one argument.
const std::string& SetupExePath();

struct ModuleCloser {
  void operator()(HMODULE m) const { FreeLibrary(m); }
};
using Module = std::unique_ptr<std::remove_pointer_t<HMODULE>, ModuleCloser>;

// The installer mapped as data: its resources only, none of its code runs.
Module LoadSetupAsData();

// The bytes of one resource, empty if the module has none of that type, name and language.
std::vector<uint8_t> ResourceBytes(HMODULE module, LPCSTR type, LPCSTR name, WORD language);

// The names of the module's resources of one type; numbers as "#N".
std::vector<std::string> ResourceNames(HMODULE module, LPCSTR type);

// The languages in which the module has one resource.
std::vector<WORD> ResourceLanguages(HMODULE module, LPCSTR type, LPCSTR name);
