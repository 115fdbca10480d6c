// The driver against a small window program of its own: finding and reading its window, keys and
// clicks from this process, its message box, screenshots and exit codes.
#include "tests/driver/driver.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

namespace {

constexpr const char* kTitle = "驱动测试窗口";
constexpr const char* kClass = "VelmoraDriverHelper";
constexpr const char* kBoxTitle = "助手消息";
constexpr const char* kBoxText = "按钮已按下";
constexpr int kButtonId = 1001;

std::string helper_path() {
  const std::vector<std::string> args = driver::program_arguments();
  return args.empty() ? std::string() : driver::windows_path(args[0]);
}

// The helper, started with exit code base `base`, its window visible.
struct Helper {
  driver::Process process;
  HWND window = nullptr;
  HWND button = nullptr;
};

Helper start_helper(int base) {
  Helper h;
  h.process = driver::Process::start(helper_path(), {std::to_string(base)});
  if (!h.process.valid()) return h;
  h.window = driver::wait_window(h.process.id(), {kTitle, kClass, false});
  if (h.window == nullptr || !driver::wait_visible(h.window)) return h;
  h.button = GetDlgItem(h.window, kButtonId);
  return h;
}

TEST(Paths, UnixPathsBecomeDriveZ) {
  EXPECT_EQ(driver::windows_path("/work/main/build/x.exe"), "Z:\\work\\main\\build\\x.exe");
  EXPECT_EQ(driver::windows_path("C:\\Velmora"), "C:\\Velmora");
  EXPECT_EQ(driver::drive_c("Velmora/sub"), "C:\\Velmora\\sub");
  EXPECT_EQ(driver::folder_of("C:\\a\\b.exe"), "C:\\a");
}

TEST(Paths, CommandLineQuoting) {
  const struct {
    std::vector<std::string> args;
    std::string line;
  } cases[] = {
      {{"a.exe", "1"}, "a.exe 1"},
      {{"C:\\x y\\a.exe", ""}, "\"C:\\x y\\a.exe\" \"\""},
      {{"say \"hi\"", "end\\"}, "\"say \\\"hi\\\"\" end\\"},
      {{"dir\\ with\\"}, "\"dir\\ with\\\\\""},
  };
  for (const auto& c : cases) EXPECT_EQ(driver::command_line(c.args), c.line);
}

TEST(Process, ExitCodeAndCurrentFolder) {
  ASSERT_FALSE(helper_path().empty()) << "the helper's path is the first argument";
  Helper h = start_helper(40);
  ASSERT_TRUE(h.window);
  EXPECT_FALSE(h.process.exit_code().has_value());
  PostMessageA(h.window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(h.process.wait_exit());
  EXPECT_EQ(h.process.exit_code(), 40u);
}

TEST(Process, StartFailureAndTimeoutsAreReported) {
  driver::Process p;
  EXPECT_NONFATAL_FAILURE(p = driver::Process::start("C:\\no such\\program.exe"), "CreateProcessA");
  EXPECT_FALSE(p.valid());
  EXPECT_EQ(p.start_error(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_NONFATAL_FAILURE(driver::wait_until([] { return false; }, 100, "nothing"),
                          "timed out after 100 ms waiting for nothing");
}

TEST(Process, TerminateEndsARunningProgram) {
  Helper h = start_helper(0);
  ASSERT_TRUE(h.window);
  h.process.terminate();
  EXPECT_FALSE(h.process.running());
  EXPECT_EQ(h.process.exit_code(), 0xDEADu);
}

TEST(Window, PropertiesChildrenAndFocus) {
  Helper h = start_helper(0);
  ASSERT_TRUE(h.window);
  const driver::WindowInfo w = driver::read_window(h.window);
  EXPECT_EQ(w.text, kTitle);
  EXPECT_EQ(w.class_name, kClass);
  EXPECT_EQ(w.class_style, DWORD(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(w.style & (WS_CAPTION | WS_SYSMENU | WS_VISIBLE), LONG(WS_CAPTION | WS_SYSMENU | WS_VISIBLE));
  EXPECT_EQ(w.style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX), 0);
  EXPECT_EQ(w.ex_style & WS_EX_TOPMOST, 0);
  EXPECT_EQ(w.rect.left, 100);
  EXPECT_EQ(w.rect.top, 80);
  EXPECT_EQ(w.rect.right - w.rect.left, 400);
  EXPECT_EQ(w.rect.bottom - w.rect.top, 300);
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.enabled);

  const std::vector<driver::ChildInfo> kids = driver::children(h.window);
  ASSERT_EQ(kids.size(), 1u);
  const driver::ChildInfo& b = kids[0];
  EXPECT_EQ(b.hwnd, h.button);
  EXPECT_EQ(b.id, kButtonId);
  EXPECT_EQ(b.class_name, "Button");
  EXPECT_EQ(b.text, "按钮");
  EXPECT_EQ(b.rect.left, 20);
  EXPECT_EQ(b.rect.top, 30);
  EXPECT_EQ(b.rect.right, 120);
  EXPECT_EQ(b.rect.bottom, 70);
  EXPECT_EQ(b.style & (WS_CHILD | WS_VISIBLE | WS_TABSTOP), LONG(WS_CHILD | WS_VISIBLE | WS_TABSTOP));
  EXPECT_TRUE(b.visible);

  EXPECT_TRUE(driver::wait_focus(h.window, h.button));
}

// Which key input reaches the focused button of another process.
TEST(Input, Experiment) {
  for (int method = 0; method < 2; ++method) {
    Helper h = start_helper(0);
    ASSERT_TRUE(h.window);
    ASSERT_TRUE(driver::wait_focus(h.window, h.button));
    if (method == 0) driver::send_key(h.window, VK_SPACE);
    else driver::post_key(h.button, VK_SPACE);
    Sleep(1500);
    HWND box = driver::find_window(h.process.id(), {"", driver::kDialogClass, true});
    printf("method %d: box %p\n", method, (void*)box);
    if (box) driver::dismiss(box, IDOK);
    if (method == 0) driver::send_key(h.window, VK_ESCAPE);
    else driver::post_key(h.button, VK_ESCAPE);
    Sleep(1000);
    printf("method %d: running after esc %d\n", method, h.process.running());
  }
}

TEST(MessageBox, ReadAndDismiss) {
  Helper h = start_helper(10);
  ASSERT_TRUE(h.window);
  ASSERT_TRUE(driver::click_center(h.button));
  HWND box = driver::wait_dialog(h.process.id(), kBoxTitle);
  ASSERT_TRUE(box);
  const driver::MessageBoxInfo m = driver::read_message_box(box);
  EXPECT_EQ(m.title, kBoxTitle);
  EXPECT_EQ(m.text, kBoxText);
  ASSERT_EQ(m.buttons.size(), 2u);
  EXPECT_EQ(m.buttons[0].id, IDOK);
  EXPECT_EQ(m.buttons[1].id, IDCANCEL);
  printf("buttons: %s / %s\n", m.buttons[0].text.c_str(), m.buttons[1].text.c_str());
  EXPECT_TRUE(m.has_icon);
  EXPECT_EQ(m.owner, h.window);
  EXPECT_FALSE(IsWindowEnabled(h.window));
  ASSERT_TRUE(driver::dismiss(box, IDCANCEL));
  EXPECT_TRUE(IsWindowEnabled(h.window));
  PostMessageA(h.window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(h.process.wait_exit());
  EXPECT_EQ(h.process.exit_code(), DWORD(10 + IDCANCEL));
}

TEST(Screenshot, ClientShowsFaceColour) {
  Helper h = start_helper(0);
  ASSERT_TRUE(h.window);
  Sleep(500);
  const driver::Image shot = driver::capture_client(h.window);
  ASSERT_FALSE(shot.empty());
  RECT client{};
  GetClientRect(h.window, &client);
  EXPECT_EQ(shot.width(), client.right);
  EXPECT_EQ(shot.height(), client.bottom);
  EXPECT_EQ(shot.pixel(5, 5), driver::rgb_of(GetSysColor(COLOR_BTNFACE)));
  EXPECT_TRUE(shot.save_bmp(driver::screenshot_path("driver_helper.bmp")));
  const driver::Image screen = driver::capture_screen();
  EXPECT_EQ(screen.width(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_TRUE(screen.save_bmp(driver::screenshot_path("driver_screen.bmp")));
}

}  // namespace
