#include "runtime/core/window.h"

#include <algorithm>

#include "runtime/core/display_scale.h"
#include "runtime/core/scaling.h"
#include "runtime/win32/image_data.h"
#include "runtime/win32/windowing.h"

namespace rt {
namespace {

constexpr wchar_t kDefaultClass[] = L"rt.Window";
constexpr UINT kDefaultClassStyle = CS_HREDRAW | CS_VREDRAW | CS_DBLCLKS;
// A window without an icon of its own shows the program's icon, by this resource name, at the
// sizes the system asks for: 32 and 16 at 96 DPI.
constexpr wchar_t kProgramIcon[] = L"DEFAULT_ICON";
constexpr int kBigIconSize = 32;
constexpr int kSmallIconSize = 16;

int IconSize(int metric, int sizeAtDesignDpi, int dpi) {
  return dpi == kDesignDpi ? sizeAtDesignDpi : SystemMetricForDpi(metric, dpi);
}

// A component's design with its place and size at `dpi`.
ComponentDesign AtDpi(const ComponentDesign& d, int dpi) {
  ComponentDesign placed = d;
  placed.left = ScaleForDpi(d.left, dpi);
  placed.top = ScaleForDpi(d.top, dpi);
  placed.width = ScaleForDpi(d.width, dpi);
  placed.height = ScaleForDpi(d.height, dpi);
  return placed;
}

const ComponentType* FindType(const ProgramHeader& program, uint32_t typeCode) {
  for (size_t l = 0; l < program.libraryCount; ++l) {
    const Library& library = *program.libraries[l];
    for (size_t t = 0; t < library.typeCount; ++t) {
      if (library.types[t].typeCode == typeCode) return &library.types[t];
    }
  }
  return nullptr;
}

DWORD WindowStyle(const WindowProperties& p) {
  DWORD style = WS_CLIPCHILDREN;  // the picture is never painted over a control
  switch (p.border) {
    case BorderStyle::FixedSingle: style |= WS_CAPTION; break;
  }
  if (p.controlBox) style |= WS_SYSMENU;
  if (p.maximizeButton) style |= WS_MAXIMIZEBOX;
  if (p.minimizeButton) style |= WS_MINIMIZEBOX;
  return style;
}

UniqueIcon LoadProgramIcon(int size) {
  return UniqueIcon(static_cast<HICON>(
      LoadImageW(GetModuleHandleW(nullptr), kProgramIcon, IMAGE_ICON, size, size, 0)));
}

// The modifiers held with a key: a key counts together with them.
constexpr unsigned kShift = 1, kControl = 2, kAlt = 4;
unsigned Modifiers() {
  unsigned m = 0;
  if (GetKeyState(VK_SHIFT) < 0) m |= kShift;
  if (GetKeyState(VK_CONTROL) < 0) m |= kControl;
  if (GetKeyState(VK_MENU) < 0) m |= kAlt;
  return m;
}

}  // namespace

RuntimeWindow::RuntimeWindow(const ProgramHeader& program, const WindowDesign& design,
                             DestroyedCallback destroyed)
    : Component(design.windowId, design.componentId, kWindowTypeCode, this),
      program_(program),
      design_(design),
      destroyed_(destroyed) {}

RuntimeWindow::~RuntimeWindow() {
  window_.reset();  // while every member that its handlers touch still lives
}

std::unique_ptr<RuntimeWindow> RuntimeWindow::Load(const ProgramHeader& program,
                                                   const WindowDesign& design,
                                                   DestroyedCallback destroyed) {
  std::unique_ptr<RuntimeWindow> window(new RuntimeWindow(program, design, destroyed));
  // The system DPI, known without the display, for the picture's work to start at once; the
  // window made takes the DPI of its monitor.
  window->dpi_ = SystemDpi();
  window->StartPicture();
  if (!window->Build() || !window->CreateComponents()) return nullptr;
  window->Show();
  return window;
}

// The window's rectangle at dpi_: the design's outer size scaled, placed as the start position
// says.
RECT RuntimeWindow::Placement() const {
  const WindowProperties& p = design_.properties;
  const int width = ScaleForDpi(p.width, dpi_), height = ScaleForDpi(p.height, dpi_);
  int x = CW_USEDEFAULT, y = CW_USEDEFAULT;
  switch (p.start) {
    case StartPosition::Centred:
      x = CentredEdge(GetSystemMetrics(SM_CXSCREEN), width);
      y = CentredEdge(GetSystemMetrics(SM_CYSCREEN), height);
      break;
  }
  return RECT{x, y, x + width, y + height};
}

bool RuntimeWindow::Build() {
  static const bool defaultClass =
      RegisterWindowClass(kDefaultClass, Proc, kDefaultClassStyle,
                          LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW)),
                          static_cast<HBRUSH>(GetStockObject(NULL_BRUSH)));  // never erased
  if (!defaultClass) return false;

  const WindowProperties& p = design_.properties;
  RECT place = Placement();
  // WM_NCCREATE hands the new window to this object (window_).
  if (!CreateWindowWithText(0, kDefaultClass, p.title, WindowStyle(p), place.left, place.top,
                            place.right - place.left, place.bottom - place.top, nullptr, this)) {
    return false;
  }
  // Made for the system DPI; the monitor it shows on can have another (Windows 8.1 and later,
  // once the scale was changed after signing in).
  const int shown = WindowDpi(Handle());
  if (shown != dpi_) {
    dpi_ = shown;
    place = Placement();
    SetWindowPos(Handle(), nullptr, place.left, place.top, place.right - place.left,
                 place.bottom - place.top, SWP_NOZORDER | SWP_NOACTIVATE);
  }
  const int width = place.right - place.left, height = place.bottom - place.top;
  RECT r{};
  if (GetWindowRect(Handle(), &r) && (r.right - r.left != width || r.bottom - r.top != height)) {
    SetWindowPos(Handle(), nullptr, 0, 0, width, height,
                 SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
  }
  SetIcons();
  return true;
}

