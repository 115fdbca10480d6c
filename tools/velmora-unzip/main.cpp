// velmora-unzip ARCHIVE DESTINATION: runs the archive component's extract on any archive and
// prints each progress percentage on its own line, then "result N". A developer tool: the exit
// code is 0 whatever the result, 2 for a usage error.
#include <windows.h>

#include <cstdio>

#include "app/extract/component_operation.h"
#include "runtime/compress/zip_component.h"
#include "runtime/core/win_handles.h"

namespace {

constexpr int kUsageError = 2;
// Any identifiers do: the tool's component lives in a window of its own.
constexpr uint32_t kWindowId = 1;
constexpr uint32_t kComponentId = 1;

class PrintingSink final : public rt::EventSink {
 public:
  void Dispatch(const rt::Component&, int event, int argc, const rt::ArgValue* args,
                rt::ArgValue*) override {
    if (event == rt::kProgressEvent && argc == 1)
      std::printf("%d\n", static_cast<int>(rt::AsInt(args[0])));
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: velmora-unzip ARCHIVE DESTINATION\n");
    return kUsageError;
  }
  // The component's hidden window needs a parent; this one is never shown.
  const rt::UniqueWindow parent(CreateWindowExW(0, L"STATIC", L"velmora-unzip", WS_OVERLAPPED, 0, 0,
                                                0, 0, nullptr, nullptr, GetModuleHandleW(nullptr),
                                                nullptr));
  if (!parent) {
    std::fprintf(stderr, "velmora-unzip: no window (error %lu)\n", GetLastError());
    return 1;
  }
  PrintingSink sink;
  std::unique_ptr<rt::ZipComponent> component = rt::ZipComponent::Create(
      kWindowId, kComponentId, parent.get(), &sink, extract::ExtractForComponent);
  if (!component) {
    std::fprintf(stderr, "velmora-unzip: no component window (error %lu)\n", GetLastError());
    return 1;
  }
  const rt::ArgValue args[] = {rt::ComponentArg(rt::kZipComponentTypeCode, kWindowId, kComponentId),
                               rt::TextArg(argv[1]), rt::TextArg(argv[2])};
  const rt::ArgValue result = rt::CallCommand(rt::ExtractCommand, 3, args);
  std::printf("result %d\n", static_cast<int>(rt::AsInt(result)));
  component.reset();  // before its parent window
  return 0;
}
