#include "tests/driver/driver.h"

#include <gtest/gtest.h>

#include <winternl.h>

#include <algorithm>
#include <cstddef>
#include <cstdlib>
#include <cstring>

#include "tests/support/files.h"
#include "tests/support/gbk.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"

namespace driver {

namespace {

// How long the pointer rests on the point of a click before the press.
constexpr DWORD kClickSettleMs = 100;

// RTL_USER_PROCESS_PARAMETERS.CurrentDirectory.DosPath: after MaximumLength, Length, Flags,
// DebugFlags (4 x ULONG), ConsoleHandle, ConsoleFlags (ULONG, padded), StandardInput, -Output,
// -Error (3 handles).
constexpr ULONG_PTR kCurrentFolderOffset =
    4 * sizeof(ULONG) + 2 * sizeof(void*) + 3 * sizeof(HANDLE);

void HandleMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
}

}  // namespace

bool WaitUntil(const std::function<bool()>& done, DWORD timeout_ms, const std::string& what) {
  const ULONGLONG end = GetTickCount64() + timeout_ms;
  for (;;) {
    if (done()) return true;
    if (GetTickCount64() >= end) break;
    MsgWaitForMultipleObjects(0, nullptr, FALSE, kPollMs, QS_ALLINPUT);
    HandleMessages();
  }
  if (done()) return true;
  ADD_FAILURE() << "timed out after " << timeout_ms << " ms waiting for " << what;
  return false;
}

// ---- Paths and arguments -----------------------------------------------------------------------

namespace {

std::string Backslashed(std::string path) {
  for (char& c : path) {
    if (c == '/') c = '\\';
  }
  return path;
}

}  // namespace

std::string DriveC(const std::string& relative) { return "C:\\" + Backslashed(relative); }

std::string FolderOf(const std::string& windows_path) {
  const size_t slash = windows_path.find_last_of('\\');
  return slash == std::string::npos ? std::string() : windows_path.substr(0, slash);
}

std::string ScreenshotPath(const std::string& name) {
  const std::string folder = support::BenchPath("screenshots");
  if (folder.empty()) {
    ADD_FAILURE() << "VELMORA_BENCH_DIR is not set: run the test through scripts/wine-test";
    return std::string();
  }
  support::CreateFolder(folder);
  return folder + "\\" + name;
}

std::vector<std::string> ProgramArguments() {
  std::vector<std::string> arguments;
  const std::vector<std::string> all = support::Arguments();
  for (size_t i = 1; i < all.size(); ++i) {
    if (all[i].compare(0, 8, "--gtest_") != 0) arguments.push_back(all[i]);
  }
  return arguments;
}

std::string CommandLine(const std::vector<std::string>& arguments) {
  std::string line;
  for (const std::string& argument : arguments) {
    if (!line.empty()) line += ' ';
    if (!argument.empty() && argument.find_first_of(" \t\"") == std::string::npos) {
      line += argument;
      continue;
    }
    // Backslashes are literal except before a quote, where they double.
    line += '"';
    size_t backslashes = 0;
    for (char c : argument) {
      if (c == '\\') {
        ++backslashes;
        continue;
      }
      if (c == '"')
        line.append(backslashes * 2 + 1, '\\');
      else
        line.append(backslashes, '\\');
      backslashes = 0;
      line += c;
    }
    line.append(backslashes * 2, '\\');
    line += '"';
  }
  return line;
}

// ---- Processes ---------------------------------------------------------------------------------

Process Process::StartCommandLine(const std::string& command_line,
                                  const std::string& current_folder) {
  Process p;
  support::StartedProcess started = support::StartProcess(command_line, current_folder);
  if (!started) {
    p.start_error_ = GetLastError();
    ADD_FAILURE() << "CreateProcessW(" << command_line << ") failed with error " << p.start_error_;
    return p;
  }
  p.process_ = std::move(started.process);
  p.thread_ = std::move(started.thread);
  p.id_ = started.id;
  return p;
}

Process Process::Start(const std::string& exe, const std::vector<std::string>& arguments,
                       const std::string& current_folder) {
  std::vector<std::string> all{exe};
  all.insert(all.end(), arguments.begin(), arguments.end());
  return StartCommandLine(CommandLine(all), current_folder);
}

Process& Process::operator=(Process&& other) noexcept {
  if (this != &other) {
    if (Running()) Terminate();
    process_ = std::move(other.process_);
    thread_ = std::move(other.thread_);
    id_ = other.id_;
    start_error_ = other.start_error_;
  }
  return *this;
}

Process::~Process() {
  if (Running()) Terminate();
}

