// Real archives from other projects' test suites (../shared/corpus/zip beside the source tree):
// each one unpacked into a fresh folder, with a result of 1, 0 or -1, nothing written beside
// the destination and the archive file closed afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdlib>
#include <iostream>
#include <string>
#include <vector>

#include "app/extract/extract.h"
#include "tests/extract/test_files.h"

namespace {

std::vector<std::string> Listing(const std::string& pattern) {
  std::vector<std::string> names;
  WIN32_FIND_DATAA fd;
  HANDLE h = FindFirstFileA(pattern.c_str(), &fd);
  if (h == INVALID_HANDLE_VALUE) return names;
  do {
    const std::string name = fd.cFileName;
    if (name != "." && name != "..") names.push_back(name);
  } while (FindNextFileA(h, &fd));
  FindClose(h);
  return names;
}

class Counter final : public extract::ProgressListener {
 public:
  bool OnProgress(int32_t percent) override {
    ++events;
    last = percent;
    return true;
  }
  int events = 0;
  int32_t last = -1;
};

TEST(Corpus, EveryArchiveUnpacksInsideItsDestination) {
  const char* source = std::getenv("VELMORA_SOURCE_DIR");
  if (source == nullptr) GTEST_SKIP() << "VELMORA_SOURCE_DIR is not set";
  const std::string corpus = ziptest::WindowsPath(std::string(source) + "/../shared/corpus/zip/");
  std::vector<std::string> archives;
  for (const std::string& name : Listing(corpus + "*")) {
    const std::string lower = name.substr(name.size() > 4 ? name.size() - 4 : 0);
    if (lower == ".zip" || lower == ".jar") archives.push_back(name);
  }
  if (archives.empty()) GTEST_SKIP() << "no corpus at " << corpus;

  CreateDirectoryA("C:\\xt", nullptr);
  const std::vector<std::string> rootBefore = Listing("C:\\*");
  for (const std::string& name : archives) {
    SCOPED_TRACE(name);
    const std::string folder = ziptest::TestFolder("corpus-" + name);
    const std::string archive = folder + "archive.zip";
    // Copied by content: the corpus files are not the test user's, and CopyFileA would carry
    // their read-only attribute over.
    const std::optional<std::string> bytes = ziptest::ReadBytes(corpus + name);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(ziptest::WriteBytes(archive, *bytes));
    Counter counter;
    const int32_t result =
        extract::ExtractArchive(archive.c_str(), (folder + "dest").c_str(), &counter);
    EXPECT_TRUE(result == 1 || result == 0 || result == -1) << result;
    const std::vector<std::string> beside = ziptest::Tree(folder);
    const std::vector<std::string> inside = ziptest::Tree(folder + "dest\\");
    EXPECT_EQ(beside.size(), inside.size() + 2);  // archive.zip, dest\ and what dest holds
    EXPECT_TRUE(DeleteFileA(archive.c_str())) << GetLastError();
    std::cout << "corpus " << name << ": result " << result << ", " << counter.events
              << " events, last " << counter.last << ", " << inside.size() << " items:";
    for (const std::string& item : inside) std::cout << " " << item;
    std::cout << "\n";
  }
  EXPECT_EQ(Listing("C:\\*"), rootBefore);
  // Only the test folders under C:\xt.
  for (const std::string& name : Listing("C:\\xt\\*")) {
    EXPECT_EQ(name.rfind("corpus-", 0), 0u) << name;
  }
}

}  // namespace
