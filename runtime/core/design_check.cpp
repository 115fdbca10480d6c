#include "runtime/core/design_check.h"

#include "runtime/core/core_types.h"

namespace rt {
namespace {

const TypeInfo* FindType(const ProgramView& p, uint32_t typeCode) {
  for (size_t i = 0; i < p.componentTypeCount; ++i) {
    if (p.componentTypes[i].typeCode == typeCode) return &p.componentTypes[i];
  }
  return nullptr;
}

DesignFault CheckTypes(const ProgramView& p) {
  const TypeInfo* all = p.componentTypes;
  if (p.componentTypeCount > 0 && !all) return DesignFault::UnknownComponentType;
  for (size_t i = 0; i < p.componentTypeCount; ++i) {
    if (LibraryOf(all[i].typeCode) != all[i].library) return DesignFault::TypeOutsideItsLibrary;
    if (all[i].typeCode == p.windowType.typeCode) return DesignFault::DuplicateTypeCode;
    for (size_t j = 0; j < i; ++j) {
      if (all[j].typeCode == all[i].typeCode) return DesignFault::DuplicateTypeCode;
    }
  }
  return DesignFault::None;
}

// The events that the component `id` of window `w` raises, or null if `w` has no such one.
const TypeInfo* TypeOfTarget(const ProgramView& p, const WindowDesign& w, uint32_t id) {
  if (id == w.componentId) return &p.windowType;
  for (size_t i = 0; i < w.componentCount; ++i) {
    if (w.components[i].id == id) return FindType(p, w.components[i].typeCode);
  }
  return nullptr;
}

DesignFault CheckWindow(const ProgramView& p, const WindowDesign& w) {
  const WindowProperties& props = w.properties;
  if (!props.title) return DesignFault::MissingTitle;
  if (props.width <= 0 || props.height <= 0) return DesignFault::BadSize;

  if (w.componentCount > 0 && !w.components) return DesignFault::MissingComponents;
  for (size_t i = 0; i < w.componentCount; ++i) {
    const ComponentDesign& c = w.components[i];
    if (c.id == w.componentId) return DesignFault::DuplicateComponentId;
    for (size_t j = 0; j < i; ++j) {
      if (w.components[j].id == c.id) return DesignFault::DuplicateComponentId;
    }
    if (!FindType(p, c.typeCode)) return DesignFault::UnknownComponentType;
    if (!c.caption) return DesignFault::MissingCaption;
    if (c.width < 0 || c.height < 0) return DesignFault::BadSize;
  }

  if (w.bindingCount > 0 && !w.bindings) return DesignFault::MissingBindings;
  for (size_t i = 0; i < w.bindingCount; ++i) {
    const EventBinding& b = w.bindings[i];
    const TypeInfo* type = TypeOfTarget(p, w, b.componentId);
    if (!type) return DesignFault::UnknownBindingTarget;
    if (b.event < 0 || b.event >= 32 || !(type->events & EventBit(b.event))) {
      return DesignFault::UnknownEvent;
    }
    if (b.routine >= p.routineCount) return DesignFault::UnknownRoutine;
  }
  return DesignFault::None;
}

}  // namespace

DesignFault CheckDesign(const ProgramView& p) {
  if (!p.windows || p.windowCount == 0) return DesignFault::NoWindows;
  if (DesignFault f = CheckTypes(p); f != DesignFault::None) return f;
  for (size_t i = 0; i < p.windowCount; ++i) {
    for (size_t j = 0; j < i; ++j) {
      if (p.windows[j].windowId == p.windows[i].windowId) return DesignFault::DuplicateWindowId;
    }
    if (DesignFault f = CheckWindow(p, p.windows[i]); f != DesignFault::None) return f;
  }
  return DesignFault::None;
}

}  // namespace rt