bool Process::Running() const {
  return valid() && WaitForSingleObject(process_.get(), 0) == WAIT_TIMEOUT;
}

bool Process::WaitExit(DWORD timeout_ms) {
  if (!valid()) {
    ADD_FAILURE() << "waiting for a process that did not start";
    return false;
  }
  // Polled like every other wait, so that windows of the test program keep answering.
  return WaitUntil([&] { return !Running(); }, timeout_ms,
                   "process " + std::to_string(id_) + " to end");
}

std::optional<DWORD> Process::ExitCode() const {
  DWORD code = 0;
  if (!valid() || Running() || !GetExitCodeProcess(process_.get(), &code)) return std::nullopt;
  return code;
}

void Process::Terminate() {
  if (!Running()) return;
  TerminateProcess(process_.get(), 0xDEAD);
  WaitForSingleObject(process_.get(), kDefaultTimeoutMs);
}

namespace {

// Reads `size` bytes at `address` of another process.
bool ReadMemory(HANDLE process, ULONG_PTR address, void* out, size_t size) {
  SIZE_T got = 0;
  return ReadProcessMemory(process, reinterpret_cast<LPCVOID>(address), out, size, &got) &&
         got == size;
}

}  // namespace

std::optional<std::string> CurrentFolder(const Process& process) {
  // The process parameters (reached from the process environment block) hold the current
  // folder as the process itself sees it; no query API reads it for another process.
  PROCESS_BASIC_INFORMATION basic{};
  ULONG length = 0;
  if (NtQueryInformationProcess(process.handle(), ProcessBasicInformation, &basic, sizeof basic,
                                &length) != 0) {
    ADD_FAILURE() << "NtQueryInformationProcess failed for process " << process.id();
    return std::nullopt;
  }
  ULONG_PTR parameters = 0;
  UNICODE_STRING folder{};
  const ULONG_PTR peb = reinterpret_cast<ULONG_PTR>(basic.PebBaseAddress);
  if (!ReadMemory(process.handle(), peb + offsetof(PEB, ProcessParameters), &parameters,
                  sizeof parameters) ||
      !ReadMemory(process.handle(), parameters + kCurrentFolderOffset, &folder, sizeof folder)) {
    ADD_FAILURE() << "cannot read the process parameters of process " << process.id() << ", error "
                  << GetLastError();
    return std::nullopt;
  }
  std::wstring wide(folder.Length / sizeof(wchar_t), L'\0');
  if (!ReadMemory(process.handle(), reinterpret_cast<ULONG_PTR>(folder.Buffer), wide.data(),
                  folder.Length)) {
    ADD_FAILURE() << "cannot read the current folder of process " << process.id() << ", error "
                  << GetLastError();
    return std::nullopt;
  }
  return support::Gbk(wide);
}

// ---- Windows -----------------------------------------------------------------------------------

std::string WindowText(HWND window) {
  const int room = GetWindowTextLengthW(window) + 1;
  std::wstring text(size_t(room), L'\0');
  text.resize(size_t(GetWindowTextW(window, text.data(), room)));
  return support::Gbk(text);
}

std::string ClassName(HWND window) {
  wchar_t name[256] = {};
  const int length = GetClassNameW(window, name, 256);
  return support::Gbk(std::wstring(name, size_t(length > 0 ? length : 0)));
}

namespace {

bool Matches(HWND w, const WindowQuery& q) {
  if (q.visible_only && !IsWindowVisible(w)) return false;
  if (!q.class_name.empty() && ClassName(w) != q.class_name) return false;
  if (!q.title.empty() && WindowText(w) != q.title) return false;
  return true;
}

struct EnumState {
  DWORD process_id;
  const WindowQuery* query;
  std::vector<HWND> found;
};

BOOL CALLBACK CollectTopLevel(HWND w, LPARAM param) {
  auto* state = reinterpret_cast<EnumState*>(param);
  DWORD pid = 0;
  GetWindowThreadProcessId(w, &pid);
  if (pid == state->process_id && Matches(w, *state->query)) state->found.push_back(w);
  return TRUE;
}

std::string Describe(DWORD process_id, const WindowQuery& q) {
  std::string s = "a window of process " + std::to_string(process_id);
  if (!q.title.empty()) s += " titled \"" + q.title + "\"";
  if (!q.class_name.empty()) s += " of class " + q.class_name;
  if (q.visible_only) s += " (visible)";
  return s;
}

}  // namespace

std::vector<HWND> TopLevelWindows(DWORD process_id, const WindowQuery& query) {
  EnumState state{process_id, &query, {}};
  EnumWindows(CollectTopLevel, reinterpret_cast<LPARAM>(&state));
  return state.found;
}

