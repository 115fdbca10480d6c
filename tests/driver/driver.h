// A test driver for GoogleTest programs under Wine: it starts another Windows program and drives it
// from the outside, the way a user sees it (windows, message boxes, keys, clicks, pixels), without
// hooking anything inside it. Every wait is bounded; a wait that runs out records a test failure
// that says what was awaited, and returns an empty result so that the test can stop.
#pragma once

#include <windows.h>

#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "runtime/win32/handles.h"
#include "tests/support/paths.h"

namespace driver {

constexpr DWORD kPollMs = 20;
constexpr DWORD kDefaultTimeoutMs = 10000;

// Waits until `done` holds, checking every kPollMs; false (and a test failure naming `what`) when
// `timeout_ms` runs out first. Between checks it handles this thread's messages, so that windows
// of the test program (ShowOwnWindow) answer the driven program.
bool WaitUntil(const std::function<bool()>& done, DWORD timeout_ms, const std::string& what);

// ---- Paths and arguments -----------------------------------------------------------------------

// "C:\" followed by `relative` (backslashes), on the bench's drive C.
std::string DriveC(const std::string& relative);

// The folder part of a Windows path, without the last backslash ("C:\a\b.exe" -> "C:\a").
std::string FolderOf(const std::string& windows_path);

// The Windows path of `name` in the bench's screenshot folder (<bench>/screenshots on the Unix
// side, kept after the run), made if needed.
std::string ScreenshotPath(const std::string& name);

// The arguments this test program was started with, without the program itself and without
// GoogleTest's own flags (--gtest_...). Programs to drive are passed this way, as Unix paths.
std::vector<std::string> ProgramArguments();

// A command line that quotes `arguments` the way CommandLineToArgvW and the C runtime split them.
std::string CommandLine(const std::vector<std::string>& arguments);

// ---- Processes ---------------------------------------------------------------------------------

// A started program. Destroying a Process that still runs terminates it (and waits for it), so
// that a failed test leaves nothing behind.
class Process {
 public:
  // Starts `command_line` as given in `current_folder` (empty: ours). An invalid Process and a
  // test failure (with GetLastError's code) when CreateProcessW fails.
  static Process StartCommandLine(const std::string& command_line,
                                  const std::string& current_folder);
  // Starts the program at Windows path `exe` with `arguments` (quoted as needed).
  static Process Start(const std::string& exe, const std::vector<std::string>& arguments = {},
                       const std::string& current_folder = {});

  Process() = default;
  Process(Process&&) noexcept = default;
  Process& operator=(Process&& other) noexcept;
  Process(const Process&) = delete;
  Process& operator=(const Process&) = delete;
  ~Process();

  bool valid() const { return static_cast<bool>(process_); }
  DWORD id() const { return id_; }
  HANDLE handle() const { return process_.get(); }  // not owned by the caller
  DWORD start_error() const { return start_error_; }

  bool Running() const;
  // Waits for the process to end; false and a test failure when it still runs after timeout_ms.
  bool WaitExit(DWORD timeout_ms = kDefaultTimeoutMs);
  // The exit code once the process has ended; empty while it runs.
  std::optional<DWORD> ExitCode() const;
  // Ends the process (last resort) and waits for it to go.
  void Terminate();

