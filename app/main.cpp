// The program entry: the runtime initialises the program, the floating-point state is set for
// the whole run, the installer window is loaded and the message loop runs until it closes.
#include <windows.h>

#include "app/install_action.h"
#include "runtime/core/program_header.h"
#include "runtime/core/startup.h"
#include "ui/installer_ids.h"
#include "ui/installer_window.h"
#include "ui/libraries.h"

namespace {

void RunInstallAction(rt::ArgValue*, int, const rt::ArgValue*) { app::InstallAction(); }

const rt::Routine kRoutines[] = {RunInstallAction};
static_assert(ui::kInstallActionRoutine == 0, "the design's click runs kRoutines[0]");

const rt::ProgramHeader kProgram{
    &ui::kInstallerWindow, 1,         ui::kLibraries,
    ui::kLibraryCount,     kRoutines, sizeof kRoutines / sizeof kRoutines[0],
};

int ProgramEntry() {
  rt::InitialiseProgram(kProgram);
  rt::ResetFloatingPoint();
  rt::LoadStartupWindow(ui::kInstallerWindowId);
  rt::RunMessageLoop();
  return 0;
}

}  // namespace

// The command line is not read: nothing outside the executable steers it.
int WINAPI WinMain(HINSTANCE, HINSTANCE, LPSTR, int) {
  rt::RestrictDllSearch();
  rt::EnforceRedirectionTrust();
  ProgramEntry();
  return rt::ExitProcessing();
}