HWND FindProcessWindow(DWORD process_id, const WindowQuery& query) {
  const std::vector<HWND> found = TopLevelWindows(process_id, query);
  return found.empty() ? nullptr : found.front();
}

HWND WaitWindow(DWORD process_id, const WindowQuery& query, DWORD timeout_ms) {
  HWND found = nullptr;
  WaitUntil([&] { return (found = FindProcessWindow(process_id, query)) != nullptr; }, timeout_ms,
            Describe(process_id, query));
  return found;
}

bool WaitVisible(HWND window, DWORD timeout_ms) {
  return WaitUntil([&] { return IsWindowVisible(window) != FALSE; }, timeout_ms,
                   "window \"" + WindowText(window) + "\" to become visible");
}

bool WaitGone(HWND window, DWORD timeout_ms) {
  const std::string what = "window \"" + WindowText(window) + "\" to be destroyed";
  return WaitUntil([&] { return IsWindow(window) == FALSE; }, timeout_ms, what);
}

WindowInfo ReadWindow(HWND window) {
  WindowInfo info;
  GetWindowRect(window, &info.rect);
  GetClientRect(window, &info.client);
  ClientToScreen(window, &info.client_origin);
  info.style = GetWindowLongW(window, GWL_STYLE);
  info.ex_style = GetWindowLongW(window, GWL_EXSTYLE);
  info.class_name = ClassName(window);
  info.text = WindowText(window);
  info.class_style = GetClassLongW(window, GCL_STYLE);
  info.visible = IsWindowVisible(window) != FALSE;
  info.enabled = IsWindowEnabled(window) != FALSE;
  return info;
}

std::vector<ChildInfo> Children(HWND parent) {
  std::vector<ChildInfo> result;
  for (HWND w = GetWindow(parent, GW_CHILD); w != nullptr; w = GetWindow(w, GW_HWNDNEXT)) {
    ChildInfo c;
    c.hwnd = w;
    c.id = GetDlgCtrlID(w);
    c.class_name = ClassName(w);
    c.text = WindowText(w);
    GetWindowRect(w, &c.rect);
    MapWindowPoints(nullptr, parent, reinterpret_cast<POINT*>(&c.rect), 2);
    c.style = GetWindowLongW(w, GWL_STYLE);
    c.ex_style = GetWindowLongW(w, GWL_EXSTYLE);
    c.visible = IsWindowVisible(w) != FALSE;
    c.enabled = IsWindowEnabled(w) != FALSE;
    result.push_back(c);
  }
  return result;
}

std::optional<GuiThreadState> ReadGuiThreadState(HWND any_window_of_thread) {
  const DWORD thread = GetWindowThreadProcessId(any_window_of_thread, nullptr);
  GUITHREADINFO info{};
  info.cbSize = sizeof info;
  if (thread == 0 || !GetGUIThreadInfo(thread, &info)) return std::nullopt;
  return GuiThreadState{info.hwndFocus, info.hwndActive, info.hwndCapture};
}

HWND FocusedWindow(HWND any_window_of_thread) {
  const std::optional<GuiThreadState> state = ReadGuiThreadState(any_window_of_thread);
  return state ? state->focus : nullptr;
}

bool WaitFocus(HWND window, HWND expected, DWORD timeout_ms) {
  return WaitUntil([&] { return FocusedWindow(window) == expected; }, timeout_ms,
                   "the focus on \"" + WindowText(expected) + "\"");
}

// ---- Message boxes -----------------------------------------------------------------------------

HWND WaitDialog(DWORD process_id, const std::string& title, DWORD timeout_ms) {
  WindowQuery query{title, kDialogClass, true};
  return WaitWindow(process_id, query, timeout_ms);
}

