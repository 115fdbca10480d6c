// The window machinery inside a process of its own: the installer window's design loaded by the
// runtime in this test program, where the class's handles, the icons and the font can be read
// (Wine does not hand them to another process), and where the click's routine can be counted.
#include <windows.h>

#include <commctrl.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "app/program.h"
#include "resources/picture.h"
#include "runtime/compress/zip_component.h"
#include "runtime/core/busy_progress.h"
#include "runtime/core/component.h"
#include "runtime/core/core_library.h"
#include "runtime/core/core_types.h"
#include "runtime/core/picture.h"
#include "runtime/core/startup.h"
#include "runtime/win32/handles.h"
#include "tests/driver/driver.h"
#include "tests/support/gbk.h"
#include "tests/support/picture.h"
#include "ui/installer_ids.h"
#include "ui/installer_window.h"

namespace {

int g_clicks = 0;
std::function<void()> g_during_click;  // what the click's routine does besides counting
void CountClick(rt::ArgValue*, int, const rt::ArgValue*) {
  ++g_clicks;
  if (g_during_click) g_during_click();
}
const rt::Routine kRoutines[] = {CountClick, ui::ShowUnpackingProgress};
const rt::ProgramHeader kProgram{&ui::kInstallerWindow, 1,         app::kLibraries,
                                 app::kLibraryCount,    kRoutines, 2};

class Machinery : public testing::Test {
 protected:
  void SetUp() override {
    g_clicks = 0;
    g_during_click = nullptr;
    rt::InitialiseProgram(kProgram);
    rt::LoadStartupWindow(ui::kInstallerWindowId);
    window_ = FindWindowW(L"rt.Window", support::Wide("Velmora安装程序").c_str());
    ASSERT_NE(window_, nullptr);
    button_ = FindWindowExW(window_, nullptr, L"Button", nullptr);
    ASSERT_NE(button_, nullptr);
  }
  void TearDown() override {
    if (IsWindow(window_)) PostMessageW(window_, WM_CLOSE, 0, 0);
    rt::RunMessageLoop();  // ends with the quit message of the last window
    EXPECT_FALSE(IsWindow(window_));
    EXPECT_EQ(rt::ExitProcessing(), 0);
  }
  HWND window_ = nullptr;
  HWND button_ = nullptr;
};

TEST_F(Machinery, DefaultClass) {
  EXPECT_EQ(GetClassLongW(window_, GCL_STYLE), DWORD(CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS));
  EXPECT_EQ(reinterpret_cast<HCURSOR>(GetClassLongPtrW(window_, GCLP_HCURSOR)),
            LoadCursorA(nullptr, IDC_ARROW));
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(GetClassLongPtrW(window_, GCLP_HBRBACKGROUND)),
            GetStockObject(NULL_BRUSH));
  EXPECT_EQ(GetClassLongPtrW(window_, GCLP_HICON), 0);
  EXPECT_EQ(GetClassLongPtrW(window_, GCLP_HICONSM), 0);
}

TEST_F(Machinery, ProgramIconAt32And16) {
  const struct {
    WPARAM which;
    int size;
  } icons[] = {{ICON_BIG, 32}, {ICON_SMALL, 16}};
  for (const auto& i : icons) {
    HICON shown = reinterpret_cast<HICON>(SendMessageW(window_, WM_GETICON, i.which, 0));
    ASSERT_NE(shown, nullptr) << i.size;
    ICONINFO info{};
    ASSERT_TRUE(GetIconInfo(shown, &info));
    BITMAP bm{};
    GetObjectW(info.hbmColor, sizeof bm, &bm);
    EXPECT_EQ(bm.bmWidth, i.size);
    EXPECT_EQ(bm.bmHeight, i.size);
    const rt::UniqueBitmap colour(info.hbmColor), mask(info.hbmMask);
    const rt::UniqueIcon program(static_cast<HICON>(
        LoadImageW(GetModuleHandleW(nullptr), L"DEFAULT_ICON", IMAGE_ICON, i.size, i.size, 0)));
    ASSERT_TRUE(program);
    const driver::Rgb grey{128, 128, 128};
    EXPECT_TRUE(driver::RenderIcon(shown, i.size, grey) ==
                driver::RenderIcon(program.get(), i.size, grey));
  }
}

