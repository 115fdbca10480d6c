/*
 * Describes the installer window as constant data: component designs, event bindings and window
 * properties, gathered into one design object. Bindings name their handlers by number, so those
 * numbers must match the program's routine table. The one handler here passes unpacking progress
 * on to the window.
 */
#include "ui/installer_window.h"

#include "resources/resource_ids.h"
#include "runtime/compress/zip_component.h"
#include "runtime/core/busy_progress.h"
#include "runtime/core/core_types.h"
#include "ui/installer_ids.h"

namespace ui {
namespace {

constexpr rt::ComponentDesign InstallButton() {
  rt::ComponentDesign c;
  c.id = kInstallButtonId;
  c.typeCode = rt::kButtonTypeCode;
  // The right edge falls at 704 + 56 = 760 and the bottom at 536 + 40 = 576, inside the window's
  // 804 by 618.
  c.left = 704;
  c.top = 536;
  c.width = 56;
  c.height = 40;
  c.caption = "安装";
  c.tabStop = true;
  c.tabOrder = 0;
  return c;
}

constexpr rt::ComponentDesign ArchiveComponent() {
  rt::ComponentDesign c;
  // The fields not set here keep the defaults of ComponentDesign.
  c.id = kZipComponentId;
  c.typeCode = rt::kZipComponentTypeCode;
  return c;
}

// In creation order: the button, then the archive component.
constexpr rt::ComponentDesign kComponents[] = {InstallButton(), ArchiveComponent()};

constexpr rt::EventBinding kBindings[] = {
    {kInstallButtonId, rt::kButtonEventClick, kInstallActionRoutine},
    {kZipComponentId, rt::kProgressEvent, kProgressRoutine},
};

constexpr rt::WindowProperties Properties() {
  rt::WindowProperties p;
  p.title = "Velmora安装程序";
  p.width = 804;
  p.height = 618;
  p.start = rt::StartPosition::Centred;
  p.border = rt::BorderStyle::FixedSingle;
  p.controlBox = true;
  p.maximizeButton = false;
  p.minimizeButton = false;
  p.pictureResource = VELMORA_PICTURE_RESOURCE;
  p.pictureLayout = rt::PictureLayout::Stretched;
  p.backColour = rt::kSystemFaceColour;
  p.escCloses = true;
  p.visible = true;
  return p;
}

}  // namespace

void ShowUnpackingProgress(rt::ArgValue*, int argc, const rt::ArgValue* args) {
  // Without an argument there is no args[0] to read, so the event is dropped.
  if (argc < 1) return;
  // The first argument addresses the window itself; the percentage follows unchanged.
  const rt::ArgValue show[] = {
      rt::ComponentArg(rt::kWindowTypeCode, kInstallerWindowId, kWindowComponentId), args[0]};
  rt::CallCommand(rt::ShowProgressCommand, 2, show);
}

// Both counts are computed from the arrays, so added rows are picked up here.
const rt::WindowDesign kInstallerWindow{
    kInstallerWindowId,
    kWindowComponentId,
    Properties(),
    kComponents,
    sizeof kComponents / sizeof kComponents[0],
    kBindings,
    sizeof kBindings / sizeof kBindings[0],
};

}  // namespace ui
