// A window kept live while a routine that one of its events runs is long at work: after
// kShowAfterMs its progress reports show in a standard progress bar along the lower edge of the
// client area, and each report also does the window's pending painting and answers the messages
// sent to it, so that Windows never takes it for hung. It takes no input meanwhile.
#pragma once

#include <windows.h>

#include <cstdint>

#include "runtime/core/arg_value.h"
#include "runtime/win32/handles.h"

namespace rt {

// A routine still at work after this long shows its progress; a shorter one shows nothing and
// processes no message until it ends.
inline constexpr DWORD kShowAfterMs = 500;

// The progress bar's place at 96 DPI, scaled with the window's DPI: this high, this far from the
// client area's edges and from a control that reaches into its band.
inline constexpr int kProgressBarHeight = 16;
inline constexpr int kProgressBarMargin = 8;

class BusyProgress {
 public:
  // A routine of `window`, drawn at `dpi`, starts: the clock runs from now.
  void Begin(HWND window, int dpi);
  // It has ended, or a modal box has taken over (the box disables the window and keeps it
  // painted with its own loop): the bar goes.
  void End();
  bool Running() const { return window_ != nullptr; }
  // The running routine is `percent` done.
  void Report(int32_t percent);

 private:
  void ShowBar();
  void KeepLive();

  HWND window_ = nullptr;  // not owned: the window whose routine runs
  int dpi_ = 0;
  DWORD start_ = 0;
  UniqueWindow bar_;
};

// The running routine of the window `reference` (as show-progress takes it) waits `ms`, the
// window kept live meanwhile: the progress `percent` is reported every kLiveWaitStepMs.
inline constexpr uint32_t kLiveWaitStepMs = 50;
void WaitLive(const ArgValue& reference, int32_t percent, uint32_t ms);

// show-progress(window reference, integer percent): the window's running routine is that far;
// the reference is the window's own (its identifiers, tagged with the window type's code). No
// result.
void ShowProgressCommand(ArgValue* result, int argc, const ArgValue* args);

}  // namespace rt