TEST_F(Machinery, ButtonFontAndComponentsAreRegistered) {
  EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(button_, WM_GETFONT, 0, 0)),
            GetStockObject(DEFAULT_GUI_FONT));
  const rt::Component* archive = rt::FindComponent(ui::kInstallerWindowId, ui::kZipComponentId);
  ASSERT_NE(archive, nullptr);
  EXPECT_EQ(archive->TypeCode(), 0x00020001u);
  const rt::Component* button = rt::FindComponent(ui::kInstallerWindowId, ui::kInstallButtonId);
  ASSERT_NE(button, nullptr);
  EXPECT_EQ(button->TypeCode(), rt::kButtonTypeCode);
  const rt::Component* window = rt::FindComponent(ui::kInstallerWindowId, ui::kWindowComponentId);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ(window->TypeCode(), rt::kWindowTypeCode);
}

// ---- The display's DPI ------------------------------------------------------------------------

int ScreenDpi() {
  const rt::UniqueScreenDc screen(GetDC(nullptr));
  return GetDeviceCaps(screen.get(), LOGPIXELSX);
}

// The GDI objects this process holds. Windows counts them (GetGuiResources); Wine's count is a
// stub that answers 0, but it finds any live object of its per-process table by the table index
// alone (a handle's low word, with no high word), so there the live indices are counted.
int GdiObjects() {
  const DWORD counted = GetGuiResources(GetCurrentProcess(), GR_GDIOBJECTS);
  if (counted) return int(counted);
  int live = 0;
  for (ULONG_PTR index = 1; index < 0x10000; ++index) {
    if (GetObjectType(reinterpret_cast<HGDIOBJ>(index))) ++live;
  }
  return live;
}

LOGFONTW FontOf(HWND control) {
  LOGFONTW font{};
  GetObjectW(reinterpret_cast<HGDIOBJ>(SendMessageW(control, WM_GETFONT, 0, 0)), sizeof font,
             &font);
  return font;
}

int IconSize(HWND window, WPARAM which) {
  HICON shown = reinterpret_cast<HICON>(SendMessageW(window, WM_GETICON, which, 0));
  ICONINFO info{};
  if (!shown || !GetIconInfo(shown, &info)) return 0;
  const rt::UniqueBitmap colour(info.hbmColor), mask(info.hbmMask);
  BITMAP bm{};
  GetObjectW(info.hbmColor, sizeof bm, &bm);
  return bm.bmWidth == bm.bmHeight ? bm.bmWidth : -1;
}

// The button's font and the window's icons as the window shows them at `dpi`, this process's
// system DPI being `systemDpi`: at 96 the stock default GUI font and icons of 32 and 16; elsewhere
// that font's face with its height scaled from the system DPI, and the icons scaled.
void ExpectFontAndIconsAt(HWND window, HWND button, int dpi, int systemDpi) {
  SCOPED_TRACE(testing::Message() << dpi << " DPI");
  HGDIOBJ stock = GetStockObject(DEFAULT_GUI_FONT);
  LOGFONTW stockFont{};
  ASSERT_TRUE(GetObjectW(stock, sizeof stockFont, &stockFont));
  if (dpi == 96) {
    EXPECT_EQ(reinterpret_cast<HGDIOBJ>(SendMessageW(button, WM_GETFONT, 0, 0)), stock);
  }
  const LOGFONTW font = FontOf(button);
  EXPECT_EQ(font.lfHeight, MulDiv(stockFont.lfHeight, dpi, systemDpi));
  EXPECT_EQ(std::wstring(font.lfFaceName), std::wstring(stockFont.lfFaceName));
  EXPECT_EQ(IconSize(window, ICON_BIG), MulDiv(32, dpi, 96));
  EXPECT_EQ(IconSize(window, ICON_SMALL), MulDiv(16, dpi, 96));
}

TEST_F(Machinery, FontAndIconsForTheScreensDpi) {
  ExpectFontAndIconsAt(window_, button_, ScreenDpi(), ScreenDpi());
}

