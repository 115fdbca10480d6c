// The Win32 calls of the runtime's commands, one thin wrapper each: every call returns whether it
// worked and keeps the thread's error code of a failure.
#pragma once

#include <cstdint>

namespace rt {

struct OsResult {
  bool ok;
  uint32_t error;  // GetLastError after a failure; 0 after success
};

// DeleteFileA: removes the file, or the link, at `path`; never what a link points to.
OsResult RemoveFile(const char* path);

// Windows' error codes for "nothing there", which a removal before creating may meet.
bool IsNotFound(uint32_t error);

// A file opened by CreateNew, closed by Close or at the end of its owner's scope.
class NewFile {
 public:
  NewFile() = default;
  ~NewFile();
  NewFile(NewFile&& other) noexcept;
  NewFile& operator=(NewFile&& other) noexcept;
  NewFile(const NewFile&) = delete;
  NewFile& operator=(const NewFile&) = delete;

  // A file that must not exist yet, for writing only, shared with nobody, normal attributes.
  static OsResult CreateNew(const char* path, NewFile* out);

  // One WriteFile of `size` bytes; a short write counts as a failure.
  OsResult Write(const void* data, uint32_t size);
  // CloseHandle; the file is closed afterwards whatever the outcome.
  OsResult Close();

 private:
  void* handle_ = nullptr;  // a Win32 HANDLE; null when closed
};

// MessageBoxA with no owner window; the pressed button, or 0 (and `error`) when it failed.
struct BoxResult {
  int button;
  uint32_t error;
};
BoxResult ShowMessageBox(const char* text, const char* title, uint32_t style);

}  // namespace rt