MessageBoxInfo ReadMessageBox(HWND box) {
  MessageBoxInfo info;
  info.hwnd = box;
  info.owner = GetWindow(box, GW_OWNER);
  info.title = WindowText(box);
  info.style = GetWindowLongW(box, GWL_STYLE);
  info.ex_style = GetWindowLongW(box, GWL_EXSTYLE);
  std::vector<std::pair<LONG, DialogButton>> buttons;
  for (const ChildInfo& c : Children(box)) {
    if (!c.visible) continue;
    if (c.class_name == "Button") {
      buttons.push_back({c.rect.left, DialogButton{c.hwnd, c.id, c.text}});
    } else if (c.class_name == "Static") {
      if ((c.style & SS_TYPEMASK) == SS_ICON) {
        // Wine keeps the icon static of a box without icon, empty: only one with an icon counts.
        DWORD_PTR icon = 0;
        if (SendMessageTimeoutW(c.hwnd, STM_GETICON, 0, 0, SMTO_ABORTIFHUNG, kDefaultTimeoutMs,
                                &icon) &&
            icon) {
          info.has_icon = true;
          info.icon = reinterpret_cast<HICON>(icon);
          GetWindowRect(c.hwnd, &info.icon_rect);
        }
      } else if (!c.text.empty()) {
        info.text = c.text;
      }
    }
  }
  std::sort(buttons.begin(), buttons.end(),
            [](const auto& a, const auto& b) { return a.first < b.first; });
  for (auto& b : buttons) info.buttons.push_back(b.second);
  return info;
}

UINT MessageBoxIcon(const MessageBoxInfo& box, DWORD timeout_ms) {
  if (!box.has_icon) return 0;
  static const struct {
    LPCSTR id;
    UINT style;
  } kIcons[] = {{IDI_HAND, MB_ICONHAND},
                {IDI_QUESTION, MB_ICONQUESTION},
                {IDI_EXCLAMATION, MB_ICONEXCLAMATION},
                {IDI_ASTERISK, MB_ICONASTERISK}};
  const int size = box.icon_rect.right - box.icon_rect.left;
  const Rgb face = RgbOf(GetSysColor(COLOR_BTNFACE));
  std::vector<std::pair<Image, UINT>> references;
  for (const auto& icon : kIcons)
    references.emplace_back(RenderIcon(LoadIconA(nullptr, icon.id), size, face), icon.style);
  UINT found = 0;
  WaitUntil(
      [&] {
        const Image shown = Capture(box.icon_rect);
        for (const auto& r : references) {
          if (shown == r.first) found = r.second;
        }
        return found != 0;
      },
      timeout_ms, "the icon of message box \"" + box.title + "\" to be a system icon");
  return found;
}

std::optional<UINT> MessageBoxButtons(const MessageBoxInfo& box) {
  static const struct {
    UINT style;
    std::vector<int> ids;  // left to right
  } kSets[] = {{MB_OK, {IDOK}},
               {MB_OKCANCEL, {IDOK, IDCANCEL}},
               {MB_ABORTRETRYIGNORE, {IDABORT, IDRETRY, IDIGNORE}},
               {MB_YESNOCANCEL, {IDYES, IDNO, IDCANCEL}},
               {MB_YESNO, {IDYES, IDNO}},
               {MB_RETRYCANCEL, {IDRETRY, IDCANCEL}},
               {MB_CANCELTRYCONTINUE, {IDCANCEL, IDTRYAGAIN, IDCONTINUE}}};
  std::vector<int> ids;
  for (const DialogButton& b : box.buttons) ids.push_back(b.id);
  for (const auto& set : kSets) {
    if (set.ids == ids) return set.style;
  }
  return std::nullopt;
}

bool Dismiss(HWND box, int button_id, DWORD timeout_ms) {
  HWND button = GetDlgItem(box, button_id);
  if (button == nullptr) {
    ADD_FAILURE() << "message box \"" << WindowText(box) << "\" has no button " << button_id;
    return false;
  }
  // The notification a click on the button sends; posted, so that a box whose thread is busy
  // cannot block the driver.
  if (!PostMessageW(box, WM_COMMAND, MAKEWPARAM(button_id, BN_CLICKED),
                    reinterpret_cast<LPARAM>(button))) {
    ADD_FAILURE() << "PostMessage(WM_COMMAND) failed with error " << GetLastError();
    return false;
  }
  return WaitGone(box, timeout_ms);
}

// ---- Input -------------------------------------------------------------------------------------

bool BringToForeground(HWND window, DWORD timeout_ms) {
  HWND top = GetAncestor(window, GA_ROOT);
  if (GetForegroundWindow() == top) return true;
  SetForegroundWindow(top);
  return WaitUntil([&] { return GetForegroundWindow() == top; }, timeout_ms,
                   "window \"" + WindowText(top) + "\" in the foreground");
}

namespace {

INPUT KeyInput(WORD vk, bool up) {
  INPUT in{};
  in.type = INPUT_KEYBOARD;
  in.ki.wVk = vk;
  in.ki.wScan = WORD(MapVirtualKeyW(vk, MAPVK_VK_TO_VSC));
  in.ki.dwFlags = up ? KEYEVENTF_KEYUP : 0;
  return in;
}

bool SendInputs(std::vector<INPUT> inputs) {
  const UINT sent = SendInput(UINT(inputs.size()), inputs.data(), sizeof(INPUT));
  if (sent == inputs.size()) return true;
  ADD_FAILURE() << "SendInput sent " << sent << " of " << inputs.size() << " events, error "
                << GetLastError();
  return false;
}

const WORD kModifierKeys[][2] = {{kShift, VK_SHIFT}, {kControl, VK_CONTROL}, {kAlt, VK_MENU}};

}  // namespace

