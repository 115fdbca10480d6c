#include "runtime/core/busy_progress.h"

#include <commctrl.h>

#include <algorithm>

#include "runtime/core/component.h"
#include "runtime/core/core_types.h"
#include "runtime/core/scaling.h"
#include "runtime/core/window.h"
#include "runtime/win32/windowing.h"

namespace rt {
namespace {

// Input that reaches the window meanwhile is dropped, not left queued: a click or a key would
// otherwise act as soon as the routine has ended.
constexpr UINT kInputRanges[][2] = {
    {WM_KEYFIRST, WM_KEYLAST},
    {WM_MOUSEFIRST, WM_MOUSELAST},
    {WM_NCMOUSEMOVE, WM_NCXBUTTONDBLCLK},
};

void DropQueued(UINT first, UINT last) {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, first, last, PM_REMOVE)) {
  }
}

// The bar's place: along the lower edge of the client area, ending short of any visible control
// that reaches into its band.
RECT BarPlace(HWND window, int dpi) {
  const int margin = ScaleForDpi(kProgressBarMargin, dpi);
  const int height = ScaleForDpi(kProgressBarHeight, dpi);
  RECT client{};
  GetClientRect(window, &client);
  RECT place{client.left + margin, client.bottom - margin - height, client.right - margin,
             client.bottom - margin};
  for (HWND child = GetWindow(window, GW_CHILD); child; child = GetWindow(child, GW_HWNDNEXT)) {
    if (!IsWindowVisible(child)) continue;
    RECT r{};
    GetWindowRect(child, &r);
    MapWindowPoints(nullptr, window, reinterpret_cast<POINT*>(&r), 2);
    if (r.bottom > place.top && r.top < place.bottom && r.left > place.left) {
      place.right = std::min<LONG>(place.right, r.left - margin);
    }
  }
  return place;
}

}  // namespace

void BusyProgress::Begin(HWND window, int dpi) {
  window_ = window;
  dpi_ = dpi;
  start_ = GetTickCount();
}

void BusyProgress::End() {
  bar_.reset();
  window_ = nullptr;
}

void BusyProgress::Report(int32_t percent) {
  if (!Running() || GetTickCount() - start_ < kShowAfterMs) return;
  if (!bar_) ShowBar();
  if (bar_) SendMessageW(bar_.get(), PBM_SETPOS, static_cast<WPARAM>(percent), 0);
  KeepLive();
}

void BusyProgress::ShowBar() { bar_.reset(CreateProgressBar(window_, BarPlace(window_, dpi_))); }

// PeekMessage answers the messages sent to the thread's windows. Windows takes a window whose
// thread has not called it for 5 seconds for not responding and ghosts it, offering the user to
// end the program (Microsoft Learn: "IsHungAppWindow function",
// https://learn.microsoft.com/en-us/windows/win32/api/winuser/nf-winuser-ishungappwindow, and
// "Preventing Hangs in Windows Applications",
// https://learn.microsoft.com/en-us/windows/win32/win7appqual/preventing-hangs-in-windows-applications).
// Then the input and the close requests queued meanwhile are dropped and the pending painting
// is done.
void BusyProgress::KeepLive() {
  for (const auto& range : kInputRanges) DropQueued(range[0], range[1]);
  DropQueued(WM_CLOSE, WM_CLOSE);
  MSG msg;
  while (PeekMessageW(&msg, nullptr, WM_PAINT, WM_PAINT, PM_REMOVE)) DispatchMessageW(&msg);
}

void WaitLive(const ArgValue& reference, int32_t percent, uint32_t ms) {
  const ArgValue show[] = {reference, IntArg(percent)};
  for (uint32_t waited = 0; waited < ms; waited += kLiveWaitStepMs) {
    Sleep(std::min(kLiveWaitStepMs, ms - waited));
    ShowProgressCommand(nullptr, 2, show);
  }
}

void ShowProgressCommand(ArgValue*, int argc, const ArgValue* args) {
  if (argc < 2 || args[0].type != kWindowTypeCode || args[1].type != kTypeInteger) return;
  Component* c = FindComponent(RefWindow(args[0]), RefComponent(args[0]));
  if (c == nullptr || c->TypeCode() != kWindowTypeCode) return;
  static_cast<RuntimeWindow*>(c)->ShowProgress(AsInt(args[1]));
}

}  // namespace rt
