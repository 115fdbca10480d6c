// The installer window seen from a second process: the real installer and test builds of it,
// started, read, typed at, clicked and closed the way a user would.
//
// Arguments (Unix paths): the installer, then the test builds probe, broken_picture,
// broken_design, uncreatable, missing_window, slow_install, no_dll_directories, out_of_memory.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "resources/picture.h"
#include "runtime/core/busy_progress.h"
#include "runtime/win32/handles.h"
#include "tests/driver/driver.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/picture.h"

namespace {

constexpr const char* kTitle = "Velmora安装程序";
constexpr const char* kFatalTitle = "错误";
constexpr const char* kErrorTitle = "错误";  // the install action's error box
constexpr const char* kArchiveNotWrittenHead = "安装失败：无法在C盘根目录写入临时安装包。";
constexpr const char* kProbeTitle = "probe";
constexpr const char* kClosingTitle = "信息：";  // the install action's box, no title of its own
constexpr const char* kClosingMessage =
    "默认安装目录为C盘，安装后请勿随意修改文件，否则会导致程序无法正常运行";
constexpr const char* kFatalDesign = "运行时出错!\r\n\r\n错误信息：载入窗口模板数据段出错!\r\n";
constexpr const char* kFatalLoad = "运行时出错!\r\n\r\n错误信息：载入启动窗口失败\r\n";
constexpr const char* kFatalDllSearch =
    "运行时出错!\r\n\r\n错误信息：缺少Windows更新KB2533623，无法安全载入系统DLL，"
    "请安装该更新后重新运行\r\n";
constexpr const char* kFatalOutOfMemory = "运行时出错!\r\n\r\n错误信息：内存不足\r\n";
constexpr DWORD kFatalExitCode = 0xFFFFFFFF;
constexpr LONG kWindowStyle = 0x02C80000;
constexpr LONG kButtonStyle = 0x44012F00;
constexpr RECT kButtonRect{704, 536, 760, 576};
// How long a key that must do nothing gets to do something anyway.
constexpr DWORD kQuietMs = 700;

enum Program {
  kInstaller,
  kProbe,
  kBrokenPicture,
  kBrokenDesign,
  kUncreatable,
  kMissingWindow,
  kSlowInstall,
  kNoDllDirectories,
  kOutOfMemory
};

std::string ProgramPath(Program p) {
  const std::vector<std::string> args = driver::ProgramArguments();
  return size_t(p) < args.size() ? support::WindowsPath(args[p]) : std::string();
}

struct Running {
  driver::Process process;
  HWND window = nullptr;
  HWND button = nullptr;
};

// Starts `program` and waits for its window to be shown with the focus on its button.
Running Start(Program program, const std::vector<std::string>& args = {},
              const std::string& folder = {}) {
  Running r;
  const std::string path = ProgramPath(program);
  if (path.empty()) {
    ADD_FAILURE() << "program " << program << " not among the arguments";
    return r;
  }
  r.process = driver::Process::Start(path, args, folder);
  if (!r.process.valid()) return r;
  r.window = driver::WaitWindow(r.process.id(), {kTitle, "", true});
  if (!r.window) return r;
  for (const driver::ChildInfo& c : driver::Children(r.window)) {
    if (c.class_name == "Button") r.button = c.hwnd;
  }
  if (r.button) driver::WaitFocus(r.window, r.button);
  return r;
}

// Nothing happens for a moment: the window stays, and no box shows.
void ExpectNothingHappens(const Running& r) {
  Sleep(kQuietMs);
  EXPECT_TRUE(IsWindow(r.window));
  EXPECT_TRUE(r.process.Running());
  EXPECT_TRUE(driver::TopLevelWindows(r.process.id(), {"", driver::kDialogClass, true}).empty());
}

void CloseAndExpectExitZero(Running& r) {
  PostMessageW(r.window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(r.process.WaitExit());
  EXPECT_EQ(r.process.ExitCode(), 0u);
}

// The close button's middle, in the window's client coordinates (it lies above the client area).
POINT CloseButton(HWND window) {
  const driver::WindowInfo w = driver::ReadWindow(window);
  const int frame = GetSystemMetrics(SM_CXFIXEDFRAME), caption = GetSystemMetrics(SM_CYCAPTION);
  POINT screen{w.rect.right - frame - GetSystemMetrics(SM_CXSIZE) / 2,
               w.rect.top + GetSystemMetrics(SM_CYFIXEDFRAME) + caption / 2};
  return POINT{screen.x - w.client_origin.x, screen.y - w.client_origin.y};
}

// Another window takes the activation and gives it back: the button has the focus again.
TEST(Window, FocusComesBackToTheButtonAfterDeactivation) {
  Running r = Start(kInstaller);
  ASSERT_TRUE(r.window);
  rt::UniqueWindow other = driver::ShowOwnWindow();
  ASSERT_TRUE(other);
  EXPECT_NE(GetForegroundWindow(), r.window);
  ASSERT_TRUE(driver::BringToForeground(r.window));
  EXPECT_TRUE(driver::WaitFocus(r.window, r.button));
  other.reset();
  CloseAndExpectExitZero(r);
}

// The picture stretched onto the client area, worked out apart from the program, to compare a
// screenshot with.
driver::Image ExpectedPicture(int width, int height) {
  driver::Image out(width, height);
  const std::vector<uint32_t> pixels = support::StretchedPixels(
      {res::BackgroundPicture().bytes, res::BackgroundPicture().size}, width, height);
  if (pixels.empty()) {
    ADD_FAILURE() << "the background picture does not decode";
    return out;
  }
  memcpy(out.data(), pixels.data(), pixels.size() * 4);
  return out;
}

bool InButton(int x, int y) {
  return x >= kButtonRect.left - 2 && x < kButtonRect.right + 2 && y >= kButtonRect.top - 2 &&
         y < kButtonRect.bottom + 2;
}

// The whole screen once the window's client area shows the picture.
driver::Image ScreenWhenPainted(HWND window) {
  const driver::WindowInfo w = driver::ReadWindow(window);
  const int cx = w.client.right / 2, cy = w.client.bottom / 2;
  const driver::Rgb centre = ExpectedPicture(w.client.right, w.client.bottom).Pixel(cx, cy);
  return driver::WaitImage([] { return driver::CaptureScreen(); },
                           [&](const driver::Image& shot) {
                             const int x = w.client_origin.x + cx, y = w.client_origin.y + cy;
                             return x >= 0 && y >= 0 && x < shot.width() && y < shot.height() &&
                                    driver::CloseTo(shot.Pixel(x, y), centre, 8);
                           },
                           "the picture on the screen");
}

// ---- On every desktop size ----------------------------------------------------------------

struct Placement {
  int screenWidth, screenHeight;
  RECT outer;
};
constexpr Placement kPlacements[] = {
    {1920, 1080, {558, 231, 1362, 849}},
    {1366, 768, {281, 75, 1085, 693}},
    {1023, 768, {109, 75, 913, 693}},
    {800, 600, {-2, -9, 802, 609}},
};

TEST(Geometry, CentredWithTruncationAndNotMovedOntoTheScreen) {
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const Placement* expected = nullptr;
  for (const Placement& p : kPlacements) {
    if (p.screenWidth == sw && p.screenHeight == sh) expected = &p;
  }
  ASSERT_NE(expected, nullptr) << "no expected placement for a desktop of " << sw << "x" << sh;
  Running r = Start(kInstaller);
  ASSERT_TRUE(r.window);
  const RECT got = driver::ReadWindow(r.window).rect;
  EXPECT_EQ(got.left, expected->outer.left);
  EXPECT_EQ(got.top, expected->outer.top);
  EXPECT_EQ(got.right, expected->outer.right);
  EXPECT_EQ(got.bottom, expected->outer.bottom);
  const driver::Image shot = ScreenWhenPainted(r.window);
  EXPECT_TRUE(shot.SaveBmp(
      driver::ScreenshotPath("window-" + std::to_string(sw) + "x" + std::to_string(sh) + ".bmp")));
  CloseAndExpectExitZero(r);
}

// ---- At the display's DPI ------------------------------------------------------------------
// Run at 96 with the rest, and on benches of 120, 144 and 192 DPI. Under Wine this process runs
// at the same DPI as the installer, which Wine gives both as the screen's LOGPIXELSX.

int ScreenDpi() {
  const rt::UniqueScreenDc screen(GetDC(nullptr));
  return GetDeviceCaps(screen.get(), LOGPIXELSX);
}

// A design size at `dpi`, by the system's own MulDiv.
int AtDpi(int value, int dpi) { return MulDiv(value, dpi, 96); }

// The outer size, the place by the centring rule, the client area inside the system's frame,
// the button's rectangle and the styles: the design's, scaled.
TEST(Dpi, WindowAndButtonAreTheDesignScaled) {
  const int dpi = ScreenDpi();
  const int width = AtDpi(804, dpi), height = AtDpi(618, dpi);
  Running r = Start(kInstaller);
  ASSERT_TRUE(r.window);
  const driver::WindowInfo w = driver::ReadWindow(r.window);
  SCOPED_TRACE(testing::Message() << dpi << " DPI");
  EXPECT_EQ(w.rect.left, (GetSystemMetrics(SM_CXSCREEN) - width) / 2);
  EXPECT_EQ(w.rect.top, (GetSystemMetrics(SM_CYSCREEN) - height) / 2);
  EXPECT_EQ(w.rect.right - w.rect.left, width);
  EXPECT_EQ(w.rect.bottom - w.rect.top, height);
  RECT frame{};
  ASSERT_TRUE(AdjustWindowRectEx(&frame, kWindowStyle, FALSE, 0));
  EXPECT_EQ(w.client.right, width - (frame.right - frame.left));
  EXPECT_EQ(w.client.bottom, height - (frame.bottom - frame.top));
  EXPECT_EQ(w.style & ~(WS_VISIBLE | WS_CLIPSIBLINGS), kWindowStyle);
  ASSERT_TRUE(r.button);
  const std::vector<driver::ChildInfo> kids = driver::Children(r.window);
  ASSERT_FALSE(kids.empty());
  const driver::ChildInfo& button = kids[0];
  EXPECT_EQ(button.rect.left, AtDpi(704, dpi));
  EXPECT_EQ(button.rect.top, AtDpi(536, dpi));
  EXPECT_EQ(button.rect.right - button.rect.left, AtDpi(56, dpi));
  EXPECT_EQ(button.rect.bottom - button.rect.top, AtDpi(40, dpi));
  EXPECT_LE(button.rect.bottom, w.client.bottom);
  EXPECT_EQ(button.style & ~WS_VISIBLE, kButtonStyle);
  CloseAndExpectExitZero(r);
}

// The client area beside the whole picture averaged straight onto it (the tests' own reference),
// the button left out: within the bound that decoding at the shown size keeps (mean difference
// at most 0.5 per channel, at least 98.5 % of the pixels within 8), and sharp where the picture
// has detail. The picture is mostly an even field, which a decode too small for the area passes
// on the whole; its edges (the lettering, the disc's rim) show it: there the paint keeps the
// reference's contrast (1.003 to 1.008 as the window decodes at 120 to 192 DPI; from the 96-DPI
// decode scale 0.980, 0.972 and 0.930) and the mean difference stays at most 15.
TEST(Dpi, PictureKeepsToTheFullDecodeStretchedToTheClientArea) {
  const int dpi = ScreenDpi();
  Running r = Start(kInstaller);
  ASSERT_TRUE(r.window);
  const driver::WindowInfo w = driver::ReadWindow(r.window);
  const int width = w.client.right, height = w.client.bottom;
  const std::vector<uint32_t> expected = support::StretchedPixels(
      {res::BackgroundPicture().bytes, res::BackgroundPicture().size}, width, height);
  ASSERT_EQ(expected.size(), size_t(width) * height);
  const driver::Image screen = ScreenWhenPainted(r.window);
  ASSERT_FALSE(screen.empty());
  EXPECT_TRUE(screen.SaveBmp(driver::ScreenshotPath("window-" + std::to_string(dpi) + "dpi.bmp")));
  const driver::Image shot = driver::CaptureClient(r.window);
  ASSERT_EQ(shot.width(), width);
  ASSERT_EQ(shot.height(), height);
  const RECT button = driver::Children(r.window).at(0).rect;
  auto channel = [&](int x, int y, int c) {
    return int((expected[size_t(y) * width + x] >> (8 * c)) & 0xFF);  // c: 0 blue, 1 green, 2 red
  };
  auto luma = [&](int x, int y) {  // 3 R + 6 G + B
    return 3 * channel(x, y, 2) + 6 * channel(x, y, 1) + channel(x, y, 0);
  };
  auto shotLuma = [&](int x, int y) {
    const driver::Rgb p = shot.Pixel(x, y);
    return 3 * p.r + 6 * p.g + p.b;
  };
  constexpr int kEdge = 100;  // luma change across two pixels, either way
  double sum[3] = {}, edgeSum = 0, wantedContrast = 0, shownContrast = 0;
  size_t compared = 0, within = 0, edges = 0;
  for (int y = 1; y + 1 < height; ++y) {
    for (int x = 1; x + 1 < width; ++x) {
      if (x >= button.left - 2 && x < button.right + 2 && y >= button.top - 2 &&
          y < button.bottom + 2) {
        continue;
      }
      const driver::Rgb got = shot.Pixel(x, y);
      const int d[3] = {std::abs(got.b - channel(x, y, 0)), std::abs(got.g - channel(x, y, 1)),
                        std::abs(got.r - channel(x, y, 2))};
      for (int c = 0; c < 3; ++c) sum[c] += d[c];
      within += d[0] <= 8 && d[1] <= 8 && d[2] <= 8;
      ++compared;
      const int contrast =
          std::abs(luma(x + 1, y) - luma(x - 1, y)) + std::abs(luma(x, y + 1) - luma(x, y - 1));
      if (contrast >= kEdge) {
        edgeSum += (d[0] + d[1] + d[2]) / 3.0;
        ++edges;
        wantedContrast += contrast;
        shownContrast += std::abs(shotLuma(x + 1, y) - shotLuma(x - 1, y)) +
                         std::abs(shotLuma(x, y + 1) - shotLuma(x, y - 1));
      }
    }
  }
  const double n = double(compared), share = 100.0 * double(within) / n;
  const double edgeMean = edges ? edgeSum / double(edges) : 0;
  std::printf(
      "%d DPI, client %dx%d: mean difference B %.3f G %.3f R %.3f, %.2f %% within 8; "
      "%zu edge pixels, mean difference %.2f, contrast kept %.3f\n",
      dpi, width, height, sum[0] / n, sum[1] / n, sum[2] / n, share, edges, edgeMean,
      wantedContrast > 0 ? shownContrast / wantedContrast : 0);
  for (int c = 0; c < 3; ++c) EXPECT_LE(sum[c] / n, 0.5) << "channel " << c << " at " << dpi;
  EXPECT_GE(share, 98.5) << dpi << " DPI";
  EXPECT_GT(edges, size_t(width) * height / 100) << dpi << " DPI";
  EXPECT_LE(edgeMean, 15.0) << dpi << " DPI";
  EXPECT_GE(wantedContrast > 0 ? shownContrast / wantedContrast : 0, 0.99) << dpi << " DPI";
  CloseAndExpectExitZero(r);
}

// ---- The window as built ------------------------------------------------------------------

TEST(Window, ClassTitleStylesAndIcons) {
  Running r = Start(kInstaller);
  ASSERT_TRUE(r.window);
  const driver::WindowInfo w = driver::ReadWindow(r.window);
  EXPECT_EQ(w.text, kTitle);
  EXPECT_EQ(w.class_style, DWORD(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS));
  EXPECT_EQ(w.class_style, 11u);
  // The class's handles, the icons and the font are checked inside a process of the runtime's
  // own (window_machinery_test): Wine does not hand them to another process.
  // The system adds WS_CLIPSIBLINGS to every top-level window, and WS_VISIBLE once shown.
  EXPECT_EQ(w.style & ~(WS_VISIBLE | WS_CLIPSIBLINGS), kWindowStyle);
  EXPECT_EQ(w.style & (WS_MAXIMIZEBOX | WS_MINIMIZEBOX | WS_THICKFRAME), 0);
  EXPECT_TRUE(w.visible);
  EXPECT_TRUE(w.enabled);
  EXPECT_EQ(w.ex_style & ~WS_EX_WINDOWEDGE, 0);  // the system's own for a dialog frame
  EXPECT_EQ(GetWindow(r.window, GW_OWNER), nullptr);
  EXPECT_EQ(GetParent(r.window), nullptr);
  EXPECT_EQ(GetMenu(r.window), nullptr);
  EXPECT_EQ(w.rect.right - w.rect.left, 804);
  EXPECT_EQ(w.rect.bottom - w.rect.top, 618);

  CloseAndExpectExitZero(r);
}

TEST(Window, ButtonAndHiddenArchiveComponent) {
  Running r = Start(kInstaller);
  ASSERT_TRUE(r.window);
  const std::vector<driver::ChildInfo> kids = driver::Children(r.window);
  ASSERT_EQ(kids.size(), 2u);
  const driver::ChildInfo& button = kids[0];  // created first: on top
  EXPECT_EQ(button.class_name, "Button");
  EXPECT_EQ(button.text, "安装");
  EXPECT_EQ(button.rect.left, kButtonRect.left);
  EXPECT_EQ(button.rect.top, kButtonRect.top);
  EXPECT_EQ(button.rect.right, kButtonRect.right);
  EXPECT_EQ(button.rect.bottom, kButtonRect.bottom);
  EXPECT_EQ(button.style & ~WS_VISIBLE, kButtonStyle);
  EXPECT_EQ(button.ex_style & ~WS_EX_NOPARENTNOTIFY, 0);
  EXPECT_TRUE(button.visible);
  EXPECT_TRUE(button.enabled);
  const driver::ChildInfo& archive = kids[1];
  EXPECT_FALSE(archive.visible);
  EXPECT_EQ(archive.style & WS_VISIBLE, 0);
  EXPECT_EQ(driver::FocusedWindow(r.window), r.button);
  CloseAndExpectExitZero(r);
}

// The screen is deeper than 16 bits, so the window stretches with HALFTONE, which averages: the
// client area keeps to the mean of the picture's area under each pixel, and the artwork's flat
// colours come through where they are scaled to.
TEST(Painting, ClientAreaShowsTheStretchedPicture) {
  const rt::UniqueScreenDc screen(GetDC(nullptr));
  ASSERT_GT(GetDeviceCaps(screen.get(), BITSPIXEL), 16) << "the bench's screen picks HALFTONE";
  Running r = Start(kInstaller);
  ASSERT_TRUE(r.window);
  const driver::WindowInfo w = driver::ReadWindow(r.window);
  const int width = w.client.right, height = w.client.bottom;
  const driver::Image expected = ExpectedPicture(width, height);
  driver::Image shot;
  // The first paint may still be on its way when the window shows.
  driver::WaitUntil(
      [&] {
        shot = driver::CaptureClient(r.window);
        return !shot.empty() && driver::CloseTo(shot.Pixel(width / 2, height / 2),
                                                expected.Pixel(width / 2, height / 2), 8);
      },
      driver::kDefaultTimeoutMs, "the picture in the client area");
  ASSERT_EQ(shot.width(), width);
  ASSERT_EQ(shot.height(), height);
  for (const support::ArtworkPoint& p : support::kArtworkPoints) {
    const int x = p.x * width / support::kArtworkWidth, y = p.y * height / support::kArtworkHeight;
    const driver::Rgb got = shot.Pixel(x, y);
    EXPECT_TRUE(driver::CloseTo(got, driver::Rgb{p.r, p.g, p.b}, support::kArtworkTolerance))
        << p.name << " at " << x << "," << y << ": " << int(got.r) << "," << int(got.g) << ","
        << int(got.b);
  }
  const std::vector<uint32_t> shown(shot.data(), shot.data() + size_t(width) * height);
  const std::vector<uint32_t> wanted(expected.data(), expected.data() + size_t(width) * height);
  const support::Difference d = support::Compare(shown, wanted, width, InButton);
  std::printf("client area %dx%d against the averaged picture: rms B %.3f G %.3f R %.3f\n", width,
              height, d.rms[0], d.rms[1], d.rms[2]);
  EXPECT_GE(d.worst, 0);
  EXPECT_LE(d.worst, support::kHalftoneRms);
  // A repaint after a box covered it gives the same pixels.
  RedrawWindow(r.window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
  Sleep(200);
  const driver::Image again = driver::CaptureClient(r.window);
  EXPECT_EQ(again.Pixel(10, 10), shot.Pixel(10, 10));
  EXPECT_EQ(again.Pixel(width / 3, height / 3), shot.Pixel(width / 3, height / 3));
  CloseAndExpectExitZero(r);
}

TEST(Painting, UndecodablePictureShowsTheFaceColour) {
  Running r = Start(kBrokenPicture);
  ASSERT_TRUE(r.window);
  const driver::Rgb face = driver::RgbOf(GetSysColor(COLOR_BTNFACE));
  const driver::WindowInfo w = driver::ReadWindow(r.window);
  driver::Image shot;
  driver::WaitUntil(
      [&] {
        shot = driver::CaptureClient(r.window);
        return !shot.empty() && shot.Pixel(5, 5) == face;
      },
      driver::kDefaultTimeoutMs, "the face colour in the client area");
  int off = 0;
  for (int y = 0; y < w.client.bottom; y += 9) {
    for (int x = 0; x < w.client.right; x += 9) {
      if (!InButton(x, y) && shot.Pixel(x, y) != face) ++off;
    }
  }
  EXPECT_EQ(off, 0);
  CloseAndExpectExitZero(r);
}

// ---- Keys and closing ---------------------------------------------------------------------

TEST(Keys, EnterF1ShiftEscAndAltLetterDoNothing) {
  Running r = Start(kInstaller);
  ASSERT_TRUE(r.window);
  const struct {
    WORD key;
    unsigned mods;
  } keys[] = {
      {VK_RETURN, driver::kNone}, {VK_F1, driver::kNone}, {VK_ESCAPE, driver::kShift},
      {'A', driver::kAlt},        {'1', driver::kAlt},    {VK_TAB, driver::kNone},
      {VK_TAB, driver::kShift},
  };
  for (const auto& k : keys) {
    SCOPED_TRACE(testing::Message() << "key " << k.key << " modifiers " << k.mods);
    ASSERT_TRUE(driver::SendKey(r.window, k.key, k.mods));
    ExpectNothingHappens(r);
    EXPECT_EQ(driver::FocusedWindow(r.window), r.button);  // Tab: the only tab stop keeps it
  }
  ASSERT_TRUE(driver::SendKey(r.window, VK_ESCAPE));
  ASSERT_TRUE(r.process.WaitExit());
  EXPECT_EQ(r.process.ExitCode(), 0u);
}

TEST(Keys, EscClosesAtOnce) {
  Running r = Start(kInstaller);
  ASSERT_TRUE(r.window);
  ASSERT_TRUE(driver::SendKey(r.window, VK_ESCAPE));
  EXPECT_TRUE(driver::WaitGone(r.window));
  ASSERT_TRUE(r.process.WaitExit());
  EXPECT_EQ(r.process.ExitCode(), 0u);
}

TEST(Closing, CloseButtonAndAltF4) {
  for (bool altF4 : {false, true}) {
    Running r = Start(kInstaller);
    ASSERT_TRUE(r.window);
    ASSERT_FALSE(ScreenWhenPainted(r.window).empty());  // as a user, who clicks what is drawn
    if (altF4) {
      ASSERT_TRUE(driver::SendKey(r.window, VK_F4, driver::kAlt));
    } else {
      ASSERT_TRUE(driver::BringToForeground(r.window));
      ASSERT_TRUE(driver::Click(r.window, CloseButton(r.window)));
    }
    ASSERT_TRUE(r.process.WaitExit()) << (altF4 ? "Alt+F4" : "close button");
    EXPECT_EQ(r.process.ExitCode(), 0u);
  }
}

// Space and a click on the button run the install action, which ends in its closing box; while
// the box shows, the close button does nothing; after it, the close button closes.
TEST(Clicks, SpaceAndClickRunTheInstallActionAndItsBoxBlocksClosing) {
  for (bool mouse : {false, true}) {
    SCOPED_TRACE(mouse ? "mouse click" : "Space");
    Running r = Start(kInstaller);
    ASSERT_TRUE(r.window);
    ASSERT_FALSE(ScreenWhenPainted(r.window).empty());
    if (mouse) {
      ASSERT_TRUE(driver::BringToForeground(r.window));
      ASSERT_TRUE(driver::ClickCenter(r.button));
    } else {
      ASSERT_TRUE(driver::SendKey(r.window, VK_SPACE));
    }
    HWND box = driver::WaitDialog(r.process.id(), kClosingTitle, 60000);
    ASSERT_TRUE(box);
    EXPECT_EQ(driver::ReadMessageBox(box).text, kClosingMessage);
    if (!mouse) {
      EXPECT_TRUE(driver::CaptureScreen().SaveBmp(driver::ScreenshotPath("closing-box.bmp")));
    }
    EXPECT_EQ(driver::TopLevelWindows(r.process.id(), {"", driver::kDialogClass, true}).size(), 1u);
    EXPECT_FALSE(IsWindowEnabled(r.window));
    const DWORD installed = support::Attributes("C:\\Velmora");
    EXPECT_TRUE(installed != INVALID_FILE_ATTRIBUTES && (installed & FILE_ATTRIBUTE_DIRECTORY));
    EXPECT_FALSE(support::Exists("C:\\Velmora.zip"));
    ASSERT_TRUE(driver::Click(r.window, CloseButton(r.window)));
    Sleep(kQuietMs);
    EXPECT_TRUE(IsWindow(r.window));
    EXPECT_TRUE(IsWindow(box));
    ASSERT_TRUE(driver::Dismiss(box, IDOK));
    ASSERT_TRUE(driver::WaitUntil([&] { return IsWindowEnabled(r.window) != FALSE; },
                                  driver::kDefaultTimeoutMs, "the window enabled again"));
    ASSERT_TRUE(driver::BringToForeground(r.window));
    ASSERT_TRUE(driver::Click(r.window, CloseButton(r.window)));
    ASSERT_TRUE(r.process.WaitExit());
    EXPECT_EQ(r.process.ExitCode(), 0u);
  }
}

// A run whose install fails ends as any other: the error box, then the window closed by the user,
// and exit code 0 (the box has told the user; nothing else is reported). A read-only file at
// the temporary archive's place makes the install fail.
TEST(Clicks, AFailedInstallStillEndsWithExitCodeZero) {
  const std::string archive = "C:\\Velmora.zip";
  struct Removed {
    const std::string& path;
    ~Removed() { EXPECT_TRUE(support::RemoveTree(path)); }
  } removed{archive};
  ASSERT_TRUE(support::WriteWholeFile(archive, "not ours"));
  ASSERT_TRUE(support::SetAttributes(archive, FILE_ATTRIBUTE_READONLY));
  Running r = Start(kInstaller);
  ASSERT_TRUE(r.window && r.button);
  ASSERT_TRUE(driver::SendKey(r.window, VK_SPACE));
  HWND box = driver::WaitDialog(r.process.id(), kErrorTitle, 60000);
  ASSERT_TRUE(box);
  EXPECT_EQ(driver::ReadMessageBox(box).text.rfind(kArchiveNotWrittenHead, 0), 0u);
  ASSERT_TRUE(driver::Dismiss(box, IDOK));
  ASSERT_TRUE(driver::WaitUntil([&] { return IsWindowEnabled(r.window) != FALSE; },
                                driver::kDefaultTimeoutMs, "the window enabled again"));
  CloseAndExpectExitZero(r);
}

// ---- A long install -----------------------------------------------------------------------

constexpr const char* kProgressClass = "msctls_progress32";
// How long the window may take to answer while it installs: far below the 5 s after which
// Windows takes it for hung.
constexpr UINT kAnswerMs = 1000;

// The visible progress bars among the window's children.
std::vector<driver::ChildInfo> ProgressBars(HWND window) {
  std::vector<driver::ChildInfo> bars;
  for (const driver::ChildInfo& c : driver::Children(window)) {
    if (c.class_name == kProgressClass && c.visible) bars.push_back(c);
  }
  return bars;
}

std::vector<HWND> Dialogs(const Running& r) {
  return driver::TopLevelWindows(r.process.id(), {"", driver::kDialogClass, true});
}

// For a while nothing starts: no progress bar shows, and the boxes stay as many as they are.
void ExpectNoFurtherInstall(const Running& r, size_t boxes) {
  const DWORD start = GetTickCount();
  while (GetTickCount() - start < 2 * rt::kShowAfterMs + kQuietMs) {
    const size_t shown = Dialogs(r).size();
    if (!ProgressBars(r.window).empty() || shown != boxes) {
      ADD_FAILURE() << "a further install, or a box gone: " << shown << " boxes, "
                    << ProgressBars(r.window).size() << " progress bars";
      return;
    }
    Sleep(driver::kPollMs);
  }
}

// The test build's install takes about 10 s: the archive's writing, then its unpacking. Once the
// progress bar shows, every close request and every way of pressing the button is tried in
// turn, and none may act; meanwhile the window answers within kAnswerMs and the bar moves, in
// each step from its start to its end. It goes when the closing box comes, and after the box the
// window closes as before.
TEST(LongInstall, ProgressBarLiveWindowAndNoInputUntilTheBox) {
  Running r = Start(kSlowInstall);
  ASSERT_TRUE(r.window && r.button);
  ASSERT_FALSE(ScreenWhenPainted(r.window).empty());
  const struct {
    const char* what;
    std::function<void()> act;
  } attempts[] = {
      {"Alt+F4", [&] { driver::SendKey(r.window, VK_F4, driver::kAlt); }},
      {"a click on the close button", [&] { driver::Click(r.window, CloseButton(r.window)); }},
      {"WM_CLOSE posted", [&] { PostMessageW(r.window, WM_CLOSE, 0, 0); }},
      {"WM_CLOSE sent",
       [&] { SendMessageTimeoutW(r.window, WM_CLOSE, 0, 0, SMTO_NORMAL, kAnswerMs, nullptr); }},
      {"a click on the button", [&] { driver::ClickCenter(r.button); }},
      {"Space on the button", [&] { driver::SendKey(r.window, VK_SPACE); }},
      {"BM_CLICK sent to the button",
       [&] { SendMessageTimeoutW(r.button, BM_CLICK, 0, 0, SMTO_NORMAL, kAnswerMs, nullptr); }},
  };
  ASSERT_TRUE(driver::SendKey(r.window, VK_SPACE));

  std::vector<driver::ChildInfo> bars;
  ASSERT_TRUE(driver::WaitUntil([&] { return !(bars = ProgressBars(r.window)).empty(); },
                                driver::kDefaultTimeoutMs, "a progress bar"));
  ASSERT_EQ(bars.size(), 1u);
  const driver::WindowInfo w = driver::ReadWindow(r.window);
  const RECT bar = bars[0].rect;
  const int dpi = ScreenDpi();
  EXPECT_EQ(bar.bottom, w.client.bottom - AtDpi(rt::kProgressBarMargin, dpi));
  EXPECT_EQ(bar.bottom - bar.top, AtDpi(rt::kProgressBarHeight, dpi));
  EXPECT_EQ(bar.left, AtDpi(rt::kProgressBarMargin, dpi));
  // Short of the button, which reaches into its band.
  EXPECT_LT(bar.right, AtDpi(kButtonRect.left, dpi));

  std::vector<LRESULT> positions;
  size_t next = 0;
  DWORD slowest = 0;
  bool shot = false;
  while (Dialogs(r).empty() && r.process.Running()) {
    const DWORD asked = GetTickCount();
    DWORD_PTR answer = 0;
    ASSERT_TRUE(SendMessageTimeoutW(r.window, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerMs, &answer))
        << "the window did not answer within " << kAnswerMs << " ms, after " << next
        << " attempts, at " << (positions.empty() ? -1 : positions.back()) << " %";
    slowest = std::max(slowest, GetTickCount() - asked);
    if (!IsWindow(bars[0].hwnd)) break;  // gone with the box, which is on its way
    if (SendMessageTimeoutW(bars[0].hwnd, PBM_GETPOS, 0, 0, SMTO_NORMAL, kAnswerMs, &answer) &&
        (positions.empty() || positions.back() != LRESULT(answer))) {
      positions.push_back(LRESULT(answer));
    }
    if (!shot && !positions.empty() && positions.back() >= 40) {
      shot = true;
      EXPECT_TRUE(driver::CaptureScreen().SaveBmp(driver::ScreenshotPath("long-install.bmp")));
    }
    if (next < std::size(attempts)) {
      SCOPED_TRACE(attempts[next].what);
      attempts[next++].act();
      EXPECT_TRUE(IsWindow(r.window));
    }
    Sleep(50);
  }
  RecordProperty("slowest_answer_ms", std::to_string(slowest));
  EXPECT_EQ(next, std::size(attempts)) << "the install ended before every attempt was made";
  // The bar shows the writing and then the unpacking: it goes back once, where the second step
  // starts.
  const auto unpacking = std::is_sorted_until(positions.begin(), positions.end());
  ASSERT_NE(unpacking, positions.end())
      << "the bar did not go back from the writing to the unpacking";
  EXPECT_TRUE(std::is_sorted(unpacking, positions.end())) << "the bar went back more than once";
  EXPECT_GE(unpacking - positions.begin(), 2)
      << "the bar did not move while the archive was written";
  EXPECT_GE(positions.end() - unpacking, 5)
      << "the bar did not move while the archive was unpacked";

  HWND box = driver::WaitDialog(r.process.id(), kClosingTitle);
  ASSERT_TRUE(box);
  EXPECT_EQ(driver::ReadMessageBox(box).text, kClosingMessage);
  EXPECT_TRUE(IsWindow(r.window));
  ExpectNoFurtherInstall(r, 1);
  EXPECT_TRUE(IsWindow(r.window));
  ASSERT_TRUE(driver::Dismiss(box, IDOK));
  ASSERT_TRUE(driver::WaitUntil([&] { return IsWindowEnabled(r.window) != FALSE; },
                                driver::kDefaultTimeoutMs, "the window enabled again"));
  ExpectNoFurtherInstall(r, 0);
  ASSERT_TRUE(driver::BringToForeground(r.window));
  ASSERT_TRUE(driver::Click(r.window, CloseButton(r.window)));
  ASSERT_TRUE(r.process.WaitExit());
  EXPECT_EQ(r.process.ExitCode(), 0u);
}

// An installation whose document another program holds all along: the install waits for the
// holder to let go (over 3 s) before its box names the document, and the window answers within
// kAnswerMs all the while.
TEST(LongInstall, WaitingForAHolderKeepsTheWindowAnswering) {
  const std::string document = "C:\\Velmora\\Tutorial.doc";
  support::RemoveTree("C:\\Velmora");  // an earlier test's install
  ASSERT_TRUE(support::CreateFolder("C:\\Velmora"));
  ASSERT_TRUE(support::WriteWholeFile(document, "old"));
  {
    const rt::UniqueHandle held = support::HoldOpen(document, FILE_SHARE_READ);
    ASSERT_TRUE(held);
    Running r = Start(kInstaller);
    ASSERT_TRUE(r.window && r.button);
    ASSERT_TRUE(driver::SendKey(r.window, VK_SPACE));
    const DWORD start = GetTickCount();
    DWORD slowest = 0;
    while (Dialogs(r).empty() && r.process.Running()) {
      const DWORD asked = GetTickCount();
      ASSERT_TRUE(SendMessageTimeoutW(r.window, WM_NULL, 0, 0, SMTO_NORMAL, kAnswerMs, nullptr))
          << "the window did not answer within " << kAnswerMs << " ms, " << GetTickCount() - start
          << " ms after the click";
      slowest = std::max(slowest, GetTickCount() - asked);
      Sleep(50);
    }
    RecordProperty("slowest_answer_ms", std::to_string(slowest));
    EXPECT_GE(GetTickCount() - start, 3000u);
    HWND box = driver::WaitDialog(r.process.id(), kFatalTitle);
    ASSERT_TRUE(box);
    EXPECT_EQ(
        driver::ReadMessageBox(box).text,
        "安装失败：" + document + "正被其他程序使用。\r\n\r\n请关闭使用它的程序，然后重新安装。");
    ASSERT_TRUE(driver::Dismiss(box, IDOK));
    CloseAndExpectExitZero(r);
  }
  EXPECT_TRUE(support::RemoveTree("C:\\Velmora"));
}

// ---- Start: current folder, floating point, arguments -------------------------------------

// The probe's box: "<current folder>|<x87 control word>".
std::string ProbeAnswer(Running& r) {
  if (!driver::SendKey(r.window, VK_SPACE)) return {};
  HWND box = driver::WaitDialog(r.process.id(), kProbeTitle);
  if (!box) return {};
  const std::string text = driver::ReadMessageBox(box).text;
  driver::Dismiss(box, IDOK);
  return text;
}

TEST(Start, CurrentFolderIsTheExecutablesAndFloatingPointIsExtended) {
  const std::string folder = driver::FolderOf(ProgramPath(kProbe));
  const struct {
    std::vector<std::string> args;
    std::string from;
  } starts[] = {
      {{}, "C:\\windows"},
      {{"/S", "--install", "C:\\other"}, "C:\\"},
  };
  for (const auto& s : starts) {
    Running r = Start(kProbe, s.args, s.from);
    ASSERT_TRUE(r.window);
    const std::string answer = ProbeAnswer(r);
    EXPECT_STRCASEEQ(answer.c_str(), (folder + "|037F").c_str()) << "started from " << s.from;
    CloseAndExpectExitZero(r);
  }
}

TEST(Start, ArgumentsChangeNothing) {
  Running plain = Start(kInstaller);
  ASSERT_TRUE(plain.window);
  const driver::WindowInfo a = driver::ReadWindow(plain.window);
  CloseAndExpectExitZero(plain);
  Running withArgs = Start(kInstaller, {"/S", "/D=C:\\elsewhere", "--help"});
  ASSERT_TRUE(withArgs.window);
  const driver::WindowInfo b = driver::ReadWindow(withArgs.window);
  EXPECT_TRUE(EqualRect(&a.rect, &b.rect));
  EXPECT_EQ(a.style, b.style);
  EXPECT_EQ(a.text, b.text);
  EXPECT_EQ(driver::Children(withArgs.window).size(), 2u);
  EXPECT_EQ(driver::FocusedWindow(withArgs.window), withArgs.button);
  CloseAndExpectExitZero(withArgs);
}

// ---- Fatal errors ---------------------------------------------------------------------------

TEST(FatalError, ReportThenExitCodeMinusOne) {
  const struct {
    Program program;
    const char* text;
  } cases[] = {
      {kBrokenDesign, kFatalDesign},
      {kUncreatable, kFatalLoad},
      {kMissingWindow, kFatalLoad},
      // Before anything else: no window is made with the unsafe DLL search order.
      {kNoDllDirectories, kFatalDllSearch},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(ProgramPath(c.program));
    driver::Process p = driver::Process::Start(ProgramPath(c.program));
    ASSERT_TRUE(p.valid());
    HWND box = driver::WaitDialog(p.id(), kFatalTitle);
    ASSERT_TRUE(box);
    const driver::MessageBoxInfo info = driver::ReadMessageBox(box);
    EXPECT_EQ(info.text, c.text);
    EXPECT_EQ(info.owner, nullptr);
    // The stop sign: the system's hand icon, drawn on the box's face.
    ASSERT_TRUE(info.has_icon);
    const int size = info.icon_rect.right - info.icon_rect.left;
    const driver::Rgb face = driver::RgbOf(GetSysColor(COLOR_BTNFACE));
    const driver::Image hand = driver::RenderIcon(LoadIconA(nullptr, IDI_HAND), size, face);
    EXPECT_FALSE(driver::WaitImage([&] { return driver::Capture(info.icon_rect); },
                                   [&](const driver::Image& shown) { return shown == hand; },
                                   "the stop sign drawn")
                     .empty());
    ASSERT_EQ(info.buttons.size(), 1u);
    EXPECT_EQ(info.buttons[0].id, IDOK);
    EXPECT_TRUE(driver::TopLevelWindows(p.id(), {kTitle, "", true}).empty());
    ASSERT_TRUE(driver::Dismiss(box, IDOK));
    ASSERT_TRUE(p.WaitExit());
    EXPECT_EQ(p.ExitCode(), kFatalExitCode);
  }
}

// What an install leaves beside C:\Velmora while it runs (its staging and aside folders, the
// unpacked archive).
std::vector<std::string> InstallLeftovers() {
  std::vector<std::string> found;
  WIN32_FIND_DATAA entry;
  HANDLE find = FindFirstFileA("C:\\Velmora*", &entry);
  if (find == INVALID_HANDLE_VALUE) return found;
  do {
    if (lstrcmpiA(entry.cFileName, "Velmora") != 0) found.push_back(entry.cFileName);
  } while (FindNextFileA(find, &entry));
  FindClose(find);
  return found;
}

// Out of memory while it unpacks: the fatal-error report, then exit code -1, the unpacking left
// where it stopped. The next run completes the install.
TEST(FatalError, OutOfMemoryWhileUnpackingAndTheNextRunInstalls) {
  Running r = Start(kOutOfMemory);
  ASSERT_TRUE(r.window && r.button);
  ASSERT_TRUE(driver::SendKey(r.window, VK_SPACE));
  HWND box = driver::WaitDialog(r.process.id(), kFatalTitle, 60000);
  ASSERT_TRUE(box);
  const driver::MessageBoxInfo info = driver::ReadMessageBox(box);
  EXPECT_EQ(info.text, kFatalOutOfMemory);
  EXPECT_EQ(info.owner, nullptr);
  EXPECT_FALSE(InstallLeftovers().empty());
  ASSERT_TRUE(driver::Dismiss(box, IDOK));
  ASSERT_TRUE(r.process.WaitExit());
  EXPECT_EQ(r.process.ExitCode(), kFatalExitCode);

  Running next = Start(kInstaller);
  ASSERT_TRUE(next.window);
  ASSERT_TRUE(driver::SendKey(next.window, VK_SPACE));
  HWND closing = driver::WaitDialog(next.process.id(), kClosingTitle, 60000);
  ASSERT_TRUE(closing);
  EXPECT_EQ(driver::ReadMessageBox(closing).text, kClosingMessage);
  const DWORD installed = support::Attributes("C:\\Velmora");
  EXPECT_TRUE(installed != INVALID_FILE_ATTRIBUTES && (installed & FILE_ATTRIBUTE_DIRECTORY));
  EXPECT_EQ(InstallLeftovers(), std::vector<std::string>());
  ASSERT_TRUE(driver::Dismiss(closing, IDOK));
  ASSERT_TRUE(driver::WaitUntil([&] { return IsWindowEnabled(next.window) != FALSE; },
                                driver::kDefaultTimeoutMs, "the window enabled again"));
  CloseAndExpectExitZero(next);
}

}  // namespace
