// Whether a program's window designs hold together, checked once at start before any window
// is built from them. Pure: no Windows calls.
#pragma once

#include <cstddef>
#include <cstdint>

#include "runtime/core/design.h"

namespace rt {

// What the check knows of one component type.
struct TypeInfo {
  uint32_t library = 0;  // the library that lists the type
  uint32_t typeCode = 0;
  uint32_t events = 0;  // EventBit of every event the type raises
};

enum class DesignFault {
  None,
  NoWindows,
  DuplicateWindowId,
  TypeOutsideItsLibrary,
  DuplicateTypeCode,
  MissingTitle,
  BadSize,
  MissingComponents,
  DuplicateComponentId,
  UnknownComponentType,
  MissingCaption,
  MissingBindings,
  UnknownBindingTarget,
  UnknownEvent,
  UnknownRoutine,
};

struct ProgramView {
  const WindowDesign* windows = nullptr;
  size_t windowCount = 0;
  TypeInfo windowType;                       // the type of every window itself
  const TypeInfo* componentTypes = nullptr;  // those of all libraries the program uses
  size_t componentTypeCount = 0;
  size_t routineCount = 0;
};

DesignFault CheckDesign(const ProgramView& program);

// The left or top edge that centres `size` on `screen`: the difference halved, truncated
// toward zero, and left where it falls even when off the screen.
inline constexpr int CentredEdge(int screen, int size) { return (screen - size) / 2; }

}  // namespace rt
