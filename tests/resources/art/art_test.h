#pragma once

#include <windows.h>

#include <cstdint>
#include <string>
#include <vector>

#include "runtime/win32/handles.h"

// The Windows paths of the built installer and of the committed background picture, the test
// program's two arguments.
const std::string& SetupExePath();
const std::string& PictureFilePath();

// The installer mapped as data: its resources only, none of its code runs.
rt::UniqueModule LoadSetupAsData();

// The bytes of one resource, empty if the module has none of that type, name and language.
std::vector<uint8_t> ResourceBytes(HMODULE module, LPCSTR type, LPCSTR name, WORD language);

// The names of the module's resources of one type; numbers as "#N".
std::vector<std::string> ResourceNames(HMODULE module, LPCSTR type);

// The languages in which the module has one resource.
std::vector<WORD> ResourceLanguages(HMODULE module, LPCSTR type, LPCSTR name);
