#include "app/program.h"

#include "app/extract/component_operation.h"
#include "app/install_action.h"
#include "runtime/compress/zip_component.h"
#include "runtime/core/core_library.h"
#include "runtime/core/core_types.h"
#include "ui/installer_window.h"

namespace app {
namespace {

constexpr uint32_t kCompressionLibrary = 2;

// ZIP压缩 has no control: its hidden window is its own and is never shown.
rt::CreatedComponent CreateZip(uint32_t windowId, const rt::ComponentDesign& design, HWND parent,
                               rt::EventSink* sink) {
  return {rt::ZipComponent::Create(windowId, design.id, parent, sink, extract::ExtractForComponent),
          nullptr};
}

constexpr rt::ComponentType kCompressionTypes[] = {
    {rt::kZipComponentTypeCode, rt::EventBit(rt::kProgressEvent), CreateZip, nullptr},
};
constexpr rt::Library kCompression{kCompressionLibrary, kCompressionTypes,
                                   sizeof kCompressionTypes / sizeof kCompressionTypes[0]};

void RunInstallAction(rt::ArgValue*, int, const rt::ArgValue*) { InstallAction(); }

const rt::Routine kRoutines[] = {RunInstallAction, ui::ShowUnpackingProgress};
static_assert(ui::kInstallActionRoutine == 0, "the design's click runs kRoutines[0]");
static_assert(ui::kProgressRoutine == 1, "the design's unpacking progress runs kRoutines[1]");

}  // namespace

const rt::Library* const kLibraries[] = {&rt::CoreLibrary(), &kCompression};
const size_t kLibraryCount = sizeof kLibraries / sizeof kLibraries[0];

const rt::ProgramHeader kProgram{
    &ui::kInstallerWindow, 1,         kLibraries,
    kLibraryCount,         kRoutines, sizeof kRoutines / sizeof kRoutines[0],
};

}  // namespace app
