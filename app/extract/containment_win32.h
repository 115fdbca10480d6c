// What an entry is about to create, checked against the file system itself before anything is
// written: the path that Windows makes of the entry's full path lies inside the destination
// folder, and no link or junction on the way leads elsewhere. One object per extraction: the
// destination is located once, at the first entry. `destination` is the destination folder
// ending with a backslash, `path` the entry's full path under it.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "app/extract/path_rules.h"

namespace extract {

class Containment {
 public:
  // A folder entry: its normalised path lies inside the destination, and the deepest part of it
  // that exists already resolves to the same place below the destination as the destination
  // resolves itself. The missing levels can then be created.
  bool FolderEntryStaysInside(const std::string& destination, const std::string& path,
                              const LeadBytes& lead);

  // A file entry: the same for the folder it goes into; then whatever exists at `path` must
  // resolve to `path` itself. An existing file that shares its data with further hard links
  // loses this name, so that a new file is created instead of the shared one being written. A
  // name that shows nothing but cannot be taken (a dangling link) is refused. True when the
  // file may be created; then at most a hard link's name has been removed and an empty file
  // created at `path`.
  bool PrepareFileTarget(const std::string& destination, const std::string& path,
                         const LeadBytes& lead);

 private:
  // The destination as Windows normalises it and as it resolves itself.
  struct Place {
    std::string normalised;  // ends with a backslash
    std::string resolved;
  };
  const Place* Destination(const std::string& destination, const LeadBytes& lead);
  std::string ExpectedPlace(std::string_view normalised, const LeadBytes& lead) const;
  bool DeepestExistingInPlace(const std::string& normalised, const LeadBytes& lead) const;

  bool located_ = false;
  std::optional<Place> destination_;
};

}  // namespace extract
