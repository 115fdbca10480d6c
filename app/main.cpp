// The program entry: the runtime initialises the program, the floating-point state is set for
// the whole run, the installer window is loaded and the message loop runs until it closes.
#include <windows.h>

#include "app/program.h"
#include "runtime/core/startup.h"
#include "ui/installer_ids.h"

namespace {

int ProgramEntry() {
  rt::InitialiseProgram(app::kProgram);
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