bool SendKey(HWND window, WORD virtual_key, unsigned modifiers) {
  if (!BringToForeground(window)) return false;
  std::vector<INPUT> inputs;
  for (const auto& m : kModifierKeys)
    if (modifiers & m[0]) inputs.push_back(KeyInput(m[1], false));
  inputs.push_back(KeyInput(virtual_key, false));
  inputs.push_back(KeyInput(virtual_key, true));
  for (int i = 2; i >= 0; --i)
    if (modifiers & kModifierKeys[i][0]) inputs.push_back(KeyInput(kModifierKeys[i][1], true));
  return SendInputs(inputs);
}

bool PostKey(HWND target, WORD virtual_key) {
  const LPARAM scan = LPARAM(MapVirtualKeyW(virtual_key, MAPVK_VK_TO_VSC)) << 16;
  // Key up: previous state down (bit 30) and transition (bit 31).
  if (!PostMessageW(target, WM_KEYDOWN, virtual_key, 1 | scan) ||
      !PostMessageW(target, WM_KEYUP, virtual_key, 1 | scan | (LPARAM(3) << 30))) {
    ADD_FAILURE() << "PostMessage of a key failed with error " << GetLastError();
    return false;
  }
  return true;
}

bool Click(HWND window, POINT client_point) {
  POINT p = client_point;
  if (!ClientToScreen(window, &p)) {
    ADD_FAILURE() << "ClientToScreen failed with error " << GetLastError();
    return false;
  }
  // A window just shown may still be under another one being taken down.
  const bool on_top = WaitUntil(
      [&] {
        HWND under = WindowFromPoint(p);
        return under == window || IsChild(window, under);
      },
      kDefaultTimeoutMs, "window \"" + WindowText(window) + "\" to be under the point to click");
  return on_top && ClickScreen(p);
}

namespace {

INPUT MouseInput(POINT p, DWORD flags) {
  // Absolute coordinates run 0..65535 over the virtual screen.
  const int x0 = GetSystemMetrics(SM_XVIRTUALSCREEN), y0 = GetSystemMetrics(SM_YVIRTUALSCREEN);
  const int w = GetSystemMetrics(SM_CXVIRTUALSCREEN), h = GetSystemMetrics(SM_CYVIRTUALSCREEN);
  INPUT in{};
  in.type = INPUT_MOUSE;
  // Rounded up: the system truncates dx * width / 65536, which then gives back exactly p.
  in.mi.dx = LONG(((p.x - x0) * 65536LL + w - 1) / w);
  in.mi.dy = LONG(((p.y - y0) * 65536LL + h - 1) / h);
  in.mi.dwFlags = flags | MOUSEEVENTF_ABSOLUTE | MOUSEEVENTF_VIRTUALDESK;
  return in;
}

}  // namespace

bool MovePointer(POINT p) {
  POINT at{};
  return SendInputs({MouseInput(p, MOUSEEVENTF_MOVE)}) &&
         WaitUntil([&] { return GetCursorPos(&at) && at.x == p.x && at.y == p.y; },
                   kDefaultTimeoutMs,
                   "the pointer at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")");
}

bool ClickScreen(POINT p) {
  // Two clicks at one place within the double-click time would be one double click: wait it out.
  static ULONGLONG last_tick = 0;
  static POINT last_point{};
  const ULONGLONG since = GetTickCount64() - last_tick;
  if (last_tick != 0 && since <= GetDoubleClickTime() &&
      std::abs(p.x - last_point.x) <= GetSystemMetrics(SM_CXDOUBLECLK) &&
      std::abs(p.y - last_point.y) <= GetSystemMetrics(SM_CYDOUBLECLK))
    Sleep(DWORD(GetDoubleClickTime() - since + 1));
  // The pointer first moves there, as a hand does, and stays: under Wine a press that follows the
  // move at once can land where the pointer was before, when that was over a window of another
  // program (seen on the second program of a run). The press and release carry the point too.
  if (!MovePointer(p)) return false;
  int still = 0;
  POINT at{};
  if (!WaitUntil(
          [&] {
            still = GetCursorPos(&at) && at.x == p.x && at.y == p.y ? still + 1 : 0;
            return still * kPollMs >= kClickSettleMs;
          },
          kDefaultTimeoutMs,
          "the pointer to rest at (" + std::to_string(p.x) + ", " + std::to_string(p.y) + ")"))
    return false;
  const bool sent = SendInputs({MouseInput(p, MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTDOWN),
                                MouseInput(p, MOUSEEVENTF_MOVE | MOUSEEVENTF_LEFTUP)});
  last_tick = GetTickCount64();
  last_point = p;
  return sent;
}

