// What the driver's own test program shows, shared by it and by the test that drives it.
#pragma once

#include <windows.h>

namespace driver_helper {

constexpr const char* kClass = "VelmoraDriverHelper";
constexpr const char* kTitle = "驱动测试窗口";
constexpr const char* kButtonText = "按钮";
constexpr const char* kBoxTitle = "助手消息";
constexpr const char* kBoxText = "按钮已按下。\r\n第二行：多行的中文消息应当完整读出。";
constexpr UINT kDefaultBoxStyle = MB_OKCANCEL | MB_ICONINFORMATION;
constexpr RECT kWindowRect{100, 80, 500, 380};  // screen
constexpr RECT kButtonRect{20, 30, 120, 70};    // in the window's client area
constexpr int kButtonId = 1001;
constexpr int kHiddenId = 1002;
constexpr int kIconId = 1;  // the ICON of driver_helper.rc

}  // namespace driver_helper
