// Real archives from other projects' test suites (../shared/corpus/zip beside the source tree):
// each one unpacked into a fresh folder, with a result of 1, 0 or -1, nothing written beside
// the destination and the archive file closed afterwards.
#include <gtest/gtest.h>

#include <windows.h>

#include <iostream>
#include <string>
#include <vector>

#include "app/extract/extract.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"

namespace {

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
  const std::string corpus = support::SourcePath("../shared/corpus/zip/");
  if (corpus.empty()) GTEST_SKIP() << "VELMORA_SOURCE_DIR is not set";
  std::vector<std::string> archives;
  for (const std::string& name : support::Listing(corpus)) {
    const std::string lower = name.substr(name.size() > 4 ? name.size() - 4 : 0);
    if (lower == ".zip" || lower == ".jar") archives.push_back(name);
  }
  if (archives.empty()) GTEST_SKIP() << "no corpus at " << corpus;

  support::CreateFolder("C:\\xt");
  const std::vector<std::string> rootBefore = support::Listing("C:\\");
  for (const std::string& name : archives) {
    SCOPED_TRACE(name);
    const std::string folder = support::TestFolder("corpus-" + name);
    const std::string archive = folder + "archive.zip";
    // Copied by content: the corpus files are not the test user's, and CopyFile would carry
    // their read-only attribute over.
    const std::optional<std::string> bytes = support::ReadWholeFile(corpus + name);
    ASSERT_TRUE(bytes.has_value());
    ASSERT_TRUE(support::WriteWholeFile(archive, *bytes));
    Counter counter;
    const int32_t result =
        extract::ExtractArchive(archive.c_str(), (folder + "dest").c_str(), &counter);
    EXPECT_TRUE(result == 1 || result == 0 || result == -1) << result;
    const std::vector<std::string> beside = support::Tree(folder);
    const std::vector<std::string> inside = support::Tree(folder + "dest\\");
    EXPECT_EQ(beside.size(), inside.size() + 2);  // archive.zip, dest\ and what dest holds
    EXPECT_TRUE(support::RemoveFile(archive)) << GetLastError();
    std::cout << "corpus " << name << ": result " << result << ", " << counter.events
              << " events, last " << counter.last << ", " << inside.size() << " items:";
    for (const std::string& item : inside) std::cout << " " << item;
    std::cout << "\n";
  }
  EXPECT_EQ(support::Listing("C:\\"), rootBefore);
  // Only the test folders under C:\xt.
  for (const std::string& name : support::Listing("C:\\xt\\")) {
    EXPECT_EQ(name.rfind("corpus-", 0), 0u) << name;
  }
}

}  // namespace