bool ClickCenter(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  return Click(window, POINT{(r.right - r.left) / 2, (r.bottom - r.top) / 2});
}

std::optional<POINT> CloseButton(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  const LONG style = GetWindowLongW(window, GWL_STYLE);
  const int frame = GetSystemMetrics((style & WS_THICKFRAME) ? SM_CYSIZEFRAME : SM_CYFIXEDFRAME);
  const int y = r.top + frame + GetSystemMetrics(SM_CYCAPTION) / 2;
  // The close button is the rightmost of the caption's buttons.
  int first = -1, last = -1;
  for (int x = r.right - 1; x > r.left && x > r.right - 4 * GetSystemMetrics(SM_CXSIZE); --x) {
    DWORD_PTR hit = 0;
    if (!SendMessageTimeoutW(window, WM_NCHITTEST, 0, MAKELPARAM(x, y), SMTO_ABORTIFHUNG,
                             kDefaultTimeoutMs, &hit))
      break;
    if (hit == HTCLOSE) {
      if (last < 0) last = x;
      first = x;
    } else if (last >= 0) {
      break;
    }
  }
  if (last < 0) {
    ADD_FAILURE() << "window \"" << WindowText(window) << "\" shows no close button";
    return std::nullopt;
  }
  return POINT{(first + last) / 2, y};
}

namespace {

constexpr const wchar_t* kOwnWindowClass = L"VelmoraDriverOwnWindow";

ATOM RegisterOwnWindowClass() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = GetModuleHandleW(nullptr);
  wc.hCursor = LoadCursorA(nullptr, IDC_ARROW);  // a resource number: no text
  wc.hbrBackground = reinterpret_cast<HBRUSH>(COLOR_WINDOW + 1);
  wc.lpszClassName = kOwnWindowClass;
  return RegisterClassW(&wc);
}

}  // namespace

rt::UniqueWindow ShowOwnWindow() {
  static const ATOM registered = RegisterOwnWindowClass();
  if (registered == 0) {
    ADD_FAILURE() << "cannot register the test program's window class, error " << GetLastError();
    return rt::UniqueWindow();
  }
  rt::UniqueWindow window(CreateWindowExW(0, kOwnWindowClass, L"driver",
                                          WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 120, nullptr,
                                          nullptr, GetModuleHandleW(nullptr), nullptr));
  if (!window) {
    ADD_FAILURE() << "cannot create the test program's window, error " << GetLastError();
    return window;
  }
  BringToForeground(window.get());
  return window;
}

// ---- Screenshots -------------------------------------------------------------------------------

bool CloseTo(Rgb a, Rgb b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance;
}

Rgb RgbOf(COLORREF c) { return Rgb{GetRValue(c), GetGValue(c), GetBValue(c)}; }

Rgb Image::Pixel(int x, int y) const {
  const uint32_t v = bgrx_.at(size_t(y) * width_ + x);
  return Rgb{uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v)};
}

namespace {

// A 32-bit top-down DIB section selected into a memory DC, to draw or copy into.
class Canvas {
 public:
  Canvas(HDC compatible, int width, int height)
      : width_(width),
        height_(height),
        memory_(CreateCompatibleDC(compatible)),
        dib_(MakeDib(compatible, width, height, &bits_)),
        selected_(memory_.get(), dib_.get()) {}
  bool ok() const { return memory_.get() != nullptr && dib_.get() != nullptr && bits_ != nullptr; }
  HDC dc() const { return memory_.get(); }
  void Fill(Rgb c) const {
    const rt::UniqueBrush brush(CreateSolidBrush(RGB(c.r, c.g, c.b)));
    const RECT all{0, 0, width_, height_};
    FillRect(memory_.get(), &all, brush.get());
  }
  Image ToImage() const {
    GdiFlush();
    Image image(width_, height_);
    const auto* bits = static_cast<const uint32_t*>(bits_);
    for (size_t i = 0; i < size_t(width_) * height_; ++i) image.data()[i] = bits[i] & 0x00FFFFFF;
    return image;
  }

