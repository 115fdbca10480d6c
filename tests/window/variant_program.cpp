// Test builds of the installer program: the installer's own design and libraries, each changed
// in one way that a test looks for. VARIANT picks the build:
//   probe           the button's click shows a box with the current folder and the x87 control word
//   broken_picture  the background picture's bytes are not a JPEG (variant_resources.rc)
//   broken_design   two components share an identifier
//   uncreatable     a component whose type cannot create it
//   missing_window  no design under the startup window's identifier
//   slow_install    the installer's own install action, slowed at every progress report of
//                   the archive's writing and of its unpacking: a long install
//   no_dll_directories  started as on a Windows 7 SP1 without SetDefaultDllDirectories
//   out_of_memory   the installer's own install action, its unpacking running out of memory at
//                   the first progress report, with entries already written
// Each links the installer's failure paths of the standard library (app/std_support.cpp).
#include <windows.h>

#include <cwchar>
#include <vector>

#include "app/extract/component_operation.h"
#include "app/program.h"
#include "runtime/compress/zip_component.h"
#include "runtime/core/core_library.h"
#include "runtime/core/core_types.h"
#include "runtime/core/program_header.h"
#include "runtime/core/startup.h"
#include "tests/window/variant_resources.h"
#include "ui/installer_ids.h"
#include "ui/installer_window.h"

namespace {

#define VARIANT_IS(name) (VARIANT_##name == VARIANT)
enum {
  VARIANT_probe = 1,
  VARIANT_broken_picture,
  VARIANT_broken_design,
  VARIANT_uncreatable,
  VARIANT_missing_window,
  VARIANT_slow_install,
  VARIANT_no_dll_directories,
  VARIANT_out_of_memory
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

const rt::Routine kRoutines[] = {Probe, ui::ShowUnpackingProgress};

constexpr uint32_t kUncreatableType = 0x00090001;
rt::CreatedComponent CannotCreate(uint32_t, const rt::ComponentDesign&, HWND, rt::EventSink*) {
  return {};
}
constexpr rt::ComponentType kUncreatableTypes[] = {{kUncreatableType, 0, CannotCreate, nullptr}};
constexpr rt::Library kUncreatableLibrary{kUncreatableType >> 16, kUncreatableTypes, 1};

// Each progress report of the install is shown kSlowRepeats times, kSlowStepMs apart: for the
// installer's payload (the archive written in 9 pieces, then 22 entries and the end) about 10 s
// in all, longer than Windows waits before it takes a window that processes no messages for
// hung.
constexpr DWORD kSlowStepMs = 100;
constexpr int kSlowRepeats = 3;

void SlowProgress(rt::ArgValue* result, int argc, const rt::ArgValue* args) {
  for (int i = 0; i < kSlowRepeats; ++i) {
    ui::ShowUnpackingProgress(result, argc, args);
    Sleep(kSlowStepMs);
  }
}

const rt::Routine kSlowRoutines[] = {app::kProgram.routines[ui::kInstallActionRoutine],
                                     SlowProgress};

// An allocation that no heap of a 32-bit process can give.
constexpr size_t kMoreThanAnyHeap = static_cast<size_t>(-1);
void* volatile g_block = nullptr;

class ExhaustingProgress final : public rt::ExtractProgress {
 public:
  bool OnProgress(int32_t) override {
    g_block = ::operator new(kMoreThanAnyHeap);  // does not come back
    return true;
  }
};

int32_t ExhaustingExtract(const char* archivePath, const char* destination,
                          const char* installedFolder, rt::ExtractProgress*) {
  ExhaustingProgress exhausting;
  return extract::ExtractForComponent(archivePath, destination, installedFolder, &exhausting);
}

rt::CreatedComponent CreateExhaustingZip(uint32_t windowId, const rt::ComponentDesign& design,
                                         HWND parent, rt::EventSink* sink) {
  return {rt::ZipComponent::Create(windowId, design.id, parent, sink, ExhaustingExtract), nullptr};
}
constexpr rt::ComponentType kExhaustingTypes[] = {
    {rt::kZipComponentTypeCode, rt::EventBit(rt::kProgressEvent), CreateExhaustingZip, nullptr}};
constexpr rt::Library kExhaustingCompression{rt::kZipComponentTypeCode >> 16, kExhaustingTypes, 1};

rt::WindowDesign g_window = ui::kInstallerWindow;
std::vector<rt::ComponentDesign> g_components;
std::vector<const rt::Library*> g_libraries;
rt::ProgramHeader g_program{};

void MakeVariant() {
  g_components.assign(g_window.components, g_window.components + g_window.componentCount);
  g_libraries.assign(app::kLibraries, app::kLibraries + app::kLibraryCount);
  if (VARIANT_IS(broken_picture)) {
    g_window.properties.pictureResource = VARIANT_NOT_A_JPEG_RESOURCE;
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
  g_program = {&g_window, 1, g_libraries.data(), g_libraries.size(), kRoutines, 2};
  if (VARIANT_IS(slow_install)) {
    g_program.routines = kSlowRoutines;
    g_program.routineCount = 2;
  }
  if (VARIANT_IS(out_of_memory)) {
    g_libraries = {&rt::CoreLibrary(), &kExhaustingCompression};
    g_program = {&g_window,
                 1,
                 g_libraries.data(),
                 g_libraries.size(),
                 app::kProgram.routines,
                 app::kProgram.routineCount};
  }
}

void RestrictDllSearch() {
  if (VARIANT_IS(no_dll_directories)) {
    rt::RestrictDllSearch(nullptr);  // what the lookup gives there
  } else {
    rt::RestrictDllSearch();
  }
}

}  // namespace

int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  RestrictDllSearch();
  MakeVariant();
  rt::InitialiseProgram(g_program);
  rt::ResetFloatingPoint();
  rt::LoadStartupWindow(ui::kInstallerWindowId);
  rt::RunMessageLoop();
  return rt::ExitProcessing();
}
