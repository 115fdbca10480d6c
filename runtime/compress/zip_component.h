// The archive component type `ZIP压缩` of the compression support library: its `extract`
// operation and its progress event.
#pragma once

#include <windows.h>

#include <cstdint>
#include <memory>

#include "runtime/core/arg_value.h"
#include "runtime/core/component.h"

namespace rt {

inline constexpr uint32_t kZipComponentTypeCode = 0x00020001;
// Raised after each entry and at the end with one integer, the percentage done, and meanwhile
// again with the same percentage while a large entry is written or the written files are
// flushed; a handler that answers false stops the extraction after that entry. A program may
// raise it itself for other work that the same handler is to show.
inline constexpr int kProgressEvent = 1;

// Told the percentage done as the event is raised; answers whether to go on.
class ExtractProgress {
 public:
  virtual bool OnProgress(int32_t percent) = 0;

 protected:
  ~ExtractProgress() = default;
};

// The unpacking that a component's extract runs: archive path and destination folder (null:
// missing), and the folder where the unpacked tree will finally stand (null: the destination
// itself); 1, 0 or -1. The runtime does no unpacking of its own: the program supplies it.
using ExtractOperation = int32_t (*)(const char* archivePath, const char* destination,
                                     const char* installedFolder, ExtractProgress* progress);

class ZipComponent : public Component {
 public:
  // Makes the component with its hidden child window of `parent`; null when the window cannot
  // be made. `extract` is what the component's Extract runs.
  static std::unique_ptr<ZipComponent> Create(uint32_t windowId, uint32_t componentId, HWND parent,
                                              EventSink* sink, ExtractOperation extract);
  ~ZipComponent() override;

  // Unpacks the archive file at `archivePath` under the folder `destination` (null: missing),
  // for a tree that will stand in `installedFolder` (null: `destination`). 1 done or cancelled,
  // 0 failed, -1 an argument missing or no archive at the path.
  int32_t Extract(const char* archivePath, const char* destination, const char* installedFolder);

  // Whether the component's window still exists; events are raised only while it does.
  bool HasWindow() const { return window_ != nullptr; }

 private:
  ZipComponent(uint32_t windowId, uint32_t componentId, EventSink* sink, HWND window,
               ExtractOperation extract);
  static LRESULT CALLBACK WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam);

  ExtractOperation extract_;
  HWND window_;  // owned; cleared when the window is destroyed from outside (with its parent)
};

// The `extract` command: args = (component reference, text archive path, text destination
// folder[, text folder where the unpacked tree will finally stand]); result = integer 1, 0 or -1,
// or 0 when the reference names no live archive component.
void ExtractCommand(ArgValue* result, int argc, const ArgValue* args);

}  // namespace rt
