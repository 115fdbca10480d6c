// The installer's constants as they lie in the image, and the product that the payload carries:
// its programs start and close cleanly, its runtime modules load and work.
//   payload_test ARCHIVE FOLDER   (Unix paths: the packed archive and the folder packed into it)
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "resources/constants.h"
#include "tests/driver/driver.h"

namespace {

std::string Argument(size_t i) {
  std::vector<std::string> args = driver::program_arguments();
  return i < args.size() ? driver::windows_path(args[i]) : std::string();
}

std::vector<char> ReadFile(const std::string& path) {
  std::vector<char> bytes;
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  driver::UniqueHandle owner(file);
  LARGE_INTEGER size;
  if (!GetFileSizeEx(file, &size)) return bytes;
  bytes.resize(static_cast<size_t>(size.QuadPart));
  DWORD got = 0;
  if (!::ReadFile(file, bytes.data(), static_cast<DWORD>(bytes.size()), &got, nullptr) ||
      got != bytes.size()) {
    bytes.clear();
  }
  return bytes;
}

std::wstring FromGbk(const char* text) {
  int n = MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, text, -1, nullptr, 0);
  if (n <= 0) return L"<not GBK>";
  std::wstring out(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(936, MB_ERR_INVALID_CHARS, text, -1, out.data(), n);
  out.resize(static_cast<size_t>(n - 1));
  return out;
}

// True when [p, p + size) lies in a read-only page of this program's own image.
bool InReadOnlyImage(const void* p, size_t size) {
  MEMORY_BASIC_INFORMATION info;
  if (VirtualQuery(p, &info, sizeof info) != sizeof info) return false;
  auto begin = static_cast<const char*>(p);
  auto regionEnd = static_cast<const char*>(info.BaseAddress) + info.RegionSize;
  return info.AllocationBase == GetModuleHandleA(nullptr) && info.Type == MEM_IMAGE &&
         info.Protect == PAGE_READONLY && begin + size <= regionEnd;
}

TEST(Constants, ClosingMessageIs69BytesOfGbk) {
  EXPECT_EQ(std::strlen(res::kClosingMessage), 69u);
  EXPECT_EQ(FromGbk(res::kClosingMessage),
            L"默认安装目录为C盘，安装后请勿随意修改文件，否则会导致程序无法正常运行");
  int commas = 0;
  for (const char* p = res::kClosingMessage; p[0] != '\0'; ++p) {
    commas += static_cast<unsigned char>(p[0]) == 0xA3 && static_cast<unsigned char>(p[1]) == 0xAC;
  }
  EXPECT_EQ(commas, 2);
}

TEST(Constants, PathsAreTheInstallLocations) {
  EXPECT_STREQ(res::kTempArchivePath, "C:\\Velmora.zip");
  EXPECT_STREQ(res::kExtractionRoot, "C:\\");
}

TEST(Constants, AllLieInReadOnlyImageData) {
  EXPECT_TRUE(InReadOnlyImage(res::kClosingMessage, sizeof res::kClosingMessage));
  EXPECT_TRUE(InReadOnlyImage(res::kTempArchivePath, std::strlen(res::kTempArchivePath) + 1));
  EXPECT_TRUE(InReadOnlyImage(res::kExtractionRoot, std::strlen(res::kExtractionRoot) + 1));
  EXPECT_TRUE(InReadOnlyImage(
      &res::kPayloadArchive,
      sizeof res::kPayloadArchive + static_cast<size_t>(res::kPayloadArchive.count)));
}

TEST(Constants, PayloadArchiveIsByteArrayOfThePackedArchive) {
  std::vector<char> packed = ReadFile(Argument(0));
  ASSERT_FALSE(packed.empty()) << Argument(0);
  EXPECT_EQ(res::kPayloadArchive.dimensions, 1);
  ASSERT_EQ(res::kPayloadArchive.count, static_cast<int32_t>(packed.size()));
  EXPECT_EQ(std::memcmp(rt::ByteArrayBytes(&res::kPayloadArchive), packed.data(), packed.size()),
            0);
}

struct ProgramCase {
  const char* file;
  const char* title;  // GBK
};

const ProgramCase kPrograms[] = {
    {"Launcher.exe", "Velmora 启动器"},
    {"Preview.exe", "Velmora 查看器 - Template.cpp"},
    {"调色板.exe", "Velmora 调色板"},
};

class Program : public testing::TestWithParam<ProgramCase> {};

TEST_P(Program, StartsShowsItsWindowAndExitsZeroOnClose) {
  std::string folder = Argument(1);
  ASSERT_FALSE(folder.empty());
  driver::Process process = driver::Process::start(folder + "\\" + GetParam().file, {}, folder);
  ASSERT_TRUE(process.valid());
  HWND window = driver::wait_window(process.id(), {GetParam().title, "", true});
  ASSERT_NE(window, nullptr);
  driver::WindowInfo info = driver::read_window(window);
  EXPECT_GT(info.client.right, 0);
  EXPECT_GT(info.client.bottom, 0);
  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(process.wait_exit());
  EXPECT_EQ(process.exit_code(), 0u);
}

INSTANTIATE_TEST_SUITE_P(Payload, Program, testing::ValuesIn(kPrograms));

TEST(Program, LauncherListsTheExamplesAndOpensOneInTheViewer) {
  std::string folder = Argument(1);
  driver::Process launcher = driver::Process::start(folder + "\\Launcher.exe", {}, folder);
  ASSERT_TRUE(launcher.valid());
  HWND window = driver::wait_window(launcher.id(), {"Velmora 启动器", "", true});
  ASSERT_NE(window, nullptr);
  HWND list = nullptr;
  HWND view = nullptr;
  for (const driver::ChildInfo& child : driver::children(window)) {
    if (child.class_name == "ListBox") list = child.hwnd;
    if (child.text == "查看示例") view = child.hwnd;
  }
  ASSERT_NE(list, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(SendMessageA(list, LB_GETCOUNT, 0, 0), 6);
  EXPECT_EQ(SendMessageA(list, LB_GETCURSEL, 0, 0), 0);

  // The first example, selected at start, opens in the viewer.
  SendMessageA(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(view), BN_CLICKED),
               reinterpret_cast<LPARAM>(view));
  HWND viewer = nullptr;
  driver::wait_until([&] { return (viewer = FindWindowA("VelmoraPreview", nullptr)) != nullptr; },
                     driver::kDefaultTimeoutMs, "the viewer's window");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(driver::window_text(viewer), "Velmora 查看器 - 01_问候.cpp");
  DWORD viewerId = 0;
  GetWindowThreadProcessId(viewer, &viewerId);
  driver::UniqueHandle viewerProcess(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, viewerId));
  PostMessageA(viewer, WM_CLOSE, 0, 0);
  EXPECT_EQ(WaitForSingleObject(viewerProcess.get(), driver::kDefaultTimeoutMs), WAIT_OBJECT_0);
  PostMessageA(window, WM_CLOSE, 0, 0);
  ASSERT_TRUE(launcher.wait_exit());
  EXPECT_EQ(launcher.exit_code(), 0u);
}

