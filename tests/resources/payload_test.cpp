// The installer's constants as they lie in the image, and the product that the payload carries:
// its programs start and close cleanly and show their Chinese names and texts on any system code
// page, its runtime modules load and work.
//   payload_test ARCHIVE FOLDER   (Unix paths: the packed archive and the folder packed into it)
#include <windows.h>

#include <gtest/gtest.h>

#include <cstring>
#include <cwchar>
#include <functional>
#include <string>
#include <vector>

#include "resources/constants.h"
#include "runtime/win32/handles.h"
#include "tests/driver/driver.h"
#include "tests/support/paths.h"

namespace {

std::string Argument(size_t i) {
  std::vector<std::string> args = driver::ProgramArguments();
  return i < args.size() ? support::WindowsPath(args[i]) : std::string();
}

std::vector<char> ReadFile(const std::string& path) {
  std::vector<char> bytes;
  HANDLE file =
      CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING, 0, nullptr);
  if (file == INVALID_HANDLE_VALUE) return bytes;
  rt::UniqueHandle owner(file);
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
}

// What the install action hands the write command is the resource where the loader mapped it:
// inside this program's image, read-only, aligned for its head, the same place on every call.
TEST(Constants, PayloadArchiveIsReadInPlace) {
  const rt::ByteArrayHead* payload = res::PayloadArchive();
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(payload, res::PayloadArchive());
  EXPECT_EQ(reinterpret_cast<uintptr_t>(payload) % alignof(rt::ByteArrayHead), 0u);
  EXPECT_TRUE(InReadOnlyImage(payload, sizeof *payload + static_cast<size_t>(payload->count)));
}

TEST(Constants, PayloadArchiveIsByteArrayOfThePackedArchive) {
  std::vector<char> packed = ReadFile(Argument(0));
  ASSERT_FALSE(packed.empty()) << Argument(0);
  const rt::ByteArrayHead* payload = res::PayloadArchive();
  ASSERT_NE(payload, nullptr);
  EXPECT_EQ(payload->dimensions, 1);
  ASSERT_EQ(payload->count, static_cast<int32_t>(packed.size()));
  EXPECT_EQ(std::memcmp(rt::ByteArrayBytes(payload), packed.data(), packed.size()), 0);
}

// ---- The product's programs, read back as the user sees them, in UTF-16 ----------------------

std::wstring TextOf(HWND window) {
  std::wstring text(static_cast<size_t>(GetWindowTextLengthW(window)) + 1, L'\0');
  text.resize(
      static_cast<size_t>(GetWindowTextW(window, text.data(), static_cast<int>(text.size()))));
  return text;
}

std::wstring ClassOf(HWND window) {
  wchar_t name[64] = {};
  GetClassNameW(window, name, 64);
  return name;
}

struct TitleSearch {
  DWORD process;
  const std::wstring& title;
  HWND found;
};

BOOL CALLBACK MatchTitle(HWND window, LPARAM p) {
  auto* s = reinterpret_cast<TitleSearch*>(p);
  DWORD owner = 0;
  GetWindowThreadProcessId(window, &owner);
  if (owner != s->process || !IsWindowVisible(window) || TextOf(window) != s->title) return TRUE;
  s->found = window;
  return FALSE;
}

