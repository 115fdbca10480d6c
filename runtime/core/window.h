// A window built from its design: the Win32 window of the runtime's default class, its
// components, its background picture and its event bindings.
#pragma once

#include <windows.h>

#include <memory>
#include <vector>

#include "runtime/core/busy_progress.h"
#include "runtime/core/component.h"
#include "runtime/core/core_types.h"
#include "runtime/core/design.h"
#include "runtime/core/design_check.h"
#include "runtime/core/picture.h"
#include "runtime/core/program_header.h"
#include "runtime/core/scaling.h"
#include "runtime/win32/handles.h"

namespace rt {

// 窗口: what the design check knows of the window itself.
inline constexpr TypeInfo kWindowType{kCoreLibrary, kWindowTypeCode,
                                      EventBit(kWindowEventCloseRequest)};

class RuntimeWindow final : public EventSink, public Component {
 public:
  // Called once the window's Win32 window has been destroyed.
  using DestroyedCallback = void (*)();

  // Builds, and shows as the design says, the window of `design`; null when the window or
  // one of its components cannot be created. `program` and `design` outlive the window.
  static std::unique_ptr<RuntimeWindow> Load(const ProgramHeader& program,
                                             const WindowDesign& design,
                                             DestroyedCallback destroyed);
  ~RuntimeWindow() override;

  HWND Handle() const { return window_.get(); }  // null once destroyed
  // Handles a key-down message meant for this window or one of its controls before it is
  // dispatched; true when the key has been dealt with and goes no further.
  bool PreTranslate(const MSG& msg);

  void Dispatch(const Component& source, int event, int argc, const ArgValue* args,
                ArgValue* result) override;
  // The routine that one of this window's events runs is `percent` done.
  void ShowProgress(int32_t percent) { busy_.Report(percent); }

 private:
  struct Part {
    std::unique_ptr<Component> component;
    HWND control;  // not owned; null for a component without a control
    ControlNotification notify;
    const ComponentDesign* design;  // not owned
  };

  RuntimeWindow(const ProgramHeader& program, const WindowDesign& design,
                DestroyedCallback destroyed);
  RECT Placement() const;
  bool Build();
  bool CreateComponents();
  void Show();

  static LRESULT CALLBACK Proc(HWND hwnd, UINT msg, WPARAM wp, LPARAM lp);
  LRESULT OnMessage(UINT msg, WPARAM wp, LPARAM lp);
  void StartPicture();
  void SetIcons();
  void PlaceComponents();
  void OnDpiChanged(int dpi, const RECT& suggested);
  void OnPaint();
  void OnGetMinMaxInfo(MINMAXINFO* info) const;
  void OnSetFocus();
  void OnActivate(WPARAM wp);
  void OnCommand(WPARAM wp, LPARAM lp);
  void OnClose();
  void OnDestroy();
  void OnNcDestroy();

  std::vector<HWND> TabStops() const;  // in tab order: visible, enabled, with a tab stop
  void MoveFocus(bool backwards);
  void FillBackground(HDC dc, const RECT& area) const;

  const ProgramHeader& program_;
  const WindowDesign& design_;
  DestroyedCallback destroyed_;
  // The design's sizes are pixels at 96 DPI; the window shows them scaled to its monitor's DPI.
  int dpi_ = kDesignDpi;
  UniqueIcon bigIcon_;  // released after the window that shows them
  UniqueIcon smallIcon_;
  UniqueFont font_;  // the controls' font at dpi_; null where the stock font is it
  UniqueWindow window_;
  std::vector<Part> parts_;
  PictureWorker pictureWorker_;  // started at loading, taken by the first paint
  bool pictureTaken_ = false;
  StretchedCopy stretched_;
  HWND lastFocus_ = nullptr;  // not owned: the control that had the focus at deactivation
  BusyProgress busy_;         // while a routine runs: no input, no closing
};

}  // namespace rt