 private:
  static HBITMAP MakeDib(HDC compatible, int width, int height, void** bits) {
    BITMAPINFO bi{};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = -height;  // top-down
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    bi.bmiHeader.biCompression = BI_RGB;
    return CreateDIBSection(compatible, &bi, DIB_RGB_COLORS, bits, nullptr, 0);
  }

  int width_, height_;
  void* bits_ = nullptr;  // owned by dib_
  rt::UniqueMemoryDc memory_;
  rt::UniqueBitmap dib_;
  rt::ScopedSelect selected_;
};

}  // namespace

Image Capture(const RECT& screen_rect) {
  const int width = screen_rect.right - screen_rect.left;
  const int height = screen_rect.bottom - screen_rect.top;
  if (width <= 0 || height <= 0) {
    ADD_FAILURE() << "capture of an empty rectangle";
    return Image();
  }
  const rt::UniqueScreenDc screen(GetDC(nullptr));
  Canvas canvas(screen.get(), width, height);
  if (!screen.get() || !canvas.ok()) {
    ADD_FAILURE() << "cannot make a screenshot bitmap, error " << GetLastError();
    return Image();
  }
  if (!BitBlt(canvas.dc(), 0, 0, width, height, screen.get(), screen_rect.left, screen_rect.top,
              SRCCOPY)) {
    ADD_FAILURE() << "BitBlt from the screen failed with error " << GetLastError();
    return Image();
  }
  return canvas.ToImage();
}

Image RenderText(const std::string& text, HFONT font, Rgb colour, Rgb background) {
  const rt::UniqueScreenDc screen(GetDC(nullptr));
  const std::wstring wide = support::Wide(text);
  SIZE extent{};
  {
    Canvas probe(screen.get(), 1, 1);
    rt::ScopedSelect selected(probe.dc(), font);
    if (!probe.ok() || !GetTextExtentPoint32W(probe.dc(), wide.data(), int(wide.size()), &extent)) {
      ADD_FAILURE() << "cannot measure \"" << text << "\", error " << GetLastError();
      return Image();
    }
  }
  Canvas canvas(screen.get(), extent.cx, extent.cy);
  if (!canvas.ok()) {
    ADD_FAILURE() << "cannot make a bitmap of " << extent.cx << " x " << extent.cy;
    return Image();
  }
  canvas.Fill(background);
  rt::ScopedSelect selected(canvas.dc(), font);
  SetBkMode(canvas.dc(), TRANSPARENT);
  SetTextColor(canvas.dc(), RGB(colour.r, colour.g, colour.b));
  TextOutW(canvas.dc(), 0, 0, wide.data(), int(wide.size()));
  return canvas.ToImage();
}

Image RenderIcon(HICON icon, int size, Rgb background) {
  const rt::UniqueScreenDc screen(GetDC(nullptr));
  Canvas canvas(screen.get(), size, size);
  if (!canvas.ok()) {
    ADD_FAILURE() << "cannot make a bitmap of " << size << " x " << size;
    return Image();
  }
  canvas.Fill(background);
  if (!DrawIconEx(canvas.dc(), 0, 0, icon, size, size, 0, nullptr, DI_NORMAL)) {
    ADD_FAILURE() << "DrawIconEx failed with error " << GetLastError();
    return Image();
  }
  return canvas.ToImage();
}

rt::UniqueIcon LoadProgramIcon(const std::string& exe, int id, int size) {
  const rt::UniqueModule module(
      LoadLibraryExW(support::Wide(exe).c_str(), nullptr,
                     LOAD_LIBRARY_AS_DATAFILE | LOAD_LIBRARY_AS_IMAGE_RESOURCE));
  if (!module) {
    ADD_FAILURE() << "cannot load " << exe << " as data, error " << GetLastError();
    return rt::UniqueIcon();
  }
  // Not LR_SHARED: the icon is ours to destroy, and stays valid after the module is freed.
  rt::UniqueIcon icon(static_cast<HICON>(
      LoadImageW(module.get(), MAKEINTRESOURCEW(id), IMAGE_ICON, size, size, 0)));
  if (!icon)
    ADD_FAILURE() << "no icon " << id << " at " << size << " in " << exe << ", error "
                  << GetLastError();
  return icon;
}

Image Image::Crop(const RECT& area) const {
  const LONG left = std::max<LONG>(area.left, 0), top = std::max<LONG>(area.top, 0);
  const LONG right = std::min<LONG>(area.right, width_),
             bottom = std::min<LONG>(area.bottom, height_);
  if (right <= left || bottom <= top) return Image();
  Image part(right - left, bottom - top);
  for (LONG y = top; y < bottom; ++y)
    std::memcpy(part.data() + size_t(y - top) * part.width_,
                bgrx_.data() + size_t(y) * width_ + left, size_t(right - left) * 4);
  return part;
}