 private:
  rt::UniqueHandle process_;
  rt::UniqueHandle thread_;
  DWORD id_ = 0;
  DWORD start_error_ = 0;
};

// The current folder of another running process, as it holds it (with the final backslash),
// read from its process parameters; empty and a test failure when it cannot be read.
std::optional<std::string> CurrentFolder(const Process& process);

// ---- Windows -----------------------------------------------------------------------------------

// What to look for among a process's top-level windows; an empty field matches any.
struct WindowQuery {
  std::string title;       // exact text, GBK
  std::string class_name;  // exact class name
  bool visible_only = false;
};

std::vector<HWND> TopLevelWindows(DWORD process_id, const WindowQuery& query = {});
HWND FindProcessWindow(DWORD process_id, const WindowQuery& query);
// Polls for the window; nullptr and a test failure when it does not appear in time.
HWND WaitWindow(DWORD process_id, const WindowQuery& query, DWORD timeout_ms = kDefaultTimeoutMs);
bool WaitVisible(HWND window, DWORD timeout_ms = kDefaultTimeoutMs);
bool WaitGone(HWND window, DWORD timeout_ms = kDefaultTimeoutMs);

std::string WindowText(HWND window);
std::string ClassName(HWND window);

struct WindowInfo {
  RECT rect{};            // screen coordinates
  RECT client{};          // client coordinates (left, top are 0)
  POINT client_origin{};  // the client area's top left in screen coordinates
  LONG style = 0;
  LONG ex_style = 0;
  std::string class_name;
  std::string text;
  // GCL_STYLE. The class's cursor, brush and icons, and WM_GETICON, are not told to another
  // process under Wine 8 (GetClassLong fails, WM_GETICON is not passed): compare pixels instead.
  DWORD class_style = 0;
  bool visible = false;
  bool enabled = false;
};
WindowInfo ReadWindow(HWND window);

struct ChildInfo {
  HWND hwnd = nullptr;  // not owned
  int id = 0;           // GetDlgCtrlID
  std::string class_name;
  std::string text;
  RECT rect{};  // relative to the parent's client area
  LONG style = 0;
  LONG ex_style = 0;
  bool visible = false;
  bool enabled = false;
};
// The direct children of `parent`, in z-order. Their fonts cannot be asked for under Wine 8
// (WM_GETFONT is not passed between processes): compare the drawn text with render_text.
std::vector<ChildInfo> Children(HWND parent);

// Another thread's input state (GetGUIThreadInfo of the window's thread).
struct GuiThreadState {
  HWND focus = nullptr;    // not owned
  HWND active = nullptr;   // not owned
  HWND capture = nullptr;  // not owned
};
std::optional<GuiThreadState> ReadGuiThreadState(HWND any_window_of_thread);
HWND FocusedWindow(HWND any_window_of_thread);
// Waits until the thread of `window` has its keyboard focus on `expected`.
bool WaitFocus(HWND window, HWND expected, DWORD timeout_ms = kDefaultTimeoutMs);

// ---- Message boxes -----------------------------------------------------------------------------

constexpr const char* kDialogClass = "#32770";

struct DialogButton {
  HWND hwnd = nullptr;  // not owned
  int id = 0;           // IDOK, IDCANCEL, ...
  std::string text;
};

struct MessageBoxInfo {
  HWND hwnd = nullptr;   // not owned
  HWND owner = nullptr;  // GW_OWNER; not owned
  std::string title;
  std::string text;                   // the message
  std::vector<DialogButton> buttons;  // visible buttons, left to right
  bool has_icon = false;              // a visible SS_ICON static that holds an icon
  HICON icon = nullptr;  // STM_GETICON of that static; not owned, only good to compare with null
  RECT icon_rect{};      // screen coordinates
  LONG style = 0;
  LONG ex_style = 0;  // WS_EX_TOPMOST for a system-modal box
};

// The MB_ICON... style of the icon the box shows, found by comparing its pixels with the four
// system icons drawn here (the icon handle of another process cannot be drawn); 0 for a box without
// an icon. Waits for the icon to be drawn; 0 and a test failure if it matches none in time.
UINT MessageBoxIcon(const MessageBoxInfo& box, DWORD timeout_ms = kDefaultTimeoutMs);
// The MB_OK, MB_OKCANCEL, ... style its buttons make; empty for a set no style gives.
std::optional<UINT> MessageBoxButtons(const MessageBoxInfo& box);

// A visible dialog box of the process (any, or with `title`); nullptr and a test failure on
// timeout.
HWND WaitDialog(DWORD process_id, const std::string& title = {},
                DWORD timeout_ms = kDefaultTimeoutMs);
MessageBoxInfo ReadMessageBox(HWND box);
// Presses the box's button `button_id` (WM_COMMAND posted to the box, as the button would) and
// waits until the box is gone. For the way a user does it: ClickCenter(button) or send_key.
bool Dismiss(HWND box, int button_id, DWORD timeout_ms = kDefaultTimeoutMs);

// ---- Input -------------------------------------------------------------------------------------

enum Modifiers : unsigned { kNone = 0, kShift = 1, kControl = 2, kAlt = 4 };

// Brings the top-level window of `window` to the foreground; false and a test failure when it does
// not get there in time.
bool BringToForeground(HWND window, DWORD timeout_ms = kDefaultTimeoutMs);

// Under Wine 8 (virtual desktop) both ways below reach the focused button of another process
// (Space clicks it, Esc reaches its message loop). send_key is the one to use: it is what a user
// does, it goes where the focus is, and only it sets the keyboard state, so that the program's
// GetKeyState sees Shift, Ctrl and Alt.

// A key as a user types it: the window comes to the foreground, then SendInput presses the
// modifiers, the key, and releases them in reverse. The key goes to whatever has the focus there;
// while a message box is shown, pass the box. Keys that need KEYEVENTF_EXTENDEDKEY (arrows, Insert,
// Delete, ...) are not sent as such.
bool SendKey(HWND window, WORD virtual_key, unsigned modifiers = kNone);

// WM_KEYDOWN / WM_KEYUP posted straight to `target`, wherever the focus is; the keyboard state
// stays as it is (a Shift+Esc cannot be posted: the program would see Esc alone).
bool PostKey(HWND target, WORD virtual_key);

// Moves the pointer to `screen_point` with SendInput and waits until it is there.
bool MovePointer(POINT screen_point);

// A left click at `screen_point` with SendInput (moves the real cursor there). A click at the place
// of the previous one waits out the double-click time, so that two clicks stay two clicks.
bool ClickScreen(POINT screen_point);
// A left click at `client_point` of `window`, once `window` is what is under that point
// (WindowFromPoint: not covered, and not a disabled child).
bool Click(HWND window, POINT client_point);
// A left click in the middle of `window`.
bool ClickCenter(HWND window);

// The screen point of the caption's close button of a top-level window (found with WM_NCHITTEST
// along the caption); empty and a test failure when it has none.
std::optional<POINT> CloseButton(HWND window);

// A plain top-level window of the test program, shown and brought to the foreground, e.g. to take
// the activation away from the driven program.
rt::UniqueWindow ShowOwnWindow();

// ---- Screenshots -------------------------------------------------------------------------------

struct Rgb {
  uint8_t r = 0, g = 0, b = 0;
  bool operator==(const Rgb& o) const { return r == o.r && g == o.g && b == o.b; }
  bool operator!=(const Rgb& o) const { return !(*this == o); }
};
// True when every channel differs by at most `tolerance`.
bool CloseTo(Rgb a, Rgb b, int tolerance);
Rgb RgbOf(COLORREF c);

// A 32-bit top-down picture: a screenshot or a reference drawn by the driver.
class Image {
 public:
  Image() = default;
  Image(int width, int height) : width_(width), height_(height), bgrx_(size_t(width) * height) {}
  int width() const { return width_; }
  int height() const { return height_; }
  bool empty() const { return bgrx_.empty(); }
  Rgb Pixel(int x, int y) const;
  uint32_t* data() { return bgrx_.data(); }
  const uint32_t* data() const { return bgrx_.data(); }
  bool operator==(const Image& o) const {
    return width_ == o.width_ && height_ == o.height_ && bgrx_ == o.bgrx_;
  }
  bool operator!=(const Image& o) const { return !(*this == o); }
  // The part inside `area` (clipped to the picture).
  Image Crop(const RECT& area) const;
  // The top left corner of the first place (row by row) where `part` appears pixel for pixel.
  std::optional<POINT> Find(const Image& part) const;
  // The smallest rectangle that holds every pixel not of colour `background` (text, with its
  // anti-aliased edges, on a plain face); empty if there is none.
  std::optional<RECT> InkBounds(Rgb background) const;
  // A 24-bit bottom-up BMP file.
  bool SaveBmp(const std::string& path) const;

