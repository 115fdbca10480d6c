#include "runtime/core/component.h"

#include <algorithm>
#include <vector>

namespace rt {
namespace {

// All work runs on the one user-interface thread, so the registry needs no lock.
std::vector<Component*>& Live() {
  static std::vector<Component*> live;
  return live;
}

}  // namespace

Component::Component(uint32_t windowId, uint32_t componentId, uint32_t typeCode, EventSink* sink)
    : windowId_(windowId), componentId_(componentId), typeCode_(typeCode), sink_(sink) {
  Live().push_back(this);
}

Component::~Component() {
  auto& live = Live();
  live.erase(std::remove(live.begin(), live.end(), this), live.end());
}

ArgValue Component::Raise(int event, int argc, const ArgValue* args) const {
  ArgValue result{0, kTypeOmitted};
  if (sink_) sink_->Dispatch(*this, event, argc, args, &result);
  return result;
}

Component* FindComponent(uint32_t windowId, uint32_t componentId) {
  for (Component* c : Live()) {
    if (c->WindowId() == windowId && c->ComponentId() == componentId) return c;
  }
  return nullptr;
}

}  // namespace rt
