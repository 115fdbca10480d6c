#include "runtime/core/startup.h"

#include <windows.h>

#include <float.h>

#include <memory>
#include <string>
#include <vector>

#include "runtime/core/design_check.h"
#include "runtime/core/window.h"
#include "runtime/win32/files.h"
#include "runtime/win32/system_function.h"
#include "runtime/win32/windowing.h"

namespace rt {
namespace {

constexpr char kFatalTitle[] = "错误";
constexpr char kFatalHead[] = "运行时出错!\r\n\r\n错误信息：";
constexpr char kFatalTail[] = "\r\n";
constexpr UINT kFatalStyle = MB_OK | MB_ICONHAND;  // 0x10
constexpr UINT kFatalExitCode = static_cast<UINT>(-1);

// The program's state; all of it lives on the one user-interface thread.
struct Runtime {
  const ProgramHeader* program = nullptr;
  std::vector<std::unique_ptr<RuntimeWindow>> windows;
  bool loopRunning = false;
  int quitCode = 0;
};

Runtime& State() {
  static Runtime runtime;
  return runtime;
}

bool AnyWindowLeft() {
  for (const auto& w : State().windows) {
    if (w->Handle()) return true;
  }
  return false;
}

void WindowDestroyed() {
  if (State().loopRunning && !AnyWindowLeft()) PostQuitMessage(0);
}

bool CheckProgram(const ProgramHeader& program) {
  if ((program.libraryCount > 0 && !program.libraries) ||
      (program.routineCount > 0 && !program.routines)) {
    return false;
  }
  for (size_t i = 0; i < program.routineCount; ++i) {
    if (!program.routines[i]) return false;
  }
  std::vector<TypeInfo> types;
  for (size_t l = 0; l < program.libraryCount; ++l) {
    const Library* library = program.libraries[l];
    if (!library || (library->typeCount > 0 && !library->types)) return false;
    for (size_t t = 0; t < library->typeCount; ++t) {
      const ComponentType& type = library->types[t];
      if (!type.create) return false;
      types.push_back({library->number, type.typeCode, type.events});
    }
  }
  ProgramView view{program.windows, program.windowCount, kWindowType,
                   types.data(),    types.size(),        program.routineCount};
  return CheckDesign(view) == DesignFault::None;
}

}  // namespace

void RestrictDllSearch(SetDllDirectoriesCall set) {
  if (!set || !set(LOAD_LIBRARY_SEARCH_SYSTEM32)) FatalError(kReasonUnsafeDllSearch);
}

void RestrictDllSearch() {
  RestrictDllSearch(
      SystemFunction<SetDllDirectoriesCall>(L"kernel32.dll", "SetDefaultDllDirectories"));
}

// Newer than the headers of the oldest target: the policy's number in PROCESS_MITIGATION_POLICY
// and its flag bit EnforceRedirectionTrust (PROCESS_MITIGATION_REDIRECTION_TRUST_POLICY).
constexpr int kProcessRedirectionTrustPolicy = 16;
constexpr DWORD kEnforceRedirectionTrust = 0x1;

// RedirectionGuard: with EnforceRedirectionTrust set, the process does not follow file-system
// junctions made by non-administrators (Microsoft Learn, "PROCESS_MITIGATION_REDIRECTION_TRUST_
// POLICY structure"; SetProcessMitigationPolicy). Systems without the function, or that refuse
// the policy, start as before; Wine has neither junctions nor the policy.
void EnforceRedirectionTrust() {
  using SetPolicy = BOOL(WINAPI*)(int, void*, SIZE_T);
  const auto set = SystemFunction<SetPolicy>(L"kernel32.dll", "SetProcessMitigationPolicy");
  DWORD flags = kEnforceRedirectionTrust;
  if (set) set(kProcessRedirectionTrustPolicy, &flags, sizeof flags);
}

void InitialiseProgram(const ProgramHeader& program) {
  if (!CheckProgram(program)) FatalError(kReasonDesignUnreadable);
  State().program = &program;
  EnterExecutableFolder();
}

void ResetFloatingPoint() { _controlfp(_MCW_EM | _RC_NEAR | _PC_64, _MCW_EM | _MCW_RC | _MCW_PC); }

void LoadStartupWindow(uint32_t windowId) {
  Runtime& rt = State();
  const WindowDesign* design = nullptr;
  if (rt.program) {
    for (size_t i = 0; i < rt.program->windowCount && !design; ++i) {
      if (rt.program->windows[i].windowId == windowId) design = &rt.program->windows[i];
    }
  }
  if (!design) FatalError(kReasonStartupWindow);
  std::unique_ptr<RuntimeWindow> window =
      RuntimeWindow::Load(*rt.program, *design, WindowDestroyed);
  if (!window) FatalError(kReasonStartupWindow);
  rt.windows.push_back(std::move(window));
}

void RunMessageLoop() {
  Runtime& rt = State();
  if (!AnyWindowLeft()) return;
  rt.loopRunning = true;
  MSG msg{};
  for (;;) {
    const BOOL got = GetMessageW(&msg, nullptr, 0, 0);
    if (got == 0) {
      rt.quitCode = static_cast<int>(msg.wParam);
      break;
    }
    if (got == -1) break;
    bool handled = false;
    if (msg.hwnd && (msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN)) {
      HWND root = GetAncestor(msg.hwnd, GA_ROOT);
      for (const auto& w : rt.windows) {
        if (w->Handle() && w->Handle() == root) {
          handled = w->PreTranslate(msg);
          break;
        }
      }
    }
    if (handled) continue;
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  rt.loopRunning = false;
}

int ExitProcessing() {
  State().windows.clear();
  return State().quitCode;
}

void FatalError(const char* reason) {
  const std::string text = std::string(kFatalHead) + reason + kFatalTail;
  ShowMessageBox(text.c_str(), kFatalTitle, kFatalStyle);  // no owner window
  ExitProcess(kFatalExitCode);
}

void OutOfMemory() {
  static LONG reporter = 0;  // the id of the thread that reports, once one does
  const LONG self = static_cast<LONG>(GetCurrentThreadId());
  const LONG first = InterlockedCompareExchange(&reporter, self, 0);
  if (first == self) ExitProcess(kFatalExitCode);
  if (first != 0) {
    for (;;) Sleep(INFINITE);
  }
  FatalError(kReasonOutOfMemory);
}

}  // namespace rt