 private:
  int width_ = 0, height_ = 0;
  std::vector<uint32_t> bgrx_;  // 0x00RRGGBB, rows top to bottom
};

// The icon resource `id` of the program file `exe` (loaded as data, not run) at size x size.
rt::UniqueIcon LoadProgramIcon(const std::string& exe, int id, int size);

// References drawn in this process, to compare with what another process shows where its handles
// cannot be read (fonts, icons): `text` in `font` on `background` (ink in `colour`), the picture
// as tight as the text's extent; an icon drawn with DrawIconEx at size x size.
Image RenderText(const std::string& text, HFONT font, Rgb colour, Rgb background);
Image RenderIcon(HICON icon, int size, Rgb background);

// The screen inside `screen_rect` (GetDC(nullptr) + BitBlt into a DIB section).
Image Capture(const RECT& screen_rect);
Image CaptureScreen();             // the whole virtual screen
Image CaptureWindow(HWND window);  // its window rectangle, frame included
Image CaptureClient(HWND window);  // its client area

// Takes pictures with `take` until `ready` holds for one (a window shown is not drawn at once under
// Wine's virtual desktop) and returns it; an empty Image and a test failure on timeout.
Image WaitImage(const std::function<Image()>& take, const std::function<bool(const Image&)>& ready,
                const std::string& what, DWORD timeout_ms = kDefaultTimeoutMs);

}  // namespace driver
