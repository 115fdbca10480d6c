// Unpacking a ZIP archive file into a folder.
#pragma once

#include <cstdint>

namespace extract {

// Results of ExtractArchive.
inline constexpr int32_t kExtractDone = 1;      // the walk over the entries ended, or cancelled
inline constexpr int32_t kExtractFailed = 0;    // a folder, a file or the archive failed
inline constexpr int32_t kExtractMissing = -1;  // an argument missing, or no archive at the path

// Told the percentage done after each entry and once at the end, and the same again at least
// every 4 MiB of a large entry and every 250 ms while the files written are flushed; answers
// whether to go on (false: stop after the entry at work).
class ProgressListener {
 public:
  virtual bool OnProgress(int32_t percent) = 0;

 protected:
  ~ProgressListener() = default;
};

// Unpacks the archive at `archivePath` (GBK, like `destination`) under the folder
// `destination`, creating it when missing. A null path is a missing argument. `progress` may be
// null. `installedFolder` is where the unpacked tree will finally stand (null: `destination`
// itself): only the entries' paths there count against the path limit, never their paths in
// `destination`, which are made relative to folders held open. The archive file is closed, and
// every file written is flushed to the disk and closed, when this returns.
int32_t ExtractArchive(const char* archivePath, const char* destination, ProgressListener* progress,
                       const char* installedFolder = nullptr);

}  // namespace extract
