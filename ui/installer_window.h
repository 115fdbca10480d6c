// The installer window's design: the window, 按钮1 and ZIP压缩1, and the binding of the
// button's click to the install action.
#pragma once

#include <cstdint>

#include "runtime/core/design.h"

namespace ui {

// The place of the install action in the program's routine table.
inline constexpr uint32_t kInstallActionRoutine = 0;

extern const rt::WindowDesign kInstallerWindow;

}  // namespace ui