// The program icon at the sizes for dpi_; the icons shown before are released once replaced.
void RuntimeWindow::SetIcons() {
  UniqueIcon big = LoadProgramIcon(IconSize(SM_CXICON, kBigIconSize, dpi_));
  UniqueIcon small = LoadProgramIcon(IconSize(SM_CXSMICON, kSmallIconSize, dpi_));
  SendMessageW(Handle(), WM_SETICON, ICON_BIG, reinterpret_cast<LPARAM>(big.get()));
  SendMessageW(Handle(), WM_SETICON, ICON_SMALL, reinterpret_cast<LPARAM>(small.get()));
  bigIcon_ = std::move(big);
  smallIcon_ = std::move(small);
}

bool RuntimeWindow::CreateComponents() {
  for (size_t i = 0; i < design_.componentCount; ++i) {
    const ComponentDesign& d = design_.components[i];
    const ComponentType* type = FindType(program_, d.typeCode);
    if (!type || !type->create) return false;
    CreatedComponent made = type->create(design_.windowId, AtDpi(d, dpi_), Handle(), this);
    if (!made.component) return false;
    parts_.push_back({std::move(made.component), made.control, type->notify, &d});
  }
  font_ = GuiFontForDpi(dpi_);
  if (font_) PlaceComponents();  // the controls show the stock font unless told another
  return true;
}

// The controls at their design's place and size scaled to dpi_, in the default GUI font for it.
void RuntimeWindow::PlaceComponents() {
  const HFONT font = font_ ? font_.get() : static_cast<HFONT>(GetStockObject(DEFAULT_GUI_FONT));
  for (const Part& part : parts_) {
    if (!part.control) continue;
    const ComponentDesign placed = AtDpi(*part.design, dpi_);
    MoveWindow(part.control, placed.left, placed.top, placed.width, placed.height, TRUE);
    SendMessageW(part.control, WM_SETFONT, reinterpret_cast<WPARAM>(font), TRUE);
  }
}

// Moved to a monitor of another scale (or the scale changed): the system's suggested rectangle,
// and everything sized by the DPI made again for the new one. The picture follows the new client
// size at the next paint, decoded again for it.
void RuntimeWindow::OnDpiChanged(int dpi, const RECT& suggested) {
  if (dpi <= 0 || dpi == dpi_) return;
  dpi_ = dpi;
  UniqueFont previous = std::move(font_);  // deleted once no control shows it
  font_ = GuiFontForDpi(dpi_);
  PlaceComponents();
  previous.reset();
  SetIcons();
  SetWindowPos(Handle(), nullptr, suggested.left, suggested.top, suggested.right - suggested.left,
               suggested.bottom - suggested.top, SWP_NOZORDER | SWP_NOACTIVATE);
  InvalidateRect(Handle(), nullptr, FALSE);
}