// A visible top-level window of the process with this title; nullptr while there is none.
HWND FindTitled(DWORD process, const std::wstring& title) {
  TitleSearch search{process, title, nullptr};
  EnumWindows(MatchTitle, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

HWND WaitTitled(DWORD process, const std::wstring& title) {
  HWND window = nullptr;
  driver::WaitUntil([&] { return (window = FindTitled(process, title)) != nullptr; },
                    driver::kDefaultTimeoutMs, "a window with the expected title");
  return window;
}

BOOL CALLBACK AddChild(HWND child, LPARAM children) {
  reinterpret_cast<std::vector<HWND>*>(children)->push_back(child);
  return TRUE;
}

std::vector<HWND> ChildrenOf(HWND parent) {
  std::vector<HWND> children;
  EnumChildWindows(parent, AddChild, reinterpret_cast<LPARAM>(&children));
  return children;
}

std::vector<std::wstring> ListItems(HWND list) {
  std::vector<std::wstring> items;
  const LRESULT count = SendMessageW(list, LB_GETCOUNT, 0, 0);
  for (LRESULT i = 0; i < count; ++i) {
    std::wstring item(static_cast<size_t>(SendMessageW(list, LB_GETTEXTLEN, i, 0)) + 1, L'\0');
    item.resize(static_cast<size_t>(
        SendMessageW(list, LB_GETTEXT, i, reinterpret_cast<LPARAM>(item.data()))));
    items.push_back(item);
  }
  return items;
}

// A product program started by its Unicode path (its name may be Chinese, which no other code
// page than 936 spells) in a job that ends it, and whatever it starts, when the job is let go.
struct Started {
  rt::UniqueHandle job;  // closed last: JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE
  rt::UniqueHandle process;
  DWORD id = 0;
};

Started Start(const std::wstring& folder, const std::wstring& file,
              const std::wstring& argument = {}) {
  Started started;
  started.job = rt::UniqueHandle(CreateJobObjectW(nullptr, nullptr));
  JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
  limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
  if (!started.job || !SetInformationJobObject(started.job.get(), JobObjectExtendedLimitInformation,
                                               &limits, sizeof limits)) {
    ADD_FAILURE() << "no job object: " << GetLastError();
    return started;
  }
  std::wstring path = folder + L"\\" + file;
  std::wstring command = L"\"" + path + L"\"";
  if (!argument.empty()) command += L" \"" + argument + L"\"";
  STARTUPINFOW startup = {};
  startup.cb = sizeof startup;
  PROCESS_INFORMATION info = {};
  if (!CreateProcessW(path.c_str(), command.data(), nullptr, nullptr, FALSE, CREATE_SUSPENDED,
                      nullptr, folder.c_str(), &startup, &info)) {
    ADD_FAILURE() << "CreateProcessW: " << GetLastError();
    return started;
  }
  started.process = rt::UniqueHandle(info.hProcess);
  rt::UniqueHandle thread(info.hThread);
  started.id = info.dwProcessId;
  EXPECT_TRUE(AssignProcessToJobObject(started.job.get(), info.hProcess)) << GetLastError();
  ResumeThread(info.hThread);
  return started;
}

// Closes the window and expects its process to end with exit code 0.
void CloseAndExpectExitZero(HWND window, HANDLE process) {
  PostMessageW(window, WM_CLOSE, 0, 0);
  ASSERT_EQ(WaitForSingleObject(process, driver::kDefaultTimeoutMs), WAIT_OBJECT_0);
  DWORD code = 1;
  GetExitCodeProcess(process, &code);
  EXPECT_EQ(code, 0u);
}

std::wstring ProductFolder() { return FromGbk(Argument(1).c_str()); }

// The bench runs this program once per system code page; the product's programs must look the
// same on each.
TEST(CodePage, IsTheOneTheBenchWasAskedFor) {
  char asked[8] = {};
  if (GetEnvironmentVariableA("VELMORA_CODE_PAGE", asked, sizeof asked) == 0) {
    GTEST_SKIP() << "not run on the bench";
  }
  EXPECT_EQ(std::to_string(GetACP()), asked);
}

struct ProgramCase {
  const char* name;
  const wchar_t* file;
  const wchar_t* title;
};

const ProgramCase kPrograms[] = {
    {"Launcher", L"Launcher.exe", L"Velmora 启动器"},
    {"Preview", L"Preview.exe", L"Velmora 查看器 - Template.cpp"},
    {"Palette", L"调色板.exe", L"Velmora 调色板"},
};

class Program : public testing::TestWithParam<ProgramCase> {};

TEST_P(Program, StartsShowsItsWindowAndExitsZeroOnClose) {
  ASSERT_FALSE(ProductFolder().empty());
  Started program = Start(ProductFolder(), GetParam().file);
  ASSERT_TRUE(program.process);
  HWND window = WaitTitled(program.id, GetParam().title);
  ASSERT_NE(window, nullptr);
  RECT client = {};
  GetClientRect(window, &client);
  EXPECT_GT(client.right, 0);
  EXPECT_GT(client.bottom, 0);
  CloseAndExpectExitZero(window, program.process.get());
}

INSTANTIATE_TEST_SUITE_P(Payload, Program, testing::ValuesIn(kPrograms),
                         [](const testing::TestParamInfo<ProgramCase>& i) { return i.param.name; });

TEST(Program, LauncherListsTheExamplesAndOpensOneInTheViewer) {
  Started launcher = Start(ProductFolder(), L"Launcher.exe");
  ASSERT_TRUE(launcher.process);
  HWND window = WaitTitled(launcher.id, L"Velmora 启动器");
  ASSERT_NE(window, nullptr);
  HWND list = nullptr;
  HWND view = nullptr;
  std::vector<std::wstring> buttons;
  for (HWND child : ChildrenOf(window)) {
    if (ClassOf(child) == L"ListBox") list = child;
    if (ClassOf(child) == L"Button") buttons.push_back(TextOf(child));
    if (TextOf(child) == L"查看示例") view = child;
  }
  EXPECT_EQ(buttons, (std::vector<std::wstring>{L"查看示例", L"打开调色板"}));
  ASSERT_NE(list, nullptr);
  ASSERT_NE(view, nullptr);
  EXPECT_EQ(ListItems(list),
            (std::vector<std::wstring>{L"01_问候.cpp", L"02_温度换算.cpp", L"03_猜数字.cpp",
                                       L"04_九九乘法表.cpp", L"05_素数筛.cpp", L"06_算法集.cpp"}));
  EXPECT_EQ(SendMessageW(list, LB_GETCURSEL, 0, 0), 0);

  // The first example, selected at start, opens in the viewer.
  SendMessageW(window, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(view), BN_CLICKED),
               reinterpret_cast<LPARAM>(view));
  HWND viewer = nullptr;
  driver::WaitUntil([&] { return (viewer = FindWindowW(L"VelmoraPreview", nullptr)) != nullptr; },
                    driver::kDefaultTimeoutMs, "the viewer's window");
  ASSERT_NE(viewer, nullptr);
  EXPECT_EQ(TextOf(viewer), L"Velmora 查看器 - 01_问候.cpp");
  DWORD viewerId = 0;
  GetWindowThreadProcessId(viewer, &viewerId);
  rt::UniqueHandle viewerProcess(
      OpenProcess(SYNCHRONIZE | PROCESS_QUERY_INFORMATION, FALSE, viewerId));
  CloseAndExpectExitZero(viewer, viewerProcess.get());
  CloseAndExpectExitZero(window, launcher.process.get());
}

// The viewer reads a file named on its command line in Chinese: its lines, more than fit, bring
// up the vertical scroll bar; a file it cannot read has no lines and no scroll bar.
struct ViewCase {
  const char* name;
  const wchar_t* file;  // in the examples folder
  bool lines;
};

const ViewCase kViews[] = {
    {"LongExample", L"06_算法集.cpp", true},
    {"NoSuchFile", L"无.cpp", false},
};

class View : public testing::TestWithParam<ViewCase> {};

TEST_P(View, PreviewShowsTheFileNamedOnItsCommandLine) {
  const std::wstring file = GetParam().file;
  Started viewer = Start(ProductFolder(), L"Preview.exe", ProductFolder() + L"\\示例\\" + file);
  ASSERT_TRUE(viewer.process);
  HWND window = WaitTitled(viewer.id, L"Velmora 查看器 - " + file);
  ASSERT_NE(window, nullptr);
  EXPECT_EQ((GetWindowLongW(window, GWL_STYLE) & WS_VSCROLL) != 0, GetParam().lines);
  CloseAndExpectExitZero(window, viewer.process.get());
}

INSTANTIATE_TEST_SUITE_P(Payload, View, testing::ValuesIn(kViews),
                         [](const testing::TestParamInfo<ViewCase>& i) { return i.param.name; });

// ---- The runtime modules --------------------------------------------------------------------

// Each runtime module loads from the product folder and answers one call.
struct ModuleCase {
  const char* name;
  const char* file;
  const char* function;
  bool (*check)(FARPROC);
};

// The text column of vm_draw_numbered_lines starts after four digits and one line height.
int NumberedTextColumn(HDC dc) {
  SIZE digits;
  GetTextExtentPoint32W(dc, L"0000", 4, &digits);
  TEXTMETRICW metrics;
  GetTextMetricsW(dc, &metrics);
  return digits.cx + metrics.tmHeight + metrics.tmExternalLeading;
}

// Draws `draw` on a white canvas in black, the default GUI font; returns the pixels row by row.
std::vector<COLORREF> Drawn(int width, int height, const std::function<void(HDC)>& draw) {
  const rt::UniqueScreenDc screen(GetDC(nullptr));
  const rt::UniqueMemoryDc memory(CreateCompatibleDC(screen.get()));
  const rt::UniqueBitmap bitmap(CreateCompatibleBitmap(screen.get(), width, height));
  HDC dc = memory.get();
  const rt::ScopedSelect selectBitmap(dc, bitmap.get());
  const rt::ScopedSelect selectFont(dc, GetStockObject(DEFAULT_GUI_FONT));
  RECT all = {0, 0, width, height};
  FillRect(dc, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, RGB(0, 0, 0));
  draw(dc);
  std::vector<COLORREF> pixels;
  for (int y = 0; y < height; ++y) {
    for (int x = 0; x < width; ++x) pixels.push_back(GetPixel(dc, x, y));
  }
  return pixels;
}

const ModuleCase kModules[] = {
    {"Maths", "Maths.dll", "vm_gcd",
     [](FARPROC f) { return reinterpret_cast<int (*)(int, int)>(f)(84, 36) == 12; }},
    {"Render", "Render.dll", "vm_fill_rect",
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
    {"Shapes", "Shapes.dll", "vm_draw_emblem",
     [](FARPROC f) {
       const rt::UniqueMemoryDc dc(CreateCompatibleDC(nullptr));
       const rt::UniqueBitmap bitmap(
           CreateCompatibleBitmap(rt::UniqueScreenDc(GetDC(nullptr)).get(), 64, 64));
       const rt::ScopedSelect select(dc.get(), bitmap.get());
       reinterpret_cast<void (*)(HDC, int, int, int)>(f)(dc.get(), 20, 20, 16);
       // The disc's centre is coral; the shadow's far end lies to the lower right.
       return GetPixel(dc.get(), 20, 20) == RGB(0xF0, 0x5A, 0x4F) &&
              GetPixel(dc.get(), 40, 40) == RGB(0x1B, 0x27, 0x38);
     }},
    {"Strings", "Strings.dll", "vm_gbk_length",
     [](FARPROC f) { return reinterpret_cast<int (*)(const char*)>(f)("示例ab") == 4; }},
    {"TextLines", "Text.dll", "vm_count_lines",
     [](FARPROC f) {
       return reinterpret_cast<int (*)(const char*, int)>(f)("a\r\nb\r\nc", 7) == 3;
     }},
    // A GBK line of an example shows its Chinese characters, whatever the system code page.
    {"TextGbkLine", "Text.dll", "vm_draw_numbered_lines",
     [](FARPROC f) {
       using DrawLines = void (*)(HDC, int, int, const char*, int, int, int, COLORREF, COLORREF);
       constexpr char kLine[] = "\xCA\xBE\xC0\xFD";  // GBK of 示例
       constexpr int kWidth = 160;
       constexpr int kHeight = 24;
       // The line number drawn in white on white: only the line's own characters show.
       std::vector<COLORREF> lines = Drawn(kWidth, kHeight, [&](HDC dc) {
         reinterpret_cast<DrawLines>(f)(dc, 0, 0, kLine, 4, 0, 1, RGB(0, 0, 0), RGB(255, 255, 255));
       });
       std::vector<COLORREF> expected = Drawn(
           kWidth, kHeight, [](HDC dc) { TextOutW(dc, NumberedTextColumn(dc), 0, L"示例", 2); });
       std::vector<COLORREF> blank = Drawn(kWidth, kHeight, [](HDC) {});
       return lines == expected && expected != blank;
     }},
    {"Utils", "Utils.dll", "vm_file_name",
     [](FARPROC f) {
       return std::wcscmp(
                  reinterpret_cast<const wchar_t* (*)(const wchar_t*)>(f)(L"C:\\a\\示例.cpp"),
                  L"示例.cpp") == 0;
     }},
    {"Window", "Window.dll", "vm_open_window",
     [](FARPROC f) {
       using Open = HWND (*)(const wchar_t*, const wchar_t*, int, int, WNDPROC, void*);
       HWND window = reinterpret_cast<Open>(f)(L"PayloadTestWindow", L"窗口", 200, 100,
                                               DefWindowProcW, nullptr);
       RECT client = {};
       bool ok = window != nullptr && IsWindowVisible(window) && GetClientRect(window, &client) &&
                 client.right == 200 && client.bottom == 100 && TextOf(window) == L"窗口";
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

INSTANTIATE_TEST_SUITE_P(Payload, Module, testing::ValuesIn(kModules),
                         [](const testing::TestParamInfo<ModuleCase>& i) { return i.param.name; });

}  // namespace
