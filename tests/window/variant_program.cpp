// Test builds of the installer program: the installer's own design and libraries, each changed
// in one way that a test looks for. VARIANT picks the build:
//   probe           the button's click shows a box with the current folder and the x87 control word
//   broken_picture  the background picture's bytes are not a JPEG
//   broken_design   two components share an identifier
//   uncreatable     a component whose type cannot create it
//   missing_window  no design under the startup window's identifier
#include <windows.h>

#include <cwchar>
#include <vector>

#include "runtime/core/program_header.h"
#include "runtime/core/startup.h"
#include "ui/installer_ids.h"
#include "ui/installer_window.h"
#include "app/program.h"

namespace {

#define VARIANT_IS(name) (VARIANT_##name == VARIANT)
enum {
  VARIANT_probe = 1,
  VARIANT_broken_picture,
  VARIANT_broken_design,
  VARIANT_uncreatable,
  VARIANT_missing_window
};

// "<current folder>|<control word in hex>" in a box titled "probe".
void Probe(rt::ArgValue*, int, const rt::ArgValue*) {
  wchar_t folder[MAX_PATH] = {};
  GetCurrentDirectoryW(MAX_PATH, folder);
  unsigned short cw = 0;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  wchar_t text[MAX_PATH + 16];
  std::swprintf(text, MAX_PATH + 16, L"%ls|%04X", folder, cw);
  MessageBoxW(nullptr, text, L"probe",
              MB_OK | MB_TASKMODAL);  // disables the window, as the install action's box does
}

const rt::Routine kRoutines[] = {Probe};

constexpr uint8_t kNotAJpeg[] = {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'};
constexpr uint32_t kNotAJpegSize = sizeof kNotAJpeg;

constexpr uint32_t kUncreatableType = 0x00090001;
rt::CreatedComponent CannotCreate(uint32_t, const rt::ComponentDesign&, HWND, rt::EventSink*) {
  return {};
}
constexpr rt::ComponentType kUncreatableTypes[] = {{kUncreatableType, 0, CannotCreate, nullptr}};
constexpr rt::Library kUncreatableLibrary{kUncreatableType >> 16, kUncreatableTypes, 1};

rt::WindowDesign g_window = ui::kInstallerWindow;
std::vector<rt::ComponentDesign> g_components;
std::vector<const rt::Library*> g_libraries;
rt::ProgramHeader g_program{};

void MakeVariant() {
  g_components.assign(g_window.components, g_window.components + g_window.componentCount);
  g_libraries.assign(app::kLibraries, app::kLibraries + app::kLibraryCount);
  if (VARIANT_IS(broken_picture)) {
    g_window.properties.picture = kNotAJpeg;
    g_window.properties.pictureSize = &kNotAJpegSize;
  }
  if (VARIANT_IS(broken_design)) g_components[1].id = g_components[0].id;
  if (VARIANT_IS(uncreatable)) {
    rt::ComponentDesign c;
    c.id = 0x16010099;
    c.typeCode = kUncreatableType;
    g_components.push_back(c);
    g_libraries.push_back(&kUncreatableLibrary);
  }
  if (VARIANT_IS(missing_window)) g_window.windowId = ui::kInstallerWindowId + 1;
  g_window.components = g_components.data();
  g_window.componentCount = g_components.size();
  g_program = {&g_window, 1, g_libraries.data(), g_libraries.size(), kRoutines, 1};
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  rt::RestrictDllSearch();
  MakeVariant();
  rt::InitialiseProgram(g_program);
  rt::ResetFloatingPoint();
  rt::LoadStartupWindow(ui::kInstallerWindowId);
  rt::RunMessageLoop();
  return rt::ExitProcessing();
}
