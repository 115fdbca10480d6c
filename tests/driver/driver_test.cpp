// The driver against a small window program of its own: finding and reading its window, keys and
// clicks from this process, its message box, screenshots and exit codes.
#include "tests/driver/driver.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "runtime/win32/handles.h"
#include "tests/driver/driver_helper.h"
#include "tests/support/gbk.h"
#include "tests/support/paths.h"

namespace {

using namespace driver_helper;

std::string HelperPath() {
  const std::vector<std::string> args = driver::ProgramArguments();
  return args.empty() ? std::string() : support::WindowsPath(args[0]);
}

// The helper, started with exit code base `base` and the style of its box, its window visible.
struct Helper {
  driver::Process process;
  HWND window = nullptr;
  HWND button = nullptr;
};

Helper StartHelper(int base, UINT box_style = kDefaultBoxStyle, bool box_owned = true) {
  Helper h;
  h.process = driver::Process::Start(
      HelperPath(), {std::to_string(base), std::to_string(box_style), box_owned ? "1" : "0"});
  if (!h.process.valid()) return h;
  h.window = driver::WaitWindow(h.process.id(), {kTitle, kClass, false});
  if (h.window == nullptr || !driver::WaitVisible(h.window)) return h;
  h.button = GetDlgItem(h.window, kButtonId);
  return h;
}

// The words the system puts on the OK and Cancel buttons of a message box, in the language of its
// user interface (Wine's own, by the locale); empty for a language not listed here.
std::pair<std::string, std::string> OkAndCancelWords() {
  switch (PRIMARYLANGID(GetUserDefaultUILanguage())) {
    case LANG_CHINESE: return {"确定", "取消"};
    case LANG_ENGLISH: return {"OK", "Cancel"};
    default: return {};
  }
}

TEST(Paths, UnixPathsBecomeDriveZ) {
  EXPECT_EQ(support::WindowsPath("/work/main/build/x.exe"), "Z:\\work\\main\\build\\x.exe");
  EXPECT_EQ(support::WindowsPath("C:\\Velmora"), "C:\\Velmora");
  EXPECT_EQ(support::WindowsPath("C:/Velmora/sub"), "C:\\Velmora\\sub");
  EXPECT_EQ(support::WindowsPath("sub/x.txt"), "sub\\x.txt");
  EXPECT_EQ(driver::DriveC("Velmora/sub"), "C:\\Velmora\\sub");
  EXPECT_EQ(driver::FolderOf("C:\\a\\b.exe"), "C:\\a");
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
  for (const auto& c : cases) EXPECT_EQ(driver::CommandLine(c.args), c.line);
}

TEST(Pixels, CloseToAllowsATolerancePerChannel) {
  const driver::Rgb base{100, 150, 200};
  EXPECT_TRUE(driver::CloseTo(base, {103, 147, 200}, 3));
  EXPECT_FALSE(driver::CloseTo(base, {100, 150, 204}, 3));
  EXPECT_EQ(driver::RgbOf(RGB(1, 2, 3)), (driver::Rgb{1, 2, 3}));
}

// Every column and row of the screen can be reached exactly (the normalised coordinates of
// SendInput lose a pixel when rounded the wrong way).
TEST(Pointer, ReachesEveryColumnAndRow) {
  const int width = GetSystemMetrics(SM_CXSCREEN), height = GetSystemMetrics(SM_CYSCREEN);
  for (int x = 0; x < width; ++x) ASSERT_TRUE(driver::MovePointer({x, height / 2})) << x;
  for (int y = 0; y < height; ++y) ASSERT_TRUE(driver::MovePointer({width / 2, y})) << y;
}

TEST(Process, ExitCode) {
  ASSERT_FALSE(HelperPath().empty()) << "the helper's path is the first argument";
  Helper h = StartHelper(40);
  ASSERT_TRUE(h.window);
  EXPECT_FALSE(h.process.ExitCode().has_value());
  PostMessageW(h.window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(h.process.WaitExit());
  EXPECT_EQ(h.process.ExitCode(), 40u);
}

TEST(Process, CurrentFolderIsTheOneGivenOrOurs) {
  wchar_t ours[MAX_PATH] = {};
  ASSERT_NE(GetCurrentDirectoryW(MAX_PATH, ours), 0u);
  const struct {
    std::string given;
    std::string seen;
  } cases[] = {{"C:\\windows", "C:\\windows\\"}, {"", support::Gbk(ours) + "\\"}};
  for (const auto& c : cases) {
    driver::Process p = driver::Process::Start(HelperPath(), {"0"}, c.given);
    ASSERT_TRUE(driver::WaitWindow(p.id(), {kTitle, kClass, true}));
    EXPECT_EQ(driver::CurrentFolder(p), c.seen) << c.given;
  }
}

TEST(Process, StartFailureAndTimeoutsAreReported) {
  driver::Process p;
  EXPECT_NONFATAL_FAILURE(p = driver::Process::Start("C:\\no such\\program.exe"), "CreateProcessW");
  EXPECT_FALSE(p.valid());
  EXPECT_EQ(p.start_error(), DWORD(ERROR_FILE_NOT_FOUND));
  EXPECT_NONFATAL_FAILURE(driver::WaitUntil([] { return false; }, 100, "nothing"),
                          "timed out after 100 ms waiting for nothing");
}

TEST(Process, TerminateEndsARunningProgram) {
  Helper h = StartHelper(0);
  ASSERT_TRUE(h.window);
  h.process.Terminate();
  EXPECT_FALSE(h.process.Running());
  EXPECT_EQ(h.process.ExitCode(), 0xDEADu);
}

TEST(Window, PropertiesChildrenAndFocus) {
  Helper h = StartHelper(0);
  ASSERT_TRUE(h.window);
  const driver::WindowInfo w = driver::ReadWindow(h.window);
  EXPECT_EQ(w.text, kTitle);
  EXPECT_EQ(w.class_name, kClass);
  EXPECT_EQ(w.class_style, DWORD(CS_HREDRAW | CS_VREDRAW));
  EXPECT_EQ(w.style & (WS_CAPTION | WS_SYSMENU | WS_VISIBLE),
            LONG(WS_CAPTION | WS_SYSMENU | WS_VISIBLE));
  EXPECT_EQ(w.style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX), 0);
  EXPECT_EQ(w.ex_style & WS_EX_TOPMOST, 0);
  EXPECT_TRUE(EqualRect(&w.rect, &kWindowRect));
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.enabled);