// Each runtime module loads from the product folder and answers one call.
struct ModuleCase {
  const char* file;
  const char* function;
  bool (*check)(FARPROC);
};

const ModuleCase kModules[] = {
    {"Maths.dll", "vm_gcd",
     [](FARPROC f) { return reinterpret_cast<int (*)(int, int)>(f)(84, 36) == 12; }},
    {"Render.dll", "vm_fill_rect",
     [](FARPROC f) {
       HDC dc = CreateCompatibleDC(nullptr);
       HBITMAP bitmap = CreateCompatibleBitmap(dc, 4, 4);
       HGDIOBJ old = SelectObject(dc, bitmap);
       reinterpret_cast<void (*)(HDC, int, int, int, int, COLORREF)>(f)(dc, 0, 0, 4, 4,
                                                                        RGB(255, 255, 255));
       bool ok = GetPixel(dc, 2, 2) == RGB(255, 255, 255);
       SelectObject(dc, old);
       DeleteObject(bitmap);
       DeleteDC(dc);
       return ok;
     }},
    {"Shapes.dll", "vm_draw_emblem",
     [](FARPROC f) {
       HDC dc = CreateCompatibleDC(nullptr);
       HDC screen = GetDC(nullptr);
       HBITMAP bitmap = CreateCompatibleBitmap(screen, 64, 64);
       ReleaseDC(nullptr, screen);
       HGDIOBJ old = SelectObject(dc, bitmap);
       reinterpret_cast<void (*)(HDC, int, int, int)>(f)(dc, 20, 20, 16);
       // The disc's centre is coral; the shadow's far end lies to the lower right.
       bool ok = GetPixel(dc, 20, 20) == RGB(0xF0, 0x5A, 0x4F) &&
                 GetPixel(dc, 40, 40) == RGB(0x1B, 0x27, 0x38);
       SelectObject(dc, old);
       DeleteObject(bitmap);
       DeleteDC(dc);
       return ok;
     }},
    {"Strings.dll", "vm_gbk_length",
     [](FARPROC f) { return reinterpret_cast<int (*)(const char*)>(f)("示例ab") == 4; }},
    {"Text.dll", "vm_count_lines",
     [](FARPROC f) {
       return reinterpret_cast<int (*)(const char*, int)>(f)("a\r\nb\r\nc", 7) == 3;
     }},
    {"Utils.dll", "vm_file_name",
     [](FARPROC f) {
       return std::strcmp(reinterpret_cast<const char* (*)(const char*)>(f)("C:\\a\\示例.cpp"),
                          "示例.cpp") == 0;
     }},
    {"Window.dll", "vm_open_window",
     [](FARPROC f) {
       using Open = HWND (*)(const char*, const char*, int, int, WNDPROC, void*);
       HWND window = reinterpret_cast<Open>(f)("PayloadTestWindow", "窗口", 200, 100,
                                               DefWindowProcA, nullptr);
       RECT client = {};
       bool ok = window != nullptr && IsWindowVisible(window) && GetClientRect(window, &client) &&
                 client.right == 200 && client.bottom == 100 &&
                 driver::window_text(window) == "窗口";
       if (window != nullptr) DestroyWindow(window);
       return ok;
     }},
};

class Module : public testing::TestWithParam<ModuleCase> {};

TEST_P(Module, LoadsAndAnswers) {
  std::string path = Argument(1) + "\\" + GetParam().file;
  // The modules a module imports lie beside it, as in the installed folder.
  HMODULE module = LoadLibraryExA(path.c_str(), nullptr, LOAD_WITH_ALTERED_SEARCH_PATH);
  ASSERT_NE(module, nullptr) << path << ": " << GetLastError();
  FARPROC f = GetProcAddress(module, GetParam().function);
  ASSERT_NE(f, nullptr) << GetParam().function;
  EXPECT_TRUE(GetParam().check(f)) << GetParam().function;
  FreeLibrary(module);
}

INSTANTIATE_TEST_SUITE_P(Payload, Module, testing::ValuesIn(kModules));

}  // namespace
