// Components of loaded windows, and the live registry through which a component reference
// (window identifier, component identifier) finds its component.
#pragma once

#include <cstdint>

#include "runtime/core/arg_value.h"

namespace rt {

class Component;

// Where a component's events go: the window that holds it, which looks up the design's
// bindings. A raised event without a bound routine leaves the result omitted (all zeros).
class EventSink {
 public:
  virtual void Dispatch(const Component& source, int event, int argc, const ArgValue* args,
                        ArgValue* result) = 0;

 protected:
  ~EventSink() = default;
};

// Base of every component object. Registered under (windowId, componentId) while it lives.
class Component {
 public:
  Component(uint32_t windowId, uint32_t componentId, uint32_t typeCode, EventSink* sink);
  virtual ~Component();
  Component(const Component&) = delete;
  Component& operator=(const Component&) = delete;

  uint32_t WindowId() const { return windowId_; }
  uint32_t ComponentId() const { return componentId_; }
  uint32_t TypeCode() const { return typeCode_; }

  // Raises event `event` of this component; the result is the handler's, or omitted.
  ArgValue Raise(int event, int argc, const ArgValue* args) const;

 private:
  uint32_t windowId_;
  uint32_t componentId_;
  uint32_t typeCode_;
  EventSink* sink_;  // not owned: the window outlives its components
};

// The live component under (windowId, componentId), or null.
Component* FindComponent(uint32_t windowId, uint32_t componentId);

}  // namespace rt
