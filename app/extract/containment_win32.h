// What an entry is about to create, checked against the file system itself, and held so that it
// stays as checked while it is used: the path that Windows makes of the entry's full path lies
// inside the destination folder; every folder level on the way is a real folder (no link or
// junction) that resolves to its own place, owned by someone the installing account trusts, and
// is held open without delete sharing from its check until the extraction ends, so that nobody
// renames or replaces it meanwhile; a file is checked and written through one handle. A folder
// made directly in the destination gets the protection of a program folder at its creation, and
// one found there has it reset. One object per extraction: the destination is located once, at
// the first entry. `destination` is the destination folder ending with a backslash, `path` the
// entry's full path under it.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "app/extract/path_rules.h"
#include "runtime/win32/files.h"

namespace extract {

class Containment {
 public:
  // A folder entry: its normalised path lies inside the destination, and each of its levels is
  // found (or made) and held as above. Something other than a folder at the entry's own path is
  // left as it is.
  bool MakeFolder(const std::string& destination, const std::string& path, const LeadBytes& lead);

  // A file entry: the same for the folder it goes into (its missing levels made only when
  // `makeFolders`), then the file at `path` opened for writing, empty, with `attributes` (0: a
  // plain file). Whatever is at `path` has had its attributes reset to normal first. An existing
  // file that shares its data with further hard links, or that someone untrusted owns, loses its
  // name and a new file is created instead. A name that shows nothing but cannot be taken (a
  // dangling link), a link, a folder or a file in use refuse the entry.
  bool OpenFile(const std::string& destination, const std::string& path, bool makeFolders,
                uint32_t attributes, const LeadBytes& lead, rt::File* out);

 private:
  // The destination as Windows normalises it and as it resolves itself.
  struct Place {
    std::string normalised;  // ends with a backslash
    std::string resolved;
  };
  const Place* Destination(const std::string& destination, const LeadBytes& lead);
  std::string ExpectedPlace(std::string_view normalised, const LeadBytes& lead) const;
  bool InPlace(const rt::File& file, std::string_view normalised, const LeadBytes& lead) const;
  enum class Level { kHeld, kNotFolder, kRefused };
  Level HoldLevel(const std::string& parent, const std::string& level, bool top, bool make,
                  const LeadBytes& lead);
  bool HoldFolders(const std::string& folder, bool make, bool lastMayBeFile, const LeadBytes& lead);
  bool OpenExisting(const rt::File& folder, std::string_view name, const std::string& normalised,
                    uint32_t attributes, const LeadBytes& lead, rt::File* out, bool* replace);

  bool located_ = false;
  std::optional<Place> destination_;
  const rt::File* Held(const std::string& folder) const;

  // Every folder checked so far, by its normalised path (ending with a backslash), the
  // destination among them; held until the extraction ends. An archive's few folders need no
  // more than a walk along them to be found.
  std::vector<std::pair<std::string, rt::File>> held_;
};

}  // namespace extract
