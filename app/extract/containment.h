// Whether a path that the file system has normalised still lies inside a folder, and whether two
// paths name the same place. Pure byte logic over code-page paths: characters are walked by the
// lead-byte rule, and only single-byte ASCII letters are compared without regard to case (the
// file system ignores their case; the second byte of a double-byte character is no letter).
#pragma once

#include <string>
#include <string_view>

#include "app/extract/path_rules.h"

namespace extract {

enum class Target { kFolder, kFile };

// `path` and `folder` as GetFullPathNameA gives them, `folder` ending with a backslash. `path`
// begins with `folder` and continues with components none of which is nothing but dots and
// spaces: empty, "." or "..", or a name such as "..." that a file function would take for ".."
// (GetFullPathNameA turns "..." into ".."; the extraction opens what it made through folder
// handles, by the names as they stand, and such a folder could never be reached by its path).
// A file needs at least one component and no trailing backslash; a folder may be `folder` itself.
bool LiesWithin(std::string_view folder, std::string_view path, Target target,
                const LeadBytes& lead);

// The same path but for the case of ASCII letters, one trailing backslash on either side, and
// the trailing dots and spaces of each component: Wine resolves a folder created as "b " to
// "b" (GetFinalPathNameByHandleA drops them), while a link always resolves to a different path.
bool SamePlace(std::string_view a, std::string_view b, const LeadBytes& lead);

// A path as GetFinalPathNameByHandleA gives it, without its "\\?\" prefix: "\\?\C:\x" is
// "C:\x", "\\?\UNC\server\share\x" is "\\server\share\x".
std::string WithoutVerbatimPrefix(std::string_view path);

}  // namespace extract