// A move to a monitor of 144 DPI and back, as WM_DPICHANGED tells it: the suggested rectangle
// taken, the button, its font and the icons made for the new DPI, the picture painted for the new
// client area; back at 96 everything as before, and no GDI object more than before.
TEST_F(Machinery, DpiChangeThereAndBackLeavesNothingBehind) {
  const int systemDpi = ScreenDpi();
  ASSERT_EQ(systemDpi, 96) << "the bench of this test runs at 96 DPI";
  UpdateWindow(window_);  // the first paint has taken the picture
  RECT start{};
  ASSERT_TRUE(GetWindowRect(window_, &start));
  const int before = GdiObjects();
  EXPECT_GT(before, 0);
  for (int dpi : {144, 96}) {
    SCOPED_TRACE(testing::Message() << "to " << dpi << " DPI");
    RECT suggested{start.left, start.top, start.left + MulDiv(804, dpi, 96),
                   start.top + MulDiv(618, dpi, 96)};
    SendMessageW(window_, WM_DPICHANGED, MAKEWPARAM(dpi, dpi),
                 reinterpret_cast<LPARAM>(&suggested));
    UpdateWindow(window_);
    RECT now{};
    ASSERT_TRUE(GetWindowRect(window_, &now));
    EXPECT_TRUE(EqualRect(&now, &suggested));
    RECT button{};
    ASSERT_TRUE(GetWindowRect(button_, &button));
    MapWindowPoints(nullptr, window_, reinterpret_cast<POINT*>(&button), 2);
    EXPECT_EQ(button.left, MulDiv(704, dpi, 96));
    EXPECT_EQ(button.top, MulDiv(536, dpi, 96));
    EXPECT_EQ(button.right - button.left, MulDiv(56, dpi, 96));
    EXPECT_EQ(button.bottom - button.top, MulDiv(40, dpi, 96));
    ExpectFontAndIconsAt(window_, button_, dpi, systemDpi);

    RECT client{};
    ASSERT_TRUE(GetClientRect(window_, &client));
    const int width = client.right, height = client.bottom;
    const std::vector<uint32_t> expected = support::StretchedPixels(
        {res::BackgroundPicture().bytes, res::BackgroundPicture().size}, width, height);
    ASSERT_EQ(expected.size(), size_t(width) * height);
    driver::Image shot;
    auto painted = [&] {
      // Wine puts what a window painted on the screen while its thread takes messages.
      MSG msg;
      while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) DispatchMessageW(&msg);
      shot = driver::CaptureClient(window_);
      if (shot.width() != width || shot.height() != height) return false;
      // Against the averaged picture: the flat parts within 8 (the lettering's edges, where
      // HALFTONE and an average part most, may miss in one sample of fifty), and the artwork's
      // known colours where they belong at this size.
      int off = 0, sampled = 0;
      for (int y = 5; y < height; y += 37) {
        for (int x = 5; x < width; x += 41) {
          if (x >= button.left - 2 && y >= button.top - 2) continue;
          const uint32_t want = expected[size_t(y) * width + x];
          const driver::Rgb w{uint8_t(want >> 16), uint8_t(want >> 8), uint8_t(want)};
          off += !driver::CloseTo(shot.Pixel(x, y), w, 8);
          ++sampled;
        }
      }
      for (const support::ArtworkPoint& p : support::kArtworkPoints) {
        const int x = p.x * width / support::kArtworkWidth,
                  y = p.y * height / support::kArtworkHeight;
        if (!driver::CloseTo(shot.Pixel(x, y), driver::Rgb{p.r, p.g, p.b},
                             support::kArtworkTolerance)) {
          return false;
        }
      }
      return off * 50 <= sampled;
    };
    EXPECT_TRUE(driver::WaitUntil(painted, driver::kDefaultTimeoutMs, "the picture repainted"));
  }
  EXPECT_EQ(GdiObjects(), before);
}

TEST_F(Machinery, EachClickRunsTheBoundRoutineOnce) {
  SendMessageW(button_, BM_CLICK, 0, 0);
  EXPECT_EQ(g_clicks, 1);
  SendMessageW(button_, BM_CLICK, 0, 0);
  EXPECT_EQ(g_clicks, 2);
}

