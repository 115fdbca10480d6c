#include "runtime/core/core_library.h"

#include <utility>

#include "runtime/core/core_types.h"
#include "runtime/win32/handles.h"
#include "runtime/win32/windowing.h"

namespace rt {
namespace {

// 按钮: a standard push-button control in the system's own colours and default GUI font.
class ButtonComponent final : public Component {
 public:
  ButtonComponent(uint32_t windowId, uint32_t id, EventSink* sink, UniqueWindow control)
      : Component(windowId, id, kButtonTypeCode, sink), control_(std::move(control)) {}

 private:
  UniqueWindow control_;
};

constexpr DWORD kButtonStyle =
    WS_CHILD | WS_CLIPSIBLINGS | BS_MULTILINE | BS_CENTER | BS_VCENTER | BS_PUSHBUTTON;

CreatedComponent CreateButton(uint32_t windowId, const ComponentDesign& d, HWND parent,
                              EventSink* sink) {
  const DWORD style = kButtonStyle | (d.tabStop ? WS_TABSTOP : 0) | (d.disabled ? WS_DISABLED : 0);
  UniqueWindow control(CreateWindowWithText(0, L"BUTTON", d.caption, style, d.left, d.top, d.width,
                                            d.height, parent, nullptr));
  if (!control) return {};
  SendMessageW(control.get(), WM_SETFONT,
               reinterpret_cast<WPARAM>(GetStockObject(DEFAULT_GUI_FONT)), FALSE);
  HWND handle = control.get();
  return {std::make_unique<ButtonComponent>(windowId, d.id, sink, std::move(control)), handle};
}

void ButtonNotification(Component& button, unsigned code) {
  if (code == BN_CLICKED) button.Raise(kButtonEventClick, 0, nullptr);
}

constexpr ComponentType kCoreTypes[] = {
    {kButtonTypeCode, EventBit(kButtonEventClick), CreateButton, ButtonNotification},
};
constexpr Library kCore{kCoreLibrary, kCoreTypes, sizeof kCoreTypes / sizeof kCoreTypes[0]};

}  // namespace

const Library& CoreLibrary() { return kCore; }

}  // namespace rt
