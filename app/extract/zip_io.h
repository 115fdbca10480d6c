// minizip's unzip interface over our own file layer: the archive is opened with CreateFileA for
// reading and shared with other readers only, so nobody writes it while it is read.
#pragma once

#include <string>

#include <minizip/unzip.h>

namespace extract {

// An archive opened with minizip, closed (with its current entry) when the object goes.
class Archive {
 public:
  Archive() = default;
  ~Archive() { Close(); }
  Archive(Archive&& other) noexcept : file_(other.file_) { other.file_ = nullptr; }
  Archive& operator=(Archive&& other) noexcept;
  Archive(const Archive&) = delete;
  Archive& operator=(const Archive&) = delete;

  // Not open when the file cannot be opened or has no usable end-of-central-directory record.
  static Archive Open(const std::string& path);

  bool IsOpen() const { return file_ != nullptr; }
  unzFile Get() const { return file_; }  // still owned by this object
  void Close();

 private:
  unzFile file_ = nullptr;
};

}  // namespace extract
