// The file-system calls of the extraction, through the code-page (A) functions: one thin
// wrapper per call, each returning its outcome with the error code of a failure.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>

#include "app/extract/path_rules.h"

namespace extract {

struct OsResult {
  bool ok;
  uint32_t error;  // the thread's last error after a failure; 0 after success
};

// The lead bytes of the system code page, the one the A functions read paths in.
LeadBytes SystemLeadBytes();

// Something (a file or a folder) exists at `path`.
bool PathExists(const std::string& path);

OsResult CreateFolder(const std::string& path);

// Clears read-only, hidden, system and archive.
OsResult SetNormalAttributes(const std::string& path);

// File times as 100 ns ticks since 1601-01-01 UTC; absent ones are left as they are.
struct FileTimes {
  std::optional<uint64_t> creation;
  std::optional<uint64_t> lastAccess;
  std::optional<uint64_t> lastWrite;
};

// A DOS date (high half) and time (low half), local time, as a UTC file time; nothing when the
// fields do not form a valid date and time.
std::optional<uint64_t> DosDateTimeToUtc(uint32_t dosDateTime);

// An open file handle, closed when the object goes.
class File {
 public:
  File() = default;
  ~File() { Close(); }
  File(File&& other) noexcept : handle_(other.handle_) { other.handle_ = nullptr; }
  File& operator=(File&& other) noexcept;
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool IsOpen() const { return handle_ != nullptr; }
  void Close();

  // A new file for writing, shared with nobody, replacing any file at `path`, with
  // `attributes` (kAttr* bits; 0: a plain file).
  static OsResult CreateForWriting(const std::string& path, uint32_t attributes, File* out);
  // An existing file for reading, shared with other readers only.
  static OsResult OpenForReading(const std::string& path, File* out);

  OsResult Write(const void* data, std::size_t size);
  enum class Origin { kBegin, kCurrent, kEnd };
  // Moves the file pointer; `position` gets the new one, from the start of the file.
  OsResult Seek(int64_t offset, Origin origin, uint64_t* position);
  // Reads up to `size` bytes, fewer only at the end of the file.
  OsResult Read(void* data, std::size_t size, std::size_t* got);
  bool IsDiskFile() const;
  OsResult SetTimes(const FileTimes& times);

  // The handle, for code that hands it on (minizip's file layer); still owned by this object.
  void* Handle() const { return handle_; }

 private:
  explicit File(void* handle) : handle_(handle) {}
  void* handle_ = nullptr;  // a Win32 HANDLE; null when closed
};

}  // namespace extract