void RuntimeWindow::Show() {
  for (const Part& part : parts_) {
    if (part.control && part.design->visible) ShowWindow(part.control, SW_SHOWNA);
  }
  if (design_.properties.visible) ShowWindow(Handle(), SW_SHOWNORMAL);
}

LRESULT CALLBACK RuntimeWindow::Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp) {
  RuntimeWindow* self;
  if (msg == WM_NCCREATE) {
    self = static_cast<RuntimeWindow*>(reinterpret_cast<CREATESTRUCTW*>(lp)->lpCreateParams);
    SetWindowLongPtrW(hwnd, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(self));
    self->window_.reset(hwnd);
  } else {
    self = reinterpret_cast<RuntimeWindow*>(GetWindowLongPtrW(hwnd, GWLP_USERDATA));
  }
  if (!self) return DefWindowProcW(hwnd, msg, wp, lp);
  return self->OnMessage(msg, wp, lp);
}

LRESULT RuntimeWindow::OnMessage(UINT msg, WPARAM wp, LPARAM lp) {
  HWND hwnd = Handle();
  switch (msg) {
    case WM_PAINT: OnPaint(); return 0;
    case WM_ERASEBKGND: return 1;  // painting covers the whole client area
    case WM_GETMINMAXINFO: OnGetMinMaxInfo(reinterpret_cast<MINMAXINFO*>(lp)); return 0;
    case WM_DPICHANGED: OnDpiChanged(LOWORD(wp), *reinterpret_cast<const RECT*>(lp)); return 0;
    case WM_SETFOCUS: OnSetFocus(); return 0;
    case WM_ACTIVATE: OnActivate(wp); break;
    case WM_ENABLE:
      if (!wp) busy_.End();  // a modal box has taken over
      break;
    case WM_COMMAND: OnCommand(wp, lp); return 0;
    case WM_CLOSE: OnClose(); return 0;
    case WM_DESTROY: OnDestroy(); return 0;
    case WM_NCDESTROY: {
      const LRESULT r = DefWindowProcW(hwnd, msg, wp, lp);
      OnNcDestroy();
      return r;
    }
  }
  return DefWindowProcW(hwnd, msg, wp, lp);
}

// The system caps a window at a little more than the screen; the design's size stands even on a
// smaller screen, so the cap is raised to it.
void RuntimeWindow::OnGetMinMaxInfo(MINMAXINFO* info) const {
  const WindowProperties& p = design_.properties;
  info->ptMaxTrackSize.x = std::max<LONG>(info->ptMaxTrackSize.x, ScaleForDpi(p.width, dpi_));
  info->ptMaxTrackSize.y = std::max<LONG>(info->ptMaxTrackSize.y, ScaleForDpi(p.height, dpi_));
}

void RuntimeWindow::FillBackground(HDC dc, const RECT& area) const {
  const uint32_t colour = design_.properties.backColour;
  if (colour == kSystemFaceColour) {
    FillRect(dc, &area, GetSysColorBrush(COLOR_BTNFACE));  // a system brush: not owned
    return;
  }
  UniqueBrush brush(CreateSolidBrush(colour));
  if (brush) FillRect(dc, &area, brush.get());
}

// The picture is decoded and stretched while the window is being made, for the client area that
// the design's outer size at dpi_ leaves inside the frame of its style. Where the window's DPI
// turns out another, the first paint makes the picture again for the actual client area.
void RuntimeWindow::StartPicture() {
  const WindowProperties& p = design_.properties;
  if (p.pictureResource == 0) return;
  const ImageData picture = FindImageData(p.pictureResource);
  pictureWorker_.Start(picture.bytes, picture.size, ScaleForDpi(p.width, dpi_),
                       ScaleForDpi(p.height, dpi_), WindowStyle(p), dpi_);
}

void RuntimeWindow::OnPaint() {
  PaintScope paint(Handle());
  if (!pictureTaken_) {
    pictureTaken_ = true;
    stretched_ = pictureWorker_.Take();
  }
  RECT client{};
  GetClientRect(Handle(), &client);
  if (!stretched_.Paint(paint.dc(), client.right, client.bottom, paint.area())) {
    FillBackground(paint.dc(), paint.area());
  }
}

