// An installer built from another product folder (VELMORA_PAYLOAD_DIR), run as the user runs
// it: one press of its button installs exactly that folder's tree into C:\Velmora: the same
// folders and files, byte for byte, each file with its modification time (to the even second
// of MS-DOS times). Files are installed writable whatever they were in the folder, as the
// product's own are: the next install must be able to replace them.
//   tree_install_test INSTALLER.exe PRODUCT_FOLDER   (Unix paths; the folder is the Velmora/)
#include <windows.h>

#include <gtest/gtest.h>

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

TEST(TreeInstall, OnePressInstallsExactlyTheFolder) {
  const std::string source = Argument(1) + "\\";
  const std::vector<std::string> expected = support::Tree(source);
  ASSERT_FALSE(expected.empty()) << source;
  support::RemoveTree(kInstallFolder);

  driver::Process installer = driver::Process::Start(Argument(0));
  ASSERT_TRUE(installer.valid());
  HWND window = driver::WaitWindow(installer.id(), {kTitle, "", true});
  ASSERT_TRUE(window);
  ASSERT_TRUE(driver::SendKey(window, VK_SPACE));  // the button has the focus
  HWND box = driver::WaitDialog(installer.id(), kClosingTitle, kInstallTimeoutMs);
  ASSERT_TRUE(box);

  EXPECT_EQ(support::Tree(kInstallFolder), expected);
  for (const std::string& relative : expected) {
    if (relative.back() == '\\') continue;
    const std::string installed = kInstallFolder + relative;
    EXPECT_TRUE(support::ReadWholeFile(installed) == support::ReadWholeFile(source + relative))
        << relative;
    EXPECT_EQ(support::Attributes(installed) & FILE_ATTRIBUTE_READONLY, 0u) << relative;
    const auto got = support::FileTimesOf(installed);
    const auto want = support::FileTimesOf(source + relative);
    ASSERT_TRUE(got && want) << relative;
    EXPECT_EQ(got->lastWrite, want->lastWrite - want->lastWrite % kTwoSeconds) << relative;
  }
  EXPECT_FALSE(support::Exists("C:\\Velmora.zip"));

  ASSERT_TRUE(driver::Dismiss(box, IDOK));
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(installer.WaitExit());
  EXPECT_EQ(installer.ExitCode(), 0u);
  support::RemoveTree(kInstallFolder);
}

}  // namespace