  // Children in creation order, the hidden one too.
  const std::vector<driver::ChildInfo> kids = driver::Children(h.window);
  ASSERT_EQ(kids.size(), 2u);
  const driver::ChildInfo& b = kids[0];
  EXPECT_EQ(b.hwnd, h.button);
  EXPECT_EQ(b.id, kButtonId);
  EXPECT_EQ(b.class_name, "Button");
  EXPECT_EQ(b.text, kButtonText);
  EXPECT_TRUE(EqualRect(&b.rect, &kButtonRect));
  EXPECT_EQ(b.style & (WS_CHILD | WS_VISIBLE | WS_TABSTOP),
            LONG(WS_CHILD | WS_VISIBLE | WS_TABSTOP));
  EXPECT_TRUE(b.visible);
  EXPECT_EQ(kids[1].id, kHiddenId);
  EXPECT_EQ(kids[1].class_name, "Static");
  EXPECT_FALSE(kids[1].visible);
  EXPECT_EQ(kids[1].style & WS_VISIBLE, 0);

  EXPECT_TRUE(driver::WaitFocus(h.window, h.button));
}

// Keys from this process reach the helper's focused button both ways under Wine: SendInput (after
// SetForegroundWindow) and WM_KEYDOWN/WM_KEYUP posted to the button. Only SendInput carries
// modifiers that the program reads with GetKeyState.
enum class Via { kSendInput, kPostMessage };

bool press(const Helper& h, Via via, WORD key) {
  return via == Via::kSendInput ? driver::SendKey(h.window, key) : driver::PostKey(h.button, key);
}

class Keys : public testing::TestWithParam<Via> {};

TEST_P(Keys, SpaceClicksTheFocusedButtonAndEscCloses) {
  Helper h = StartHelper(20);
  ASSERT_TRUE(h.window);
  ASSERT_TRUE(driver::WaitFocus(h.window, h.button));
  ASSERT_TRUE(press(h, GetParam(), VK_SPACE));
  HWND box = driver::WaitDialog(h.process.id(), kBoxTitle);
  ASSERT_TRUE(box);
  ASSERT_TRUE(driver::Dismiss(box, IDOK));
  ASSERT_TRUE(driver::WaitFocus(h.window, h.button));
  ASSERT_TRUE(press(h, GetParam(), VK_ESCAPE));
  ASSERT_TRUE(h.process.WaitExit());
  EXPECT_EQ(h.process.ExitCode(), DWORD(20 + IDOK));
}

