#include "app/extract/component_operation.h"

#include "app/extract/extract.h"

namespace extract {
namespace {

class ComponentProgress final : public ProgressListener {
 public:
  explicit ComponentProgress(rt::ExtractProgress* progress) : progress_(progress) {}
  bool OnProgress(int32_t percent) override { return progress_->OnProgress(percent); }

 private:
  rt::ExtractProgress* progress_;  // not owned
};

}  // namespace

int32_t ExtractForComponent(const char* archivePath, const char* destination,
                            const char* installedFolder, rt::ExtractProgress* progress) {
  if (progress == nullptr)
    return ExtractArchive(archivePath, destination, nullptr, installedFolder);
  ComponentProgress listener(progress);
  return ExtractArchive(archivePath, destination, &listener, installedFolder);
}

}  // namespace extract
