// The message-box command as another process sees it: the box's title, text, buttons and icon,
// its modality, and the pressed button as the command's result.
#include <windows.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/driver/driver.h"
#include "tests/support/paths.h"

namespace {

constexpr char kDefaultTitle[] = "信息：";  // the title of a box whose title is omitted

std::string HostPath() {
  const std::vector<std::string> args = driver::ProgramArguments();
  return args.empty() ? std::string() : support::WindowsPath(args[0]);
}

TEST(MessageBoxCommand, AsTheUserSeesIt) {
  ASSERT_FALSE(HostPath().empty()) << "box_host's path is the first argument";
  const struct {
    const char* what;
    uint32_t style;
    const char* text;
    const char* title;  // null: omitted
    const char* shownTitle;
    std::vector<int> buttons;
    bool icon;
    bool systemModal;
    int press;
  } cases[] = {
      {"style 0, title omitted",
       0,
       "默认安装目录为C盘",
       nullptr,
       kDefaultTitle,
       {IDOK},
       false,
       false,
       IDOK},
      {"yes/no with a question icon and a title",
       MB_YESNO | MB_ICONQUESTION,
       "继续吗？",
       "标题",
       "标题",
       {IDYES, IDNO},
       true,
       false,
       IDNO},
      {"stop sign, task-modal asked for",
       MB_ICONHAND | MB_TASKMODAL,
       "安装失败",
       "错误",
       "错误",
       {IDOK},
       true,
       false,
       IDOK},
      {"system-modal: not made task-modal",
       MB_SYSTEMMODAL | MB_OKCANCEL,
       "系统",
       nullptr,
       kDefaultTitle,
       {IDOK, IDCANCEL},
       false,
       true,
       IDCANCEL},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::vector<std::string> args = {std::to_string(c.style), c.text};
    if (c.title) args.push_back(c.title);
    driver::Process host = driver::Process::Start(HostPath(), args);
    ASSERT_TRUE(host.valid());
    HWND box = driver::WaitDialog(host.id());
    ASSERT_TRUE(box);
    HWND own = driver::FindProcessWindow(host.id(), {"box host", "VelmoraBoxHost", false});
    ASSERT_TRUE(own);

    const driver::MessageBoxInfo info = driver::ReadMessageBox(box);
    EXPECT_EQ(info.title, c.shownTitle);
    EXPECT_EQ(info.text, c.text);
    EXPECT_EQ(info.owner, nullptr);
    std::vector<int> ids;
    for (const auto& b : info.buttons) ids.push_back(b.id);
    EXPECT_EQ(ids, c.buttons);
    EXPECT_EQ(info.icon != nullptr, c.icon);  // Wine keeps an empty icon control
    // Task-modal: every top-level window of the thread is disabled while the box is up.
    EXPECT_EQ(IsWindowEnabled(own) != FALSE, c.systemModal);
    EXPECT_EQ((info.ex_style & WS_EX_TOPMOST) != 0, c.systemModal);

    ASSERT_TRUE(driver::Dismiss(box, c.press));
    ASSERT_TRUE(host.WaitExit());
    EXPECT_EQ(host.ExitCode(), static_cast<DWORD>(c.press));
  }
}

}  // namespace