// ZIP压缩1 reports `percent` as its unpacking does.
void RaiseProgress(int32_t percent) {
  rt::Component* zip = rt::FindComponent(ui::kInstallerWindowId, ui::kZipComponentId);
  ASSERT_NE(zip, nullptr);
  const rt::ArgValue arg = rt::IntArg(percent);
  const rt::ArgValue answer = zip->Raise(rt::kProgressEvent, 1, &arg);
  EXPECT_EQ(answer.type, rt::kTypeOmitted);  // no answer: the unpacking is never cancelled
}

std::vector<HWND> ProgressBars(HWND window) {
  std::vector<HWND> bars;
  for (HWND c = GetWindow(window, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT)) {
    wchar_t name[64] = {};
    GetClassNameW(c, name, 64);
    if (std::wcscmp(name, L"msctls_progress32") == 0) bars.push_back(c);
  }
  return bars;
}

bool Queued(HWND window, UINT message) {
  MSG msg;
  return PeekMessageW(&msg, window, message, message, PM_NOREMOVE) != FALSE;
}

// Within the click's routine, a progress report in its first half second shows nothing and
// processes no message; a later one shows the bar at its percentage, paints the window and
// drops the input and close request queued meanwhile. The bar goes when the routine ends.
TEST_F(Machinery, ProgressShowsOnlyInARoutineLongerThanHalfASecond) {
  g_during_click = [&] {
    UpdateWindow(window_);
    InvalidateRect(window_, nullptr, FALSE);
    PostMessageW(window_, WM_CLOSE, 0, 0);
    PostMessageW(button_, WM_KEYDOWN, VK_SPACE, 0);
    RaiseProgress(30);
    EXPECT_TRUE(ProgressBars(window_).empty());
    EXPECT_TRUE(GetUpdateRect(window_, nullptr, FALSE));
    EXPECT_TRUE(Queued(window_, WM_CLOSE));
    EXPECT_TRUE(Queued(button_, WM_KEYDOWN));

    Sleep(rt::kShowAfterMs + 100);
    RaiseProgress(60);
    const std::vector<HWND> bars = ProgressBars(window_);
    ASSERT_EQ(bars.size(), 1u);
    EXPECT_TRUE(IsWindowVisible(bars[0]));
    EXPECT_EQ(SendMessageW(bars[0], PBM_GETPOS, 0, 0), 60);
    EXPECT_FALSE(GetUpdateRect(window_, nullptr, FALSE));
    EXPECT_FALSE(Queued(window_, WM_CLOSE));
    EXPECT_FALSE(Queued(button_, WM_KEYDOWN));
    RaiseProgress(90);
    EXPECT_EQ(SendMessageW(bars[0], PBM_GETPOS, 0, 0), 90);
  };
  SendMessageW(button_, BM_CLICK, 0, 0);
  EXPECT_EQ(g_clicks, 1);
  EXPECT_TRUE(ProgressBars(window_).empty());
  EXPECT_TRUE(IsWindow(window_));
}

TEST_F(Machinery, FocusGoesToTheButtonAndComesBackAfterDeactivation) {
  SetFocus(window_);
  EXPECT_EQ(GetFocus(), button_);
  SendMessageW(window_, WM_ACTIVATE, WA_INACTIVE, 0);
  SetFocus(nullptr);
  SetFocus(window_);
  EXPECT_EQ(GetFocus(), button_);
}

TEST_F(Machinery, EscapeAloneClosesThroughTheMessageLoop) {
  PostMessageW(button_, WM_KEYDOWN, VK_ESCAPE, 0);  // no modifier is down in this process
  rt::RunMessageLoop();
  EXPECT_FALSE(IsWindow(window_));
  EXPECT_EQ(rt::FindComponent(ui::kInstallerWindowId, ui::kZipComponentId), nullptr);
  EXPECT_EQ(rt::FindComponent(ui::kInstallerWindowId, ui::kInstallButtonId), nullptr);
}

TEST_F(Machinery, FloatingPointStateIsExtendedNearestAllMasked) {
  rt::ResetFloatingPoint();
  unsigned short cw = 0;
  __asm__ volatile("fnstcw %0" : "=m"(cw));
  EXPECT_EQ(cw, 0x037F);
}

}  // namespace

