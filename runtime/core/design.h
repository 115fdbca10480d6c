// A window design: the stored description of one window, its components and its event
// bindings, as plain data that the window machinery turns into a real window. Everything a
// design points at (texts) or names (the picture) is read-only data of the program, never copied.
#pragma once

#include <cstddef>
#include <cstdint>

namespace rt {

// Colours as a design stores them: 0x00BBGGRR, or this value for the face colour of
// three-dimensional elements, the system's own.
inline constexpr uint32_t kSystemFaceColour = 0xFF000000;

enum class StartPosition { Centred };    // on the primary screen
enum class BorderStyle { FixedSingle };  // caption and a frame that cannot be dragged
enum class PictureLayout { Stretched };  // the whole picture onto the whole client area

struct WindowProperties {
  const char* title = "";
  int width = 0;  // outer size, frame and caption included
  int height = 0;
  StartPosition start = StartPosition::Centred;
  BorderStyle border = BorderStyle::FixedSingle;
  bool controlBox = true;  // window icon, system menu and close button
  bool maximizeButton = true;
  bool minimizeButton = true;
  // The background picture (JPEG): the number of the program image's RCDATA resource that
  // holds it, read in place (rt::FindImageData); 0 for none.
  uint16_t pictureResource = 0;
  PictureLayout pictureLayout = PictureLayout::Stretched;
  uint32_t backColour = kSystemFaceColour;
  bool escCloses = false;
  bool visible = true;
};

// A component of a window. The common properties of visible controls; a component type that
// shows nothing ignores them.
struct ComponentDesign {
  uint32_t id = 0;
  uint32_t typeCode = 0;
  int left = 0;
  int top = 0;
  int width = 0;
  int height = 0;
  const char* caption = "";
  bool visible = true;
  bool disabled = false;
  bool tabStop = false;
  int tabOrder = 0;
};

// Event `event` of component `componentId` (or of the window itself, under the window's own
// component id) runs routine number `routine` of the program.
struct EventBinding {
  uint32_t componentId = 0;
  int event = 0;
  uint32_t routine = 0;
};

struct WindowDesign {
  uint32_t windowId = 0;     // the window as a whole, as loading asks for it
  uint32_t componentId = 0;  // the window's own events are bound under this id
  WindowProperties properties;
  const ComponentDesign* components = nullptr;  // in creation order
  size_t componentCount = 0;
  const EventBinding* bindings = nullptr;
  size_t bindingCount = 0;
};

}  // namespace rt
