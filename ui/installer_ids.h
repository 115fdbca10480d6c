// Identifiers of the installer window and its components, as its design holds them.
#pragma once

#include <cstdint>

namespace ui {

inline constexpr uint32_t kInstallerWindowId = 0x52010001;  // the window as a whole
inline constexpr uint32_t kWindowComponentId = 0x06010000;  // the window's own events
inline constexpr uint32_t kZipComponentId = 0x16010010;     // ZIP压缩1
inline constexpr uint32_t kInstallButtonId = 0x16010004;    // 按钮1

}  // namespace ui
