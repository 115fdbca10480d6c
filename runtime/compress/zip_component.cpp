#include "runtime/compress/zip_component.h"

#include "runtime/win32/windowing.h"

namespace rt {
namespace {

constexpr wchar_t kWindowClass[] = L"rtZipComponent";

// Turns the extraction's progress into the component's event 1. The component is looked up
// again for every event, so a handler that destroys the window (and with it the component)
// ends the events instead of leaving a dangling pointer.
class EventProgress final : public ExtractProgress {
 public:
  EventProgress(uint32_t windowId, uint32_t componentId)
      : windowId_(windowId), componentId_(componentId) {}

  bool OnProgress(int32_t percent) override {
    Component* c = FindComponent(windowId_, componentId_);
    if (c == nullptr || c->TypeCode() != kZipComponentTypeCode) return true;
    if (!static_cast<ZipComponent*>(c)->HasWindow()) return true;
    const ArgValue arg = IntArg(percent);
    const ArgValue answer = c->Raise(kProgressEvent, 1, &arg);
    return !(answer.type == kTypeBool && AsInt(answer) == 0);
  }

 private:
  uint32_t windowId_;
  uint32_t componentId_;
};

// A text argument, or null when it is missing (omitted, not a text, or a null reference).
const char* TextOrNull(int argc, const ArgValue* args, int index) {
  if (index >= argc || args[index].type != kTypeText) return nullptr;
  return AsText(args[index]);
}

}  // namespace

std::unique_ptr<ZipComponent> ZipComponent::Create(uint32_t windowId, uint32_t componentId,
                                                   HWND parent, EventSink* sink,
                                                   ExtractOperation extract) {
  if (!RegisterWindowClass(kWindowClass, WindowProc, 0, nullptr, nullptr)) return nullptr;
  HWND window = CreateWindowWithText(0, kWindowClass, "", WS_CHILD, 0, 0, 0, 0, parent, nullptr);
  if (window == nullptr) return nullptr;
  std::unique_ptr<ZipComponent> component(
      new ZipComponent(windowId, componentId, sink, window, extract));
  SetWindowLongPtrW(window, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(component.get()));
  return component;
}

ZipComponent::ZipComponent(uint32_t windowId, uint32_t componentId, EventSink* sink, HWND window,
                           ExtractOperation extract)
    : Component(windowId, componentId, kZipComponentTypeCode, sink),
      extract_(extract),
      window_(window) {}

ZipComponent::~ZipComponent() {
  if (window_ != nullptr) {
    SetWindowLongPtrW(window_, GWLP_USERDATA, 0);
    DestroyWindow(window_);
  }
}

LRESULT CALLBACK ZipComponent::WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  if (message == WM_NCDESTROY) {
    auto* component = reinterpret_cast<ZipComponent*>(GetWindowLongPtrW(window, GWLP_USERDATA));
    if (component != nullptr) component->window_ = nullptr;
  }
  return DefWindowProcW(window, message, wParam, lParam);
}

int32_t ZipComponent::Extract(const char* archivePath, const char* destination,
                              const char* installedFolder) {
  EventProgress progress(WindowId(), ComponentId());
  return extract_(archivePath, destination, installedFolder, &progress);
}

void ExtractCommand(ArgValue* result, int argc, const ArgValue* args) {
  *result = IntArg(0);
  if (argc < 1 || args[0].type != kZipComponentTypeCode) return;
  Component* c = FindComponent(RefWindow(args[0]), RefComponent(args[0]));
  if (c == nullptr || c->TypeCode() != kZipComponentTypeCode) return;
  *result = IntArg(static_cast<ZipComponent*>(c)->Extract(
      TextOrNull(argc, args, 1), TextOrNull(argc, args, 2), TextOrNull(argc, args, 3)));
}

}  // namespace rt