namespace {

// Tab and Shift+Tab walk the visible, enabled tab stops in tab order, wrapping round; a window
// of this test records where the focus is between the keys, all through the runtime's loop.
std::vector<std::string> g_focusTrail;
constexpr UINT kRecord = WM_APP + 1;
constexpr UINT kHoldShift = WM_APP + 2;  // wParam: down

void SetShift(bool down) {
  BYTE keys[256] = {};
  GetKeyboardState(keys);
  keys[VK_SHIFT] = down ? 0x80 : 0;
  SetKeyboardState(keys);
}

LRESULT CALLBACK Recorder(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == kRecord) {
    g_focusTrail.push_back(driver::WindowText(GetFocus()));
    return 0;
  }
  if (msg == kHoldShift) {
    SetShift(wp != 0);
    return 0;
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

rt::ComponentDesign Button(uint32_t id, const char* caption, int tabOrder, bool tabStop,
                           bool disabled) {
  rt::ComponentDesign c;
  c.id = id;
  c.typeCode = rt::kButtonTypeCode;
  c.left = 10 + int(id % 16) * 70;
  c.top = 10;
  c.width = 60;
  c.height = 30;
  c.caption = caption;
  c.tabStop = tabStop;
  c.tabOrder = tabOrder;
  c.disabled = disabled;
  return c;
}

TEST(TabOrder, TabAndShiftTabWalkTheTabStopsInOrder) {
  const rt::ComponentDesign components[] = {
      Button(0x11, "third", 2, true, false),    Button(0x12, "first", 0, true, false),
      Button(0x13, "no stop", 1, false, false), Button(0x14, "disabled", 1, true, true),
      Button(0x15, "second", 1, true, false),   Button(0x16, "second too", 1, true, false),
  };
  rt::WindowDesign design;
  design.windowId = 0x7001;
  design.componentId = 0x7002;
  design.properties.title = "tab order";
  design.properties.width = 400;
  design.properties.height = 200;
  design.components = components;
  design.componentCount = sizeof components / sizeof components[0];
  const rt::Library* libraries[] = {&rt::CoreLibrary()};
  const rt::ProgramHeader program{&design, 1, libraries, 1, nullptr, 0};
  rt::InitialiseProgram(program);
  rt::LoadStartupWindow(design.windowId);
  HWND window = FindWindowW(L"rt.Window", L"tab order");
  ASSERT_NE(window, nullptr);

  WNDCLASSW wc{};
  wc.lpfnWndProc = Recorder;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.lpszClassName = L"focus recorder";
  RegisterClassW(&wc);
  rt::UniqueWindow owner(CreateWindowExW(0, L"focus recorder", L"", 0, 0, 0, 0, 0, HWND_MESSAGE,
                                         nullptr, wc.hInstance, nullptr));
  ASSERT_TRUE(owner);
  HWND recorder = owner.get();

  SetFocus(window);
  g_focusTrail.clear();
  // Keys go to whatever has the focus when they are taken; each is posted to the window itself,
  // which the loop's pre-translation handles for the window and its controls alike.
  // Shift is held by setting this thread's key state between the posted keys.
  const struct {
    WPARAM key;
    bool shift;
  } keys[] = {
      {0, false},      {VK_TAB, false}, {VK_TAB, false}, {VK_TAB, false},
      {VK_TAB, false}, {VK_TAB, true},  {VK_TAB, true},
  };
  for (const auto& k : keys) {
    if (k.shift) PostMessageW(recorder, kHoldShift, 1, 0);
    if (k.key) PostMessageW(window, WM_KEYDOWN, k.key, 0);
    if (k.shift) PostMessageW(recorder, kHoldShift, 0, 0);
    PostMessageW(recorder, kRecord, 0, 0);
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  rt::RunMessageLoop();
  EXPECT_EQ(rt::ExitProcessing(), 0);
  owner.reset();
  // Stops of one tab order ("second", "second too") keep the design's order.
  const std::vector<std::string> expected = {"first", "second", "second too", "third",
                                             "first", "third",  "second too"};
  EXPECT_EQ(g_focusTrail, expected);
}

}  // namespace

namespace {

// What a copy of the picture paints onto a 32-bit DIB of width x height, 0x00RRGGBB.
std::vector<uint32_t> Painted(rt::StretchedCopy& copy, int width, int height) {
  BITMAPINFO bi{};
  bi.bmiHeader = {sizeof bi.bmiHeader, width, -height, 1, 32, BI_RGB, 0, 0, 0, 0, 0};
  void* bits = nullptr;
  rt::UniqueBitmap target(CreateDIBSection(nullptr, &bi, DIB_RGB_COLORS, &bits, nullptr, 0));
  rt::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
  if (!target || !bits || !dc) return {};
  rt::ScopedSelect select(dc.get(), target.get());
  if (!select.ok() || !copy.Paint(dc.get(), width, height, RECT{0, 0, width, height})) return {};
  GdiFlush();
  std::vector<uint32_t> pixels(static_cast<const uint32_t*>(bits),
                               static_cast<const uint32_t*>(bits) + size_t(width) * height);
  for (uint32_t& p : pixels) p &= 0xFFFFFF;
  return pixels;
}

// Decoded at the size it is shown (one eighth more than the smallest that covers the client
// area), the picture that the window paints keeps to the mean of the whole picture's area under
// each pixel, as HALFTONE from the full decode would not (6.5), and its flat colours stay.
TEST_F(Machinery, PictureDecodedAtTheShownSizeKeepsToTheAveragedPicture) {
  RECT client{};
  ASSERT_TRUE(GetClientRect(window_, &client));
  const int width = client.right, height = client.bottom;
  const rt::UniqueScreenDc screen(GetDC(nullptr));
  ASSERT_GT(GetDeviceCaps(screen.get(), BITSPIXEL), 16) << "the bench's screen picks HALFTONE";
  const rt::Picture shown = rt::Picture::Decode(res::BackgroundPicture().bytes,
                                                res::BackgroundPicture().size, width, height);
  ASSERT_FALSE(shown.empty());
  const int eighths =
      rt::DecodeEighths(support::kArtworkWidth, support::kArtworkHeight, width, height);
  EXPECT_LT(eighths, 8);
  EXPECT_EQ(shown.width(), (support::kArtworkWidth * eighths + 7) / 8);
  EXPECT_EQ(shown.height(), (support::kArtworkHeight * eighths + 7) / 8);
  EXPECT_GE(shown.width(), width);
  EXPECT_GE(shown.height(), height);
  BITMAP bm{};
  ASSERT_TRUE(GetObjectW(shown.bitmap(), sizeof bm, &bm));
  EXPECT_EQ(bm.bmBitsPixel, 32);

  rt::StretchedCopy copy(res::BackgroundPicture().bytes, res::BackgroundPicture().size);
  const std::vector<uint32_t> painted = Painted(copy, width, height);
  const std::vector<uint32_t> expected = support::StretchedPixels(
      {res::BackgroundPicture().bytes, res::BackgroundPicture().size}, width, height);
  ASSERT_EQ(painted.size(), size_t(width) * height);
  for (const support::ArtworkPoint& p : support::kArtworkPoints) {
    const int x = p.x * width / support::kArtworkWidth, y = p.y * height / support::kArtworkHeight;
    const uint32_t got = painted[size_t(y) * width + x];
    const uint8_t want[3] = {p.b, p.g, p.r};
    for (int c = 0; c < 3; ++c) {
      EXPECT_LE(std::abs(int(got >> (8 * c) & 0xFF) - want[c]), support::kArtworkTolerance)
          << p.name << " at " << x << "," << y << ": " << std::hex << got;
    }
  }
  const support::Difference d = support::Compare(painted, expected, width);
  std::printf(
      "decoded at %d/8 (%dx%d) onto %dx%d: rms against the averaged picture B %.3f G %.3f "
      "R %.3f\n",
      eighths, shown.width(), shown.height(), width, height, d.rms[0], d.rms[1], d.rms[2]);
  EXPECT_GE(d.worst, 0);
  EXPECT_LE(d.worst, support::kHalftoneRms);
}

TEST(PictureDecode, TheScaleForTheShownSize) {
  const struct {
    const char* name;
    int pictureWidth, pictureHeight, width, height, eighths;
  } cases[] = {
      {"3/8 covers 798x593: one eighth more", 2480, 1854, 798, 593, 4},
      {"1/8 covers: 2/8", 2480, 1854, 300, 200, 2},
      {"rounded up, 1/8 of 2481 is 311", 2481, 1854, 311, 10, 2},
      {"2/8 covers: 3/8", 2480, 1854, 600, 400, 3},
      {"4/8 covers: 5/8", 2480, 1854, 1000, 800, 5},
      {"5/8 covers: 6/8", 2480, 1854, 1500, 1100, 6},
      {"6/8 covers: no 7/8, so full size", 2480, 1854, 1800, 1300, 8},
      {"7/8 is the smallest to cover: full size", 2480, 1854, 2100, 1500, 8},
      {"larger than the picture: full size", 2480, 1854, 3000, 2000, 8},
      {"no area: full size", 2480, 1854, 0, 0, 8},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::DecodeEighths(c.pictureWidth, c.pictureHeight, c.width, c.height), c.eighths)
        << c.name;
  }
}

// The installer's decoder (the trimmed one, which this program links first) has the IDCTs of every
// scale that DecodeEighths picks: a missing one would leave the window without its picture there.
TEST(PictureDecode, AtEveryScaleThatIsPicked) {
  const struct {
    int width, height, eighths;
  } cases[] = {{300, 200, 2},  {600, 400, 3},   {798, 593, 4},
               {1000, 800, 5}, {1500, 1100, 6}, {1800, 1300, 8}};
  for (const auto& c : cases) {
    ASSERT_EQ(rt::DecodeEighths(support::kArtworkWidth, support::kArtworkHeight, c.width, c.height),
              c.eighths);
    const rt::Picture p = rt::Picture::Decode(res::BackgroundPicture().bytes,
                                              res::BackgroundPicture().size, c.width, c.height);
    ASSERT_FALSE(p.empty()) << c.eighths << "/8";
    EXPECT_EQ(p.width(), (support::kArtworkWidth * c.eighths + 7) / 8);
    EXPECT_EQ(p.height(), (support::kArtworkHeight * c.eighths + 7) / 8);
  }
}

// The bench's screen has 32 bits per pixel, and Wine reports the screen's depth for a memory DC
// whatever bitmap it holds: the other side of the rule shows only here.
TEST(PictureStretch, TheModeForTheScreensDepth) {
  const struct {
    int bitsPerPixel, mode;
  } cases[] = {
      {32, HALFTONE},     {24, HALFTONE},    {17, HALFTONE},    {16, COLORONCOLOR},
      {15, COLORONCOLOR}, {8, COLORONCOLOR}, {0, COLORONCOLOR},  // 0: the depth unreadable
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::StretchModeFor(c.bitsPerPixel), c.mode) << c.bitsPerPixel << " bits per pixel";
  }
}

TEST(PictureDecode, BytesThatAreNoPicture) {
  const uint8_t garbage[] = {'n', 'o', 't', ' ', 'a', ' ', 'J', 'P', 'E', 'G'};
  const uint8_t soiOnly[] = {0xFF, 0xD8};
  const struct {
    const char* name;
    const uint8_t* bytes;
    uint32_t size;
  } none[] = {
      {"no bytes", nullptr, 0},
      {"zero count", res::BackgroundPicture().bytes, 0},
      {"not a JPEG", garbage, sizeof garbage},
      {"start marker only", soiOnly, sizeof soiOnly},
      {"headers without image data", res::BackgroundPicture().bytes, 200},
  };
  for (const auto& c : none) {
    EXPECT_TRUE(rt::Picture::Decode(c.bytes, c.size).empty()) << c.name;
  }
}

// Only the stretched copy is kept: one wanted for another client size is decoded and stretched
// anew from the bytes, and paints exactly what a first copy of that size would.
TEST(PictureCopy, MadeAgainFromTheBytesForAnotherSize) {
  const rt::UniqueScreenDc screen(GetDC(nullptr));
  rt::StretchedCopy copy(res::BackgroundPicture().bytes, res::BackgroundPicture().size);
  ASSERT_TRUE(copy.Prepare(screen.get(), 798, 593));
  const int width = 400, height = 300;
  const std::vector<uint32_t> painted = Painted(copy, width, height);
  ASSERT_EQ(painted.size(), size_t(width) * height);
  rt::StretchedCopy fresh(res::BackgroundPicture().bytes, res::BackgroundPicture().size);
  EXPECT_TRUE(painted == Painted(fresh, width, height));
}

}  // namespace
