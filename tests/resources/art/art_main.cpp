/*
 * Starts the test program and gives the tests their access to the installer. main stores the two
 * converted paths before any test runs, and the tests and helpers read them from there. The
 * resource helpers take a module the caller has loaded and collect results through callbacks that
 * receive a vector's address.
 */
#include <windows.h>

#include <cstdint>
#include <cstdio>
#include <string>

#include <gtest/gtest.h>

#include "tests/resources/art/art_test.h"
#include "tests/support/gbk.h"
#include "tests/support/paths.h"

namespace {
// Empty until main fills them, so static initialisers must not read them.
std::string g_setup_exe;
std::string g_picture_file;

// A numeric name is no pointer to text: 3 becomes "#3". Returning TRUE continues the enumeration.
BOOL CALLBACK AddName(HMODULE, LPCSTR, LPSTR name, LONG_PTR out) {
  auto* names = reinterpret_cast<std::vector<std::string>*>(out);
  names->push_back(IS_INTRESOURCE(name) ? "#" + std::to_string(reinterpret_cast<uintptr_t>(name))
                                        : name);
  return TRUE;
}

BOOL CALLBACK AddLanguage(HMODULE, LPCSTR, LPCSTR, WORD language, LONG_PTR out) {
  reinterpret_cast<std::vector<WORD>*>(out)->push_back(language);
  return TRUE;
}
}  // namespace

const std::string& SetupExePath() { return g_setup_exe; }
const std::string& PictureFilePath() { return g_picture_file; }

rt::UniqueModule LoadSetupAsData() {
  return rt::UniqueModule(
      LoadLibraryExW(support::Wide(g_setup_exe).c_str(), nullptr, LOAD_LIBRARY_AS_DATAFILE));
}

std::vector<uint8_t> ResourceBytes(HMODULE module, LPCSTR type, LPCSTR name, WORD language) {
  HRSRC found = FindResourceExA(module, type, name, language);
  if (found == nullptr) return {};
  HGLOBAL loaded = LoadResource(module, found);  // not owned: part of the mapped module
  const auto* data = static_cast<const uint8_t*>(LockResource(loaded));
  return std::vector<uint8_t>(data, data + SizeofResource(module, found));
}

// With no resource of the type the callback never runs and the list stays empty.
std::vector<std::string> ResourceNames(HMODULE module, LPCSTR type) {
  std::vector<std::string> names;
  EnumResourceNamesA(module, type, AddName, reinterpret_cast<LONG_PTR>(&names));
  return names;
}

std::vector<WORD> ResourceLanguages(HMODULE module, LPCSTR type, LPCSTR name) {
  std::vector<WORD> languages;
  EnumResourceLanguagesA(module, type, name, AddLanguage, reinterpret_cast<LONG_PTR>(&languages));
  return languages;
}

int main(int argc, char** argv) {
  testing::InitGoogleTest(&argc, argv);
  // InitGoogleTest has already removed its own flags, leaving the program name and two paths.
  if (argc != 3) {
    std::fprintf(stderr, "usage: art_test VelmoraSetup.exe background.jpg\n");
    return 2;
  }
  g_setup_exe = support::WindowsPath(argv[1]);
  g_picture_file = support::WindowsPath(argv[2]);
  return RUN_ALL_TESTS();
}
