#include "runtime/core/os_calls.h"

#include <windows.h>

#include <utility>

namespace rt {
namespace {

OsResult Outcome(BOOL ok) { return {ok != FALSE, ok ? 0u : static_cast<uint32_t>(GetLastError())}; }

}  // namespace

OsResult RemoveFile(const char* path) { return Outcome(DeleteFileA(path)); }

bool IsNotFound(uint32_t error) {
  return error == ERROR_FILE_NOT_FOUND || error == ERROR_PATH_NOT_FOUND;
}

NewFile::~NewFile() { Close(); }

NewFile::NewFile(NewFile&& other) noexcept : handle_(std::exchange(other.handle_, nullptr)) {}

NewFile& NewFile::operator=(NewFile&& other) noexcept {
  if (this != &other) {
    Close();
    handle_ = std::exchange(other.handle_, nullptr);
  }
  return *this;
}

OsResult NewFile::CreateNew(const char* path, NewFile* out) {
  HANDLE h =
      CreateFileA(path, GENERIC_WRITE, 0, nullptr, CREATE_NEW, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) return {false, static_cast<uint32_t>(GetLastError())};
  *out = NewFile();
  out->handle_ = h;
  return {true, 0};
}

OsResult NewFile::Write(const void* data, uint32_t size) {
  DWORD written = 0;
  if (!WriteFile(handle_, data, size, &written, nullptr)) {
    return {false, static_cast<uint32_t>(GetLastError())};
  }
  if (written != size) return {false, ERROR_HANDLE_DISK_FULL};
  return {true, 0};
}

OsResult NewFile::Close() {
  if (!handle_) return {true, 0};
  return Outcome(CloseHandle(std::exchange(handle_, nullptr)));
}

BoxResult ShowMessageBox(const char* text, const char* title, uint32_t style) {
  const int button = MessageBoxA(nullptr, text, title, style);
  return {button, button == 0 ? static_cast<uint32_t>(GetLastError()) : 0u};
}

}  // namespace rt
