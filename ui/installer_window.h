// The installer window's design: the window, 按钮1 and ZIP压缩1, the binding of the button's
// click to the install action and of the unpacking's progress to the window's progress bar.
#pragma once

#include <cstdint>

#include "runtime/core/arg_value.h"
#include "runtime/core/design.h"

namespace ui {

// The place of the install action in the program's routine table.
inline constexpr uint32_t kInstallActionRoutine = 0;
// The place of ShowUnpackingProgress in it.
inline constexpr uint32_t kProgressRoutine = 1;

// ZIP压缩1's progress event: the installer window shows the percentage (args: one integer).
// It answers nothing, so the unpacking always runs to its end.
void ShowUnpackingProgress(rt::ArgValue* result, int argc, const rt::ArgValue* args);

extern const rt::WindowDesign kInstallerWindow;

}  // namespace ui