INSTANTIATE_TEST_SUITE_P(Driver, Keys, testing::Values(Via::kSendInput, Via::kPostMessage),
                         [](const auto& info) {
                           return std::string(info.param == Via::kSendInput ? "SendInput"
                                                                            : "PostMessage");
                         });

TEST(Modifiers, SendInputCarriesShift) {
  Helper h = StartHelper(30);
  ASSERT_TRUE(h.window);
  ASSERT_TRUE(driver::WaitFocus(h.window, h.button));
  // Shift+Esc must not close the window; the Space after it, handled in order, proves it was read.
  ASSERT_TRUE(driver::SendKey(h.window, VK_ESCAPE, driver::kShift));
  ASSERT_TRUE(driver::SendKey(h.window, VK_SPACE));
  HWND box = driver::WaitDialog(h.process.id(), kBoxTitle);
  ASSERT_TRUE(box);
  EXPECT_TRUE(h.process.Running());
  ASSERT_TRUE(driver::Dismiss(box, IDCANCEL));
  ASSERT_TRUE(driver::SendKey(h.window, VK_ESCAPE));
  ASSERT_TRUE(h.process.WaitExit());
  EXPECT_EQ(h.process.ExitCode(), DWORD(30 + IDCANCEL));
}

TEST(Window, ButtonTextIsDrawnInTheDefaultGuiFont) {
  Helper h = StartHelper(0);
  ASSERT_TRUE(h.window);
  // Another process's font handle cannot be read under Wine (WM_GETFONT is not sent across
  // processes): compare the drawn text with the same text drawn here.
  const driver::Rgb ink = driver::RgbOf(GetSysColor(COLOR_BTNTEXT));
  const driver::Rgb face = driver::RgbOf(GetSysColor(COLOR_BTNFACE));
  // Inside the button's frame and focus rectangle, on the face, only the text is drawn.
  RECT inner{};
  GetClientRect(h.button, &inner);
  InflateRect(&inner, -6, -6);
  // A window shown is not yet drawn: wait for the face inside the frame.
  const driver::Image inside = driver::WaitImage(
      [&] { return driver::CaptureClient(h.button).Crop(inner); },
      [&](const driver::Image& i) { return i.Pixel(0, 0) == face && i.InkBounds(face); },
      "the button drawn");
  ASSERT_FALSE(inside.empty());
  const driver::Image text = inside.Crop(*inside.InkBounds(face));
  const auto reference = [&](int stock) {
    const driver::Image r =
        driver::RenderText(kButtonText, static_cast<HFONT>(GetStockObject(stock)), ink, face);
    const std::optional<RECT> inked = r.InkBounds(face);
    return inked ? r.Crop(*inked) : driver::Image();
  };
  EXPECT_TRUE(text == reference(DEFAULT_GUI_FONT));
  EXPECT_FALSE(text == reference(SYSTEM_FONT));
}

