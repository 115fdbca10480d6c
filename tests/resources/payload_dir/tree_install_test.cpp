// An installer built from another product folder (VELMORA_PAYLOAD_DIR), run as the user runs
// it: one press of its button installs exactly that folder's tree into C:\Velmora: the same
// folders and files, byte for byte, each file with its modification time (to the even second
// of MS-DOS times). Files are installed writable whatever they were in the folder, as the
// product's own are: the next install must be able to replace them. It prints what C:\Velmora
// holds against the folder, entry by entry, and saves a screenshot of the window before the
// press and one of the closing box (the bench's screenshots folder): `scripts/run --install` runs
// it to show an install.
//   tree_install_test INSTALLER.exe PRODUCT_FOLDER [MANIFEST]
// (Unix paths; the folder is the Velmora/). With MANIFEST, the times packed are its times (the
// product built here), not the files' own.
#include <windows.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "tests/driver/driver.h"
#include "tests/support/files.h"
#include "tests/support/gbk.h"
#include "tests/support/paths.h"

namespace {

constexpr char kTitle[] = "Velmora安装程序";
constexpr char kClosingTitle[] = "信息：";
constexpr char kInstallFolder[] = "C:\\Velmora\\";
constexpr DWORD kInstallTimeoutMs = 300000;
constexpr uint64_t kTwoSeconds = 20000000;  // in 100 ns ticks
// 1980-01-01 00:00:00, the first MS-DOS time: an earlier file is packed with it.
constexpr uint64_t kFirstDosTime = 119600064000000000;

std::string Argument(size_t i) {
  const std::vector<std::string> args = driver::ProgramArguments();
  return i < args.size() ? support::WindowsPath(args[i]) : std::string();
}

// The manifest's entries under the top folder (GBK, with backslashes) and their times as the
// installer under UTC sets them.
using Times = std::map<std::string, uint64_t>;
Times ManifestTimes(const std::string& path) {
  Times times;
  const std::string text = support::ReadWholeFile(path).value_or(std::string());
  for (std::size_t at = 0, end; at < text.size(); at = end + 1) {
    end = std::min(text.find('\n', at), text.size());
    const std::string line = text.substr(at, end - at);
    const std::size_t tab = line.find('\t');
    SYSTEMTIME t{};
    if (line.empty() || line[0] == '#' || tab == std::string::npos ||
        std::sscanf(line.c_str() + tab + 1, "%hu-%hu-%hu %hu:%hu:%hu", &t.wYear, &t.wMonth, &t.wDay,
                    &t.wHour, &t.wMinute, &t.wSecond) != 6) {
      continue;
    }
    std::string name = line.substr(0, tab);
    const std::size_t slash = name.find('/');
    name = slash == std::string::npos ? std::string() : name.substr(slash + 1);
    for (char& c : name) {
      if (c == '/') c = '\\';
    }
    std::wstring wide(name.size(), L'\0');
    wide.resize(MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()),
                                    wide.data(), static_cast<int>(wide.size())));
    FILETIME ft;
    if (SystemTimeToFileTime(&t, &ft)) {
      times[support::Gbk(wide)] = uint64_t(ft.dwHighDateTime) << 32 | ft.dwLowDateTime;
    }
  }
  return times;
}

// A file of the folder installed as it is: the same bytes, and the manifest's time or else the
// file's own to the even second below (or the first MS-DOS time, if earlier).
bool SameFile(const std::string& installed, const std::string& source, const std::string& name,
              const Times& manifest) {
  const auto got = support::FileTimesOf(installed);
  std::optional<uint64_t> want;
  if (manifest.empty()) {
    if (const auto own = support::FileTimesOf(source)) {
      want = std::max(own->lastWrite - own->lastWrite % kTwoSeconds, kFirstDosTime);
    }
  } else if (const auto listed = manifest.find(name); listed != manifest.end()) {
    want = listed->second;
  }
  return got && want && got->lastWrite == *want &&
         support::ReadWholeFile(installed) == support::ReadWholeFile(source);
}

// One line per entry of either tree: "=" as in the folder, "!" bytes or time differ, "-" in the
// folder only, "+" in C:\Velmora only; then the counts.
void PrintListing(const std::vector<std::string>& installed,
                  const std::vector<std::string>& expected, const std::string& source,
                  const Times& manifest) {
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
    } else if (name.back() != '\\' &&
               !SameFile(kInstallFolder + name, source + name, name, manifest)) {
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

// A picture of `window` saved once `drawn` holds for it and it stays the same from one look to
// the next: a window shown is not drawn at once, nor whole, under Wine's virtual desktop.
bool SaveDrawn(HWND window, const std::string& name,
               const std::function<bool(const driver::Image&)>& drawn) {
  driver::Image last;
  const driver::Image image = driver::WaitImage(
      [&] {
        Sleep(100);
        return driver::CaptureWindow(window);
      },
      [&](const driver::Image& i) {
        const bool settled = drawn(i) && i == last;
        last = i;
        return settled;
      },
      "drawn: " + name);
  return !image.empty() && image.SaveBmp(driver::ScreenshotPath(name));
}

// The installer's window holds its picture: not one colour.
bool PictureDrawn(const driver::Image& i) {
  const uint32_t* end = i.data() + std::size_t(i.width()) * i.height();
  return !i.empty() && std::any_of(i.data(), end, [&](uint32_t p) { return p != i.data()[0]; });
}

// A message box is mostly the dialog face colour.
bool BoxDrawn(const driver::Image& i) {
  const driver::Rgb face = driver::RgbOf(GetSysColor(COLOR_3DFACE));
  std::size_t faced = 0;
  for (int y = 0; y < i.height(); ++y) {
    for (int x = 0; x < i.width(); ++x) faced += i.Pixel(x, y) == face;
  }
  return !i.empty() && faced * 3 >= std::size_t(i.width()) * i.height();
}

TEST(TreeInstall, OnePressInstallsExactlyTheFolder) {
  const std::string source = Argument(1) + "\\";
  const Times manifest = Argument(2).empty() ? Times() : ManifestTimes(Argument(2));
  const std::vector<std::string> expected = support::Tree(source);
  ASSERT_FALSE(expected.empty()) << source;
  support::RemoveTree(kInstallFolder);

  driver::Process installer = driver::Process::Start(Argument(0));
  ASSERT_TRUE(installer.valid());
  HWND window = driver::WaitWindow(installer.id(), {kTitle, "", true});
  ASSERT_TRUE(window);
  EXPECT_TRUE(SaveDrawn(window, "install-window.bmp", PictureDrawn));
  ASSERT_TRUE(driver::SendKey(window, VK_SPACE));  // the button has the focus
  // Whatever box comes is kept: an error box names the cause.
  HWND box = driver::WaitDialog(installer.id(), "", kInstallTimeoutMs);
  ASSERT_TRUE(box);
  EXPECT_TRUE(SaveDrawn(box, "install-box.bmp", BoxDrawn));
  EXPECT_EQ(driver::WindowText(box), kClosingTitle) << driver::ReadMessageBox(box).text;

  const std::vector<std::string> installed = support::Tree(kInstallFolder);
  PrintListing(installed, expected, source, manifest);
  EXPECT_EQ(installed, expected);
  for (const std::string& relative : expected) {
    if (relative.back() == '\\') continue;
    const std::string path = kInstallFolder + relative;
    EXPECT_TRUE(SameFile(path, source + relative, relative, manifest)) << relative;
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