std::vector<HWND> RuntimeWindow::TabStops() const {
  // Each stop goes in after those of its tab order or less, so that parts of one order keep the
  // design's order: a window has a few stops, for which std::stable_sort links 2.4 KB of merging.
  const auto comesBefore = [](int order, const Part* p) { return order < p->design->tabOrder; };
  std::vector<const Part*> stops;
  for (const Part& part : parts_) {
    if (part.control && part.design->tabStop && IsWindowVisible(part.control) &&
        IsWindowEnabled(part.control)) {
      stops.insert(std::upper_bound(stops.begin(), stops.end(), part.design->tabOrder, comesBefore),
                   &part);
    }
  }
  std::vector<HWND> order;
  for (const Part* part : stops) order.push_back(part->control);
  return order;
}

void RuntimeWindow::OnSetFocus() {
  const std::vector<HWND> stops = TabStops();
  if (std::find(stops.begin(), stops.end(), lastFocus_) != stops.end()) {
    SetFocus(lastFocus_);
  } else if (!stops.empty()) {
    SetFocus(stops.front());
  }
}

void RuntimeWindow::OnActivate(WPARAM wp) {
  if (LOWORD(wp) != WA_INACTIVE) return;  // activation: DefWindowProc focuses the window
  HWND focus = GetFocus();
  if (focus && IsChild(Handle(), focus)) lastFocus_ = focus;
}

void RuntimeWindow::MoveFocus(bool backwards) {
  const std::vector<HWND> stops = TabStops();
  if (stops.empty()) return;
  auto at = std::find(stops.begin(), stops.end(), GetFocus());
  size_t i = at == stops.end() ? 0 : size_t(at - stops.begin());
  const size_t n = stops.size();
  if (at != stops.end()) i = backwards ? (i + n - 1) % n : (i + 1) % n;
  SetFocus(stops[i]);
}

bool RuntimeWindow::PreTranslate(const MSG& msg) {
  if (msg.message != WM_KEYDOWN && msg.message != WM_SYSKEYDOWN) return false;
  const unsigned mods = Modifiers();
  switch (msg.wParam) {
    case VK_ESCAPE:
      if (mods != 0 || !design_.properties.escCloses) return false;
      SendMessageW(Handle(), WM_SYSCOMMAND, SC_CLOSE, 0);  // as from the close button
      return true;
    case VK_RETURN:  // no default button and no focus moving on Enter
    case VK_F1:      // no help
      return mods == 0;
    case VK_TAB:
      if (mods != 0 && mods != kShift) return false;
      MoveFocus(mods == kShift);
      return true;
  }
  // Alt with a letter or digit: no caption carries an access key, so nothing is pressed.
  const bool letterOrDigit =
      (msg.wParam >= 'A' && msg.wParam <= 'Z') || (msg.wParam >= '0' && msg.wParam <= '9');
  return letterOrDigit && (mods & kAlt);
}

void RuntimeWindow::OnCommand(WPARAM wp, LPARAM lp) {
  HWND control = reinterpret_cast<HWND>(lp);
  if (!control || busy_.Running()) return;
  for (Part& part : parts_) {
    if (part.control == control && part.notify) {
      part.notify(*part.component, HIWORD(wp));
      return;
    }
  }
}

void RuntimeWindow::Dispatch(const Component& source, int event, int argc, const ArgValue* args,
                             ArgValue* result) {
  for (size_t i = 0; i < design_.bindingCount; ++i) {
    const EventBinding& b = design_.bindings[i];
    if (b.componentId == source.ComponentId() && b.event == event) {
      const bool outermost = !busy_.Running();  // events raised by a running routine run inside
      if (outermost) busy_.Begin(Handle(), dpi_);
      program_.routines[b.routine](result, argc, args);
      if (outermost) busy_.End();
      return;
    }
  }
}

void RuntimeWindow::OnClose() {
  if (busy_.Running()) return;  // the routine at work is never cut off halfway
  // A bound routine keeps the window by answering the truth value false; unbound, it closes.
  const ArgValue answer = Raise(kWindowEventCloseRequest, 0, nullptr);
  if (answer.type == kTypeBool && answer.value == 0) return;
  DestroyWindow(Handle());
}

void RuntimeWindow::OnDestroy() {
  busy_.End();
  parts_.clear();  // the components go with their window, while it still exists
}

void RuntimeWindow::OnNcDestroy() {
  SetWindowLongPtrW(window_.release(), GWLP_USERDATA, 0);
  lastFocus_ = nullptr;
  pictureWorker_.Abandon();  // a worker still running ends first
  stretched_ = StretchedCopy();
  font_.reset();
  smallIcon_.reset();
  bigIcon_.reset();
  if (destroyed_) destroyed_();
}

}  // namespace rt