TEST(MessageBoxes, ReadByClickAndDismiss) {
  Helper h = StartHelper(10);
  ASSERT_TRUE(h.window);
  ASSERT_TRUE(driver::ClickCenter(h.button));
  HWND box = driver::WaitDialog(h.process.id(), kBoxTitle);
  ASSERT_TRUE(box);
  const driver::MessageBoxInfo m = driver::ReadMessageBox(box);
  EXPECT_EQ(m.title, kBoxTitle);
  EXPECT_EQ(m.text, kBoxText);
  ASSERT_EQ(m.buttons.size(), 2u);
  EXPECT_EQ(m.buttons[0].id, IDOK);
  EXPECT_EQ(m.buttons[1].id, IDCANCEL);
  const auto [ok, cancel] = OkAndCancelWords();
  if (ok.empty()) {
    ADD_FAILURE() << "no button words known for interface language " << GetUserDefaultUILanguage();
  } else {
    EXPECT_EQ(m.buttons[0].text, ok);
    EXPECT_EQ(m.buttons[1].text, cancel);
  }
  EXPECT_EQ(m.owner, h.window);
  EXPECT_FALSE(IsWindowEnabled(h.window));
  EXPECT_EQ(m.ex_style & WS_EX_TOPMOST, 0);
  // The icon: the system's information icon.
  ASSERT_TRUE(m.has_icon);
  EXPECT_EQ(driver::MessageBoxIcon(m), UINT(MB_ICONINFORMATION));
  EXPECT_TRUE(driver::CaptureWindow(box).SaveBmp(driver::ScreenshotPath("driver_box.bmp")));

  ASSERT_TRUE(driver::Dismiss(box, IDCANCEL));
  EXPECT_TRUE(IsWindowEnabled(h.window));
  PostMessageW(h.window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(h.process.WaitExit());
  EXPECT_EQ(h.process.ExitCode(), DWORD(10 + IDCANCEL));
}

TEST(Screenshot, ClientAndScreenAndBmpFile) {
  Helper h = StartHelper(0);
  ASSERT_TRUE(h.window);
  const driver::Rgb face = driver::RgbOf(GetSysColor(COLOR_BTNFACE));
  const driver::Image shot =
      driver::WaitImage([&] { return driver::CaptureClient(h.window); },
                        [&](const driver::Image& i) { return i.Pixel(5, 5) == face; },
                        "the helper's client area drawn");
  ASSERT_FALSE(shot.empty());
  RECT client{};
  GetClientRect(h.window, &client);
  EXPECT_EQ(shot.width(), client.right);
  EXPECT_EQ(shot.height(), client.bottom);
  // The whole screen holds the same pixels where the client area is (once the window is drawn to
  // the end: the focus rectangle comes after the face).
  const driver::WindowInfo w = driver::ReadWindow(h.window);
  const RECT on_screen{w.client_origin.x, w.client_origin.y, w.client_origin.x + client.right,
                       w.client_origin.y + client.bottom};
  driver::Image screen;
  EXPECT_TRUE(driver::WaitUntil(
      [&] {
        screen = driver::CaptureScreen();
        return screen.Crop(on_screen) == driver::CaptureClient(h.window);
      },
      driver::kDefaultTimeoutMs, "the screen and the client area to show the same"));
  EXPECT_EQ(screen.width(), GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(screen.height(), GetSystemMetrics(SM_CYSCREEN));

  const std::string path = driver::ScreenshotPath("driver_helper.bmp");
  ASSERT_TRUE(shot.SaveBmp(path));
  WIN32_FILE_ATTRIBUTE_DATA file{};
  ASSERT_TRUE(GetFileAttributesExW(support::Wide(path).c_str(), GetFileExInfoStandard, &file));
  const DWORD row = (DWORD(shot.width()) * 3 + 3) & ~3u;
  EXPECT_EQ(file.nFileSizeLow, 14 + 40 + row * DWORD(shot.height()));
  EXPECT_TRUE(screen.SaveBmp(driver::ScreenshotPath("driver_screen.bmp")));
}

// Message boxes of every kind the install action shows: their buttons, icon, owner, modality, and
// the three ways to press a button.
enum class Press { kCommand, kClick, kEnter };

struct BoxCase {
  const char* name;
  UINT style;
  bool owned;
  UINT buttons;
  UINT icon;
  bool window_disabled;
  bool topmost;
  Press press;
  int answer;  // the first button's id
};

class Boxes : public testing::TestWithParam<BoxCase> {};

TEST_P(Boxes, ReadAndPress) {
  const BoxCase& c = GetParam();
  Helper h = StartHelper(50, c.style, c.owned);
  ASSERT_TRUE(h.window);
  ASSERT_TRUE(driver::WaitFocus(h.window, h.button));
  ASSERT_TRUE(driver::SendKey(h.window, VK_SPACE));
  HWND box = driver::WaitDialog(h.process.id(), kBoxTitle);
  ASSERT_TRUE(box);
  const driver::MessageBoxInfo m = driver::ReadMessageBox(box);
  EXPECT_EQ(m.text, kBoxText);
  EXPECT_EQ(driver::MessageBoxButtons(m), c.buttons);
  EXPECT_EQ(m.icon != nullptr, c.icon != 0);
  EXPECT_EQ(driver::MessageBoxIcon(m), c.icon);
  EXPECT_EQ(m.owner, c.owned ? h.window : nullptr);
  EXPECT_EQ(IsWindowEnabled(h.window) == FALSE, c.window_disabled);
  EXPECT_EQ((m.ex_style & WS_EX_TOPMOST) != 0, c.topmost);
  ASSERT_FALSE(m.buttons.empty());
  switch (c.press) {
    case Press::kCommand: ASSERT_TRUE(driver::Dismiss(box, c.answer)); break;
    case Press::kClick:
      ASSERT_TRUE(driver::ClickCenter(m.buttons.front().hwnd));
      ASSERT_TRUE(driver::WaitGone(box));
      break;
    case Press::kEnter:  // the first button is the default one
      ASSERT_TRUE(driver::SendKey(box, VK_RETURN));
      ASSERT_TRUE(driver::WaitGone(box));
      break;
  }
  ASSERT_TRUE(driver::SendKey(h.window, VK_ESCAPE));
  ASSERT_TRUE(h.process.WaitExit());
  EXPECT_EQ(h.process.ExitCode(), DWORD(50 + c.answer));
}

const BoxCase kBoxCases[] = {
    {"TaskModalStopWithoutOwner", MB_OK | MB_ICONHAND | MB_TASKMODAL, false, MB_OK, MB_ICONHAND,
     true, false, Press::kCommand, IDOK},
    {"OwnedQuestion", MB_YESNO | MB_ICONQUESTION, true, MB_YESNO, MB_ICONQUESTION, true, false,
     Press::kClick, IDYES},
    {"SystemModalWarningWithoutOwner", MB_OKCANCEL | MB_ICONEXCLAMATION | MB_SYSTEMMODAL, false,
     MB_OKCANCEL, MB_ICONEXCLAMATION, false, true, Press::kEnter, IDOK},
    {"OwnedRetryWithoutIcon", MB_RETRYCANCEL, true, MB_RETRYCANCEL, 0, true, false, Press::kEnter,
     IDRETRY},
};

INSTANTIATE_TEST_SUITE_P(Driver, Boxes, testing::ValuesIn(kBoxCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST(MessageBoxes, CloseButtonDoesNothingWhileTheBoxIsShown) {
  Helper h = StartHelper(60);
  ASSERT_TRUE(h.window);
  const std::optional<POINT> close = driver::CloseButton(h.window);
  ASSERT_TRUE(close);
  ASSERT_TRUE(driver::ClickCenter(h.button));
  HWND box = driver::WaitDialog(h.process.id(), kBoxTitle);
  ASSERT_TRUE(box);
  ASSERT_TRUE(driver::ClickScreen(*close));
  // Input is handled in order: once Enter has closed the box, the click before it has been seen.
  ASSERT_TRUE(driver::SendKey(box, VK_RETURN));
  ASSERT_TRUE(driver::WaitGone(box));
  EXPECT_TRUE(IsWindow(h.window));
  ASSERT_TRUE(driver::ClickScreen(*close));
  ASSERT_TRUE(h.process.WaitExit());
  EXPECT_EQ(h.process.ExitCode(), DWORD(60 + IDOK));
}

TEST(Window, CaptionShowsTheSmallIcon) {
  Helper h = StartHelper(0);
  ASSERT_TRUE(h.window);
  // The helper's icons are opaque, so they look the same on any background.
  const rt::UniqueIcon small = driver::LoadProgramIcon(HelperPath(), kIconId, 16);
  const rt::UniqueIcon large = driver::LoadProgramIcon(HelperPath(), kIconId, 32);
  ASSERT_TRUE(small);
  ASSERT_TRUE(large);
  const driver::Image small_drawn = driver::RenderIcon(small.get(), 16, {});
  const driver::Image large_drawn = driver::RenderIcon(large.get(), 32, {});
  const driver::Image window =
      driver::WaitImage([&] { return driver::CaptureWindow(h.window); },
                        [&](const driver::Image& i) { return i.Find(small_drawn).has_value(); },
                        "the small icon in the caption");
  ASSERT_FALSE(window.empty());
  const driver::WindowInfo w = driver::ReadWindow(h.window);
  const std::optional<POINT> at = window.Find(small_drawn);
  ASSERT_TRUE(at);
  EXPECT_LT(at->y + 16, w.client_origin.y - w.rect.top);  // above the client area
  EXPECT_LT(at->x, 40);                                   // at the left of the caption
  EXPECT_FALSE(window.Find(large_drawn).has_value());
}

TEST(Window, FocusComesBackAfterDeactivation) {
  Helper h = StartHelper(0);
  ASSERT_TRUE(h.window);
  ASSERT_TRUE(driver::WaitFocus(h.window, h.button));
  {
    const rt::UniqueWindow other = driver::ShowOwnWindow();
    ASSERT_TRUE(other);
    EXPECT_TRUE(driver::WaitUntil([&] { return driver::FocusedWindow(h.window) != h.button; },
                                  driver::kDefaultTimeoutMs, "the helper to lose the focus"));
  }
  ASSERT_TRUE(driver::BringToForeground(h.window));
  EXPECT_TRUE(driver::WaitFocus(h.window, h.button));
}

}  // namespace