std::optional<POINT> Image::Find(const Image& part) const {
  if (part.empty()) return std::nullopt;
  for (int y = 0; y + part.height_ <= height_; ++y) {
    for (int x = 0; x + part.width_ <= width_; ++x) {
      bool same = true;
      for (int row = 0; row < part.height_ && same; ++row)
        same = std::memcmp(bgrx_.data() + size_t(y + row) * width_ + x,
                           part.bgrx_.data() + size_t(row) * part.width_,
                           size_t(part.width_) * 4) == 0;
      if (same) return POINT{x, y};
    }
  }
  return std::nullopt;
}

std::optional<RECT> Image::InkBounds(Rgb background) const {
  const uint32_t v = (uint32_t(background.r) << 16) | (uint32_t(background.g) << 8) | background.b;
  RECT r{width_, height_, 0, 0};
  for (int y = 0; y < height_; ++y)
    for (int x = 0; x < width_; ++x)
      if (bgrx_[size_t(y) * width_ + x] != v) {
        r.left = std::min<LONG>(r.left, x);
        r.top = std::min<LONG>(r.top, y);
        r.right = std::max<LONG>(r.right, x + 1);
        r.bottom = std::max<LONG>(r.bottom, y + 1);
      }
  if (r.right == 0) return std::nullopt;
  return r;
}

Image CaptureScreen() {
  const int x = GetSystemMetrics(SM_XVIRTUALSCREEN), y = GetSystemMetrics(SM_YVIRTUALSCREEN);
  return Capture(RECT{x, y, x + GetSystemMetrics(SM_CXVIRTUALSCREEN),
                      y + GetSystemMetrics(SM_CYVIRTUALSCREEN)});
}

Image CaptureWindow(HWND window) {
  RECT r{};
  GetWindowRect(window, &r);
  return Capture(r);
}

Image CaptureClient(HWND window) {
  RECT r{};
  GetClientRect(window, &r);
  MapWindowPoints(window, nullptr, reinterpret_cast<POINT*>(&r), 2);
  return Capture(r);
}

Image WaitImage(const std::function<Image()>& take, const std::function<bool(const Image&)>& ready,
                const std::string& what, DWORD timeout_ms) {
  Image image;
  const bool done = WaitUntil(
      [&] {
        image = take();
        return !image.empty() && ready(image);
      },
      timeout_ms, what);
  return done ? image : Image();
}

bool Image::SaveBmp(const std::string& path) const {
  const int row = (width_ * 3 + 3) & ~3;
  BITMAPFILEHEADER fh{};
  BITMAPINFOHEADER ih{};
  ih.biSize = sizeof ih;
  ih.biWidth = width_;
  ih.biHeight = height_;  // bottom-up
  ih.biPlanes = 1;
  ih.biBitCount = 24;
  ih.biCompression = BI_RGB;
  ih.biSizeImage = DWORD(row) * height_;
  fh.bfType = 0x4D42;  // "BM"
  fh.bfOffBits = sizeof fh + sizeof ih;
  fh.bfSize = fh.bfOffBits + ih.biSizeImage;
  std::vector<uint8_t> data(ih.biSizeImage);
  for (int y = 0; y < height_; ++y) {
    uint8_t* out = data.data() + size_t(height_ - 1 - y) * row;
    for (int x = 0; x < width_; ++x) {
      const uint32_t v = bgrx_[size_t(y) * width_ + x];
      out[x * 3 + 0] = uint8_t(v);
      out[x * 3 + 1] = uint8_t(v >> 8);
      out[x * 3 + 2] = uint8_t(v >> 16);
    }
  }
  const rt::UniqueHandle file = support::OpenFile(path, GENERIC_WRITE, 0, CREATE_ALWAYS);
  if (!file) {
    ADD_FAILURE() << "cannot create " << path << ", error " << GetLastError();
    return false;
  }
  DWORD written = 0;
  const bool ok =
      WriteFile(file.get(), &fh, sizeof fh, &written, nullptr) && written == sizeof fh &&
      WriteFile(file.get(), &ih, sizeof ih, &written, nullptr) && written == sizeof ih &&
      WriteFile(file.get(), data.data(), DWORD(data.size()), &written, nullptr) &&
      written == data.size();
  if (!ok) ADD_FAILURE() << "cannot write " << path << ", error " << GetLastError();
  return ok;
}

}  // namespace driver
