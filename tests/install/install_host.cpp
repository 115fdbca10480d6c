// A minimal host of the install action: a hidden top-level window that holds ZIP压缩1 under the
// installer window's identifiers, then one run of the install action, as a click would start it.
//   install_host            run the install action once; exit code 0
//   install_host --box-only show only the closing box, through the same command (a baseline)
#include <windows.h>

#include <cstring>

#include "app/extract/component_operation.h"
#include "app/install_action.h"
#include "resources/constants.h"
#include "runtime/compress/zip_component.h"
#include "runtime/core/commands.h"
#include "runtime/win32/handles.h"
#include "ui/installer_ids.h"

namespace {

constexpr wchar_t kClass[] = L"VelmoraInstallHost";
constexpr int kNoHost = 2;

}  // namespace

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc == 2 && std::strcmp(__argv[1], "--box-only") == 0) {
    const rt::ArgValue box[] = {rt::TextArg(res::kClosingMessage), rt::IntArg(0), rt::OmittedArg()};
    rt::CallCommand(rt::MessageBoxCommand, 3, box);
    return 0;
  }
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = kClass;
  if (!RegisterClassW(&wc)) return kNoHost;
  const rt::UniqueWindow window(CreateWindowW(kClass, L"install host", WS_OVERLAPPEDWINDOW, 0, 0,
                                              100, 100, nullptr, nullptr, instance, nullptr));
  if (!window) return kNoHost;
  if (auto zip = rt::ZipComponent::Create(ui::kInstallerWindowId, ui::kZipComponentId, window.get(),
                                          nullptr, extract::ExtractForComponent)) {
    app::InstallAction();
    return 0;
  }
  return kNoHost;
}
