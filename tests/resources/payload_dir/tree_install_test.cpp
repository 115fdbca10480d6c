// An installer built from another product folder (VELMORA_PAYLOAD_DIR), run as the user runs
// it: one press of its button installs exactly that folder's tree into C:\Velmora: the same
// folders and files, byte for byte, each file with its modification time (to the even second
// of MS-DOS times). Files are installed writable whatever they were in the folder, as the
// product's own are: the next install must be able to replace them. It prints what C:\Velmora
// holds against the folder, entry by entry, and saves a screenshot of the window before the
// press and one of the closing box (the bench's screenshots folder): `scripts/run --install` runs
// it to show an install.
//   tree_install_test INSTALLER.exe PRODUCT_FOLDER   (Unix paths; the folder is the Velmora/)
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "tests/driver/driver.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"

namespace {

constexpr char kTitle[] = "Velmora安装程序";
constexpr char kClosingTitle[] = "信息：";
constexpr char kInstallFolder[] = "C:\\Velmora\\";
constexpr DWORD kInstallTimeoutMs = 300000;
constexpr uint64_t kTwoSeconds = 20000000;  // in 100 ns ticks

std::string Argument(size_t i) {
  const std::vector<std::string> args = driver::ProgramArguments();
  return i < args.size() ? support::WindowsPath(args[i]) : std::string();
}

// A file of the folder installed as it is: the same bytes and the time to the even second below.
bool SameFile(const std::string& installed, const std::string& source) {
  const auto got = support::FileTimesOf(installed);
  const auto want = support::FileTimesOf(source);
  return got && want && got->lastWrite == want->lastWrite - want->lastWrite % kTwoSeconds &&
         support::ReadWholeFile(installed) == support::ReadWholeFile(source);
}

// One line per entry of either tree: "=" as in the folder, "!" bytes or time differ, "-" in the
// folder only, "+" in C:\Velmora only; then the counts.
void PrintListing(const std::vector<std::string>& installed, const std::vector<std::string>& expected,
                  const std::string& source) {
  std::vector<std::string> all = installed;
  all.insert(all.end(), expected.begin(), expected.end());
  std::sort(all.begin(), all.end());
  all.erase(std::unique(all.begin(), all.end()), all.end());
  int same = 0, differ = 0, missing = 0, extra = 0;
  std::printf("C:\\Velmora against the payload folder %s:\n", source.c_str());
  for (const std::string& name : all) {
    const bool here = std::binary_search(installed.begin(), installed.end(), name);
    const bool wanted = std::binary_search(expected.begin(), expected.end(), name);
    char mark = '=';
    if (!here) {
      mark = '-', ++missing;
    } else if (!wanted) {
      mark = '+', ++extra;
    } else if (name.back() != '\\' && !SameFile(kInstallFolder + name, source + name)) {
      mark = '!', ++differ;
    } else {
      ++same;
    }
    std::printf("  %c %s\n", mark, name.c_str());
  }
  std::printf("%d as in the folder, %d differ (!), %d missing (-), %d not in the folder (+)\n",
              same, differ, missing, extra);
  std::fflush(stdout);
}

// The window once its picture is drawn: a shown window is not drawn at once under Wine.
bool SaveWindowPicture(HWND window, const std::string& name) {
  const driver::Image image = driver::WaitImage(
      [&] { return driver::CaptureWindow(window); },
      [](const driver::Image& i) {
        return !i.empty() && std::any_of(i.data(), i.data() + size_t(i.width()) * i.height(),
                                         [&](uint32_t p) { return p != i.data()[0]; });
      },
      "the window drawn");
  return !image.empty() && image.SaveBmp(driver::ScreenshotPath(name));
}

TEST(TreeInstall, OnePressInstallsExactlyTheFolder) {
  const std::string source = Argument(1) + "\\";
  const std::vector<std::string> expected = support::Tree(source);
  ASSERT_FALSE(expected.empty()) << source;
  support::RemoveTree(kInstallFolder);

  driver::Process installer = driver::Process::Start(Argument(0));
  ASSERT_TRUE(installer.valid());
  HWND window = driver::WaitWindow(installer.id(), {kTitle, "", true});
  ASSERT_TRUE(window);
  EXPECT_TRUE(SaveWindowPicture(window, "install-window.bmp"));
  ASSERT_TRUE(driver::SendKey(window, VK_SPACE));  // the button has the focus
  // Whatever box comes is kept: an error box names the cause.
  HWND box = driver::WaitDialog(installer.id(), "", kInstallTimeoutMs);
  ASSERT_TRUE(box);
  EXPECT_TRUE(driver::CaptureWindow(box).SaveBmp(driver::ScreenshotPath("install-box.bmp")));
  ASSERT_EQ(driver::WindowText(box), kClosingTitle) << driver::ReadMessageBox(box).text;

  const std::vector<std::string> installed = support::Tree(kInstallFolder);
  PrintListing(installed, expected, source);
  EXPECT_EQ(installed, expected);
  for (const std::string& relative : expected) {
    if (relative.back() == '\\') continue;
    const std::string path = kInstallFolder + relative;
    EXPECT_TRUE(SameFile(path, source + relative)) << relative;
    EXPECT_EQ(support::Attributes(path) & FILE_ATTRIBUTE_READONLY, 0u) << relative;
  }
  EXPECT_FALSE(support::Exists("C:\\Velmora.zip"));

  ASSERT_TRUE(driver::Dismiss(box, IDOK));
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(installer.WaitExit());
  EXPECT_EQ(installer.ExitCode(), 0u);
  support::RemoveTree(kInstallFolder);
}

}  // namespace
