// minizip's unzip interface over the platform's file layer: the archive is opened for reading
// (File::OpenForReading: whoever holds it decides who may write it) and read through windows of
// its own, since minizip reads every header a byte at a time.
#pragma once

#include <string>

#include <minizip/unzip.h>

#include "runtime/win32/handles.h"

namespace extract {

struct UnzCloseCall {
  void operator()(unzFile file) const { unzClose(file); }
};
// An archive opened with minizip, closed (with its current entry) when the owner goes.
using Archive = rt::UniqueHandleOf<unzFile, UnzCloseCall>;

// Empty when the file cannot be opened or has no usable end-of-central-directory record.
Archive OpenArchive(const std::string& path);

}  // namespace extract
