// The checks around every creation of the platform layer, through each way of creating: a held
// folder that no longer shows as a plain folder takes nothing, and what a creation made is
// handed back only when its handle shows what was asked for. What the handles show is fed in
// (creation_seam.h) where Wine cannot make it happen; the files and folders are real.
#include <windows.h>

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "runtime/win32/creation_seam.h"
#include "runtime/win32/files.h"
#include "tests/support/files.h"

namespace rt {
namespace {

// One way of creating `name` in the folder at `folderPath` (held as `folder`); `out` gets what
// was made where the call hands it back.
struct Creation {
  const char* what;
  bool folder;     // makes a folder
  bool handsBack;  // hands what it made back in `out`
  OsResult (*create)(const File& folder, const std::string& folderPath, File* out);
};

constexpr char kName[] = "new";

const Creation kCreations[] = {
    {"File::CreateNew", false, true,
     [](const File&, const std::string& folderPath, File* out) {
       return File::CreateNew(folderPath + kName, 0, Protection::kInherited, out);
     }},
    {"File::CreateNewIn", false, true,
     [](const File& folder, const std::string&, File* out) {
       return File::CreateNewIn(folder, kName, 0, Protection::kInherited, out);
     }},
    {"CreateFolder", true, false,
     [](const File&, const std::string& folderPath, File*) {
       return CreateFolder(folderPath + kName, Protection::kInherited);
     }},
    {"File::CreateFolderIn", true, true,
     [](const File& folder, const std::string&, File* out) {
       return File::CreateFolderIn(folder, kName, Protection::kInherited, out);
     }},
};

// An empty folder for one case.
std::string EmptyFolder() {
  const std::string path = support::TestFolder("cc");
  support::RemoveTree(path);
  return support::TestFolder("cc");
}

// Feeds `fed` to every creation while it lives.
class Feeding {
 public:
  explicit Feeding(const FedStandings& fed) : fed_(fed) { FeedCreationStandings(&fed_); }
  ~Feeding() { FeedCreationStandings(nullptr); }

 private:
  const FedStandings fed_;
};

constexpr Standing kPlainFolder{true, false, 1};
constexpr Standing kJunction{true, true, 1};
constexpr Standing kPlainFile{false, false, 1};
constexpr Standing kSecondName{false, false, 2};
constexpr Standing kLink{false, true, 1};

// What the held folder shows right before the creation: anything but a plain folder (a junction
// made of it through a handle opened before it was held, see files.cpp) takes nothing, and
// nothing at all appears in it.
TEST(CreationChecks, AHeldFolderThatIsNoLongerAPlainFolderTakesNothing) {
  const struct {
    const char* what;
    std::optional<Standing> folder;  // fed, or the handle's own answer
    bool created;
  } cases[] = {
      {"as the handle shows it", std::nullopt, true},
      {"a plain folder", kPlainFolder, true},
      {"turned into a junction", kJunction, false},
      {"a file", kPlainFile, false},
  };
  for (const Creation& creation : kCreations) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(creation.what) + ", the folder " + c.what);
      const std::string path = EmptyFolder();
      File folder, made;
      ASSERT_TRUE(File::OpenFolderHeld(path, false, &folder).ok);
      const Feeding feeding({c.folder, std::nullopt});
      const OsResult result = creation.create(folder, path, &made);
      EXPECT_EQ(result.ok, c.created);
      EXPECT_EQ(support::Exists(path + kName), c.created);
      if (!c.created) {
        EXPECT_EQ(result.error, static_cast<uint32_t>(ERROR_CANT_ACCESS_FILE));
      }
    }
  }
}

// What the new entry's handle shows right after its creation: anything but what was asked for
// (a file with one name, or a folder, and no reparse point) is not handed back, so nothing is
// ever written through it; the entry stays as it was made, empty.
TEST(CreationChecks, WhatWasMadeOtherwiseThanAskedIsNotHandedBack) {
  // A real file with a second name, as Wine shows it: a new file could only come to this by a
  // link made between its creation and the check.
  const std::string linked = support::TestFolder("cc-linked");
  ASSERT_TRUE(support::WriteWholeFile(linked + "a", "data"));
  ASSERT_TRUE(support::MakeHardLink(linked + "b", linked + "a"));
  std::optional<Standing> shownLinked;
  {
    File file;
    ASSERT_TRUE(File::OpenForAttributes(linked + "a", &file).ok);
    shownLinked = file.Query();
  }
  ASSERT_TRUE(shownLinked);
  ASSERT_EQ(shownLinked->links, 2u);

  const struct {
    const char* what;
    std::optional<Standing> made;  // fed, or the handle's own answer
    bool asFile, asFolder;         // handed back by a creation of a file, of a folder
  } cases[] = {
      {"as the handle shows it", std::nullopt, true, true},
      {"a plain file", kPlainFile, true, false},
      {"a file with a second name", kSecondName, false, false},
      {"a real file with a second name", shownLinked, false, false},
      {"a link", kLink, false, false},
      {"a plain folder", kPlainFolder, false, true},
      {"a junction", kJunction, false, false},
  };
  for (const Creation& creation : kCreations) {
    for (const auto& c : cases) {
      SCOPED_TRACE(std::string(creation.what) + ", made " + c.what);
      const std::string path = EmptyFolder();
      File folder, made;
      ASSERT_TRUE(File::OpenFolderHeld(path, false, &folder).ok);
      const bool handedBack = creation.folder ? c.asFolder : c.asFile;
      {
        const Feeding feeding({std::nullopt, c.made});
        const OsResult result = creation.create(folder, path, &made);
        EXPECT_EQ(result.ok, handedBack);
        if (!handedBack) {
          EXPECT_EQ(result.error, static_cast<uint32_t>(ERROR_CANT_ACCESS_FILE));
        }
      }
      EXPECT_EQ(made.IsOpen(), handedBack && creation.handsBack);
      made.Close();
      const DWORD attributes = support::Attributes(path + kName);
      ASSERT_NE(attributes, INVALID_FILE_ATTRIBUTES) << "made before the check";
      EXPECT_EQ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0, creation.folder);
      if (creation.folder) {
        EXPECT_TRUE(support::Tree(path + kName).empty());
      } else {
        EXPECT_EQ(support::ReadWholeFile(path + kName), std::string());
      }
    }
  }
}

}  // namespace
}  // namespace rt
