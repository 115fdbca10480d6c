// A minimal host of the install action: a hidden top-level window that holds ZIP压缩1 under the
// installer window's identifiers, then one run of the install action, as a click would start it.
//   install_host            run the install action once; exit code 0
//   install_host --box-only show only the closing box, through the same command (a baseline)
// Its test build install_host_paused (VELMORA_PAUSE_POINTS) also takes
//   install_host_paused --pause-at POINT[,POINT...]
// and stops the first time the install reaches each POINT (app/pause_points.h, or "unpacking":
// after a few entries of the payload are written): it sets the event kReachedEvent, then waits
// for kGoEvent. Without those events, made by the test beforehand, it does not stop.
#include <windows.h>

#include <cstring>
#include <string>

#include "app/extract/component_operation.h"
#include "app/install_action.h"
#include "app/pause_points.h"
#include "resources/constants.h"
#include "runtime/compress/zip_component.h"
#include "runtime/core/commands.h"
#include "runtime/win32/handles.h"
#include "ui/installer_ids.h"

namespace {

constexpr wchar_t kClass[] = L"VelmoraInstallHost";
constexpr int kNoHost = 2;

rt::ExtractOperation g_extract = extract::ExtractForComponent;

#ifdef VELMORA_PAUSE_POINTS
constexpr wchar_t kReachedEvent[] = L"VelmoraInstallHost.Reached";
constexpr wchar_t kGoEvent[] = L"VelmoraInstallHost.Go";
// The unpacking stops at this progress report: some entries are written, others not yet.
constexpr int kUnpackingReport = 4;

std::string g_pauseAt;  // the points not reached yet, each followed by a comma

class PausingProgress final : public rt::ExtractProgress {
 public:
  explicit PausingProgress(rt::ExtractProgress* next) : next_(next) {}
  bool OnProgress(int32_t percent) override {
    if (++reports_ == kUnpackingReport) app::PausePoint("unpacking");
    return next_->OnProgress(percent);
  }

 private:
  rt::ExtractProgress* next_;
  int reports_ = 0;
};

int32_t PausingExtract(const char* archivePath, const char* destination,
                       const char* installedFolder, rt::ExtractProgress* progress) {
  PausingProgress pausing(progress);
  return extract::ExtractForComponent(archivePath, destination, installedFolder, &pausing);
}
#endif

}  // namespace

#ifdef VELMORA_PAUSE_POINTS
void app::PausePoint(const char* point) {
  const std::size_t at = g_pauseAt.find(std::string(point) + ",");
  if (at == std::string::npos || (at > 0 && g_pauseAt[at - 1] != ',')) return;
  g_pauseAt.erase(at, std::strlen(point) + 1);
  const rt::UniqueHandle reached(OpenEventW(EVENT_MODIFY_STATE, FALSE, kReachedEvent));
  const rt::UniqueHandle go(OpenEventW(SYNCHRONIZE, FALSE, kGoEvent));
  if (!reached || !go) return;
  SetEvent(reached.get());
  WaitForSingleObject(go.get(), INFINITE);
}
#endif

int WINAPI WinMain(HINSTANCE instance, HINSTANCE, LPSTR, int) {
  if (__argc == 2 && std::strcmp(__argv[1], "--box-only") == 0) {
    const rt::ArgValue box[] = {rt::TextArg(res::kClosingMessage), rt::IntArg(0), rt::OmittedArg()};
    rt::CallCommand(rt::MessageBoxCommand, 3, box);
    return 0;
  }
#ifdef VELMORA_PAUSE_POINTS
  if (__argc == 3 && std::strcmp(__argv[1], "--pause-at") == 0) {
    g_pauseAt = std::string(__argv[2]) + ",";
    g_extract = PausingExtract;
  }
#endif
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.hInstance = instance;
  wc.lpszClassName = kClass;
  if (!RegisterClassW(&wc)) return kNoHost;
  const rt::UniqueWindow window(CreateWindowW(kClass, L"install host", WS_OVERLAPPEDWINDOW, 0, 0,
                                              100, 100, nullptr, nullptr, instance, nullptr));
  if (!window) return kNoHost;
  if (auto zip = rt::ZipComponent::Create(ui::kInstallerWindowId, ui::kZipComponentId, window.get(),
                                          nullptr, g_extract)) {
    app::InstallAction();
    return 0;
  }
  return kNoHost;
}
