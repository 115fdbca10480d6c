// The program header: what the runtime reads at start to find the program — its window
// designs, the libraries it uses with their component types, and its routines that events run.
#pragma once

#include <windows.h>

#include <cstddef>
#include <cstdint>
#include <memory>

#include "runtime/core/arg_value.h"
#include "runtime/core/component.h"
#include "runtime/core/design.h"

namespace rt {

// What a component type's factory makes: the component, and the control window that the
// window machinery shows and routes WM_COMMAND from, if the type has one.
struct CreatedComponent {
  std::unique_ptr<Component> component;  // null: the component could not be created
  HWND control = nullptr;                // not owned: the component owns it
};

// Creates component `design` of window `windowId` as a hidden child of `parent`; its events
// go to `sink`.
using ComponentFactory = CreatedComponent (*)(uint32_t windowId, const ComponentDesign& design,
                                              HWND parent, EventSink* sink);
// A notification (WM_COMMAND's code) from the component's control.
using ControlNotification = void (*)(Component& component, unsigned code);

struct ComponentType {
  uint32_t typeCode;
  uint32_t events;  // EventBit of every event the type raises
  ComponentFactory create;
  ControlNotification notify;  // null: the type has no control that notifies
};

struct Library {
  uint32_t number;  // the high 16 bits of its types' codes
  const ComponentType* types;
  size_t typeCount;
};

// A routine of the program, run by an event bound to it: the event's arguments in, the
// handler's result out (left omitted by a routine that has none).
using Routine = void (*)(ArgValue* result, int argc, const ArgValue* args);

struct ProgramHeader {
  const WindowDesign* windows;
  size_t windowCount;
  const Library* const* libraries;
  size_t libraryCount;
  const Routine* routines;
  size_t routineCount;
};

}  // namespace rt
