// The design check and the centring arithmetic: pure, no windows.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/core/core_types.h"
#include "runtime/core/design_check.h"

namespace {

using rt::DesignFault;

constexpr rt::TypeInfo kWindowType{1, rt::kWindowTypeCode,
                                   rt::EventBit(rt::kWindowEventCloseRequest)};

// A design that holds together; each case below breaks one thing of it.
struct Program {
  Program() {
    window.windowId = 0x52010001;
    window.componentId = 0x06010000;
    window.properties.title = "t";
    window.properties.width = 804;
    window.properties.height = 618;
    rt::ComponentDesign button;
    button.id = 0x16010004;
    button.typeCode = rt::kButtonTypeCode;
    button.caption = "b";
    rt::ComponentDesign zip;
    zip.id = 0x16010010;
    zip.typeCode = 0x00020001;
    components = {button, zip};
    bindings = {{0x16010004, rt::kButtonEventClick, 0}};
    types = {{1, rt::kButtonTypeCode, rt::EventBit(rt::kButtonEventClick)},
             {2, 0x00020001, rt::EventBit(1)}};
  }
  rt::ProgramView View() {
    window.components = components.data();
    window.componentCount = components.size();
    window.bindings = bindings.data();
    window.bindingCount = bindings.size();
    windows.assign(1, window);
    windows.insert(windows.end(), extraWindows.begin(), extraWindows.end());
    return {windows.data(), windows.size(), kWindowType, types.data(), types.size(), routines};
  }
  rt::WindowDesign window;
  std::vector<rt::WindowDesign> extraWindows;
  std::vector<rt::WindowDesign> windows;
  std::vector<rt::ComponentDesign> components;
  std::vector<rt::EventBinding> bindings;
  std::vector<rt::TypeInfo> types;
  size_t routines = 1;
};

struct Case {
  const char* name;
  void (*breakIt)(Program&);
  DesignFault fault;
};

const Case kCases[] = {
    {"holds together", [](Program&) {}, DesignFault::None},
    {"binding of the window's close request",
     [](Program& p) {
       p.bindings.push_back({0x06010000, rt::kWindowEventCloseRequest, 0});
     },
     DesignFault::None},
    {"no routines and no bindings",
     [](Program& p) {
       p.bindings.clear();
       p.routines = 0;
     },
     DesignFault::None},
    {"second window under the same id",
     [](Program& p) {
       p.extraWindows.push_back(p.window);
       p.extraWindows.back().componentCount = 0;
       p.extraWindows.back().bindingCount = 0;
     },
     DesignFault::DuplicateWindowId},
    {"type listed by another library", [](Program& p) { p.types[1].library = 1; },
     DesignFault::TypeOutsideItsLibrary},
    {"type listed twice", [](Program& p) { p.types.push_back(p.types[0]); },
     DesignFault::DuplicateTypeCode},
    {"no title", [](Program& p) { p.window.properties.title = nullptr; },
     DesignFault::MissingTitle},
    {"zero width", [](Program& p) { p.window.properties.width = 0; }, DesignFault::BadSize},
    {"negative height", [](Program& p) { p.window.properties.height = -1; }, DesignFault::BadSize},
    {"component under the window's own id", [](Program& p) { p.components[1].id = 0x06010000; },
     DesignFault::DuplicateComponentId},
    {"two components under one id", [](Program& p) { p.components[1].id = p.components[0].id; },
     DesignFault::DuplicateComponentId},
    {"unknown component type", [](Program& p) { p.components[1].typeCode = 0x00020002; },
     DesignFault::UnknownComponentType},
    {"window type as a component",
     [](Program& p) { p.components[1].typeCode = rt::kWindowTypeCode; },
     DesignFault::UnknownComponentType},
    {"no caption", [](Program& p) { p.components[0].caption = nullptr; },
     DesignFault::MissingCaption},
    {"negative component width", [](Program& p) { p.components[0].width = -5; },
     DesignFault::BadSize},
    {"binding of an unknown component", [](Program& p) { p.bindings[0].componentId = 0x16010005; },
     DesignFault::UnknownBindingTarget},
    {"binding of an event the type does not raise", [](Program& p) { p.bindings[0].event = 1; },
     DesignFault::UnknownEvent},
    {"binding of a negative event", [](Program& p) { p.bindings[0].event = -1; },
     DesignFault::UnknownEvent},
    {"binding of event 40", [](Program& p) { p.bindings[0].event = 40; },
     DesignFault::UnknownEvent},
    {"binding of a routine the program lacks", [](Program& p) { p.bindings[0].routine = 1; },
     DesignFault::UnknownRoutine},
};

TEST(DesignCheck, Cases) {
  for (const Case& c : kCases) {
    Program p;
    c.breakIt(p);
    EXPECT_EQ(rt::CheckDesign(p.View()), c.fault) << c.name;
  }
}

TEST(DesignCheck, NoWindowsAtAll) {
  rt::ProgramView view{};
  EXPECT_EQ(rt::CheckDesign(view), DesignFault::NoWindows);
}

TEST(DesignCheck, CountsWithoutTheirArrays) {
  Program p;
  rt::ProgramView view = p.View();
  p.windows[0].components = nullptr;
  EXPECT_EQ(rt::CheckDesign(view), DesignFault::MissingComponents);
  view = p.View();
  p.windows[0].bindings = nullptr;
  EXPECT_EQ(rt::CheckDesign(view), DesignFault::MissingBindings);
}

TEST(Centring, TruncatesTowardZeroAndStaysOffScreen) {
  struct {
    int screen, size, edge;
  } cases[] = {
      {1920, 804, 558}, {1080, 618, 231}, {1366, 804, 281}, {768, 618, 75},
      {1023, 804, 109}, {800, 804, -2},   {600, 618, -9},   {804, 804, 0},
      {805, 804, 0},    {803, 804, 0},    {801, 804, -1},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::CentredEdge(c.screen, c.size), c.edge) << c.screen << " " << c.size;
  }
}

}  // namespace
