// The runtime's side of a program's life: its start, the loading of its startup window, the
// message loop, its end, and the fatal-error report.
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/core/program_header.h"

namespace rt {

// SetDefaultDllDirectories, as looked up at run time: Windows 7 SP1 has it only with update
// KB2533623.
using SetDllDirectoriesCall = BOOL(WINAPI*)(DWORD);

// Restricts where DLLs are loaded from to the system folder, so that a DLL planted beside the
// executable (a download folder) is never loaded. Without `set`, or when it fails, the program
// does not run with the unsafe search order: the fatal-error report names the missing update.
void RestrictDllSearch(SetDllDirectoriesCall set);
// The same with the system's own SetDefaultDllDirectories. Called before anything else.
void RestrictDllSearch();

// Has the system refuse to follow, for this process, junctions and links that a
// non-administrator made (the redirection-trust mitigation). A system without it starts as
// before. Called next to RestrictDllSearch.
void EnforceRedirectionTrust();

// Reads and checks the program header and its window designs, and makes the executable's
// folder the current folder. A design that does not hold together does not come back.
void InitialiseProgram(const ProgramHeader& program);

// Floating point for the whole run: every exception masked, rounding to nearest, a 64-bit
// significand (x87 control word 0x037F).
void ResetFloatingPoint();

// Builds and shows the window `windowId` of the program's designs; returns at once. A window
// that cannot be found or created does not come back.
void LoadStartupWindow(uint32_t windowId);

// Processes messages until the quit message, which comes when the program's last window has
// been destroyed; returns at once if no window exists.
void RunMessageLoop();

// Destroys what is left of the program's windows; the exit code: the quit message's code.
int ExitProcessing();

// The fatal-error report: a message box with `reason`, then the process ends with exit code -1.
[[noreturn]] void FatalError(const char* reason);

// Out of memory: the fatal-error report with kReasonOutOfMemory, from whichever thread ran out.
// The report allocates too (its text); an allocation that fails while the same thread makes it
// ends the process at once with the report's exit code, and another thread that runs out
// meanwhile waits for that end.
[[noreturn]] void OutOfMemory();

inline constexpr char kReasonDesignUnreadable[] = "载入窗口模板数据段出错!";
inline constexpr char kReasonStartupWindow[] = "载入启动窗口失败";
inline constexpr char kReasonOutOfMemory[] = "内存不足";
inline constexpr char kReasonUnsafeDllSearch[] =
    "缺少Windows更新KB2533623，无法安全载入系统DLL，请安装该更新后重新运行";

}  // namespace rt
