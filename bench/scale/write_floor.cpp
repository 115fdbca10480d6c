// The floor of an install, run under Wine: the product's folders and files written into
// C:\Floor\Velmora by this process from bytes it already holds (read beforehand, not timed), as
// fast as plain CreateFileW and WriteFile make them. Rounds start from an empty folder.
//
//   write_floor PRODUCT_FOLDER ROUNDS   (a Unix path: the folder that holds Velmora/)
//
// Prints "floor ms MS..." for run_scale_bench.py.
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

#include "bench/common/bench_common.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"

namespace {

constexpr char kTarget[] = "C:\\Floor\\";

struct Entry {
  std::string relative;  // GBK, folders end with a backslash
  std::string bytes;
};

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: write_floor PRODUCT_FOLDER ROUNDS\n");
    return 2;
  }
  const std::string source = support::WindowsPath(argv[1]) + "\\";
  const int rounds = std::max(1, std::atoi(argv[2]));
  std::vector<Entry> entries;
  for (const std::string& relative : support::Tree(source)) {
    Entry e{relative, {}};
    if (relative.back() != '\\') {
      std::optional<std::string> bytes = support::ReadWholeFile(source + relative);
      if (!bytes) {
        std::fprintf(stderr, "cannot read %s\n", relative.c_str());
        return 1;
      }
      e.bytes = std::move(*bytes);
    }
    entries.push_back(std::move(e));
  }
  std::printf("floor ms");
  for (int r = 0; r < 1 + rounds; ++r) {  // the first round warms the caches and is dropped
    support::RemoveTree(kTarget);
    const double start = bench::NowMs();
    bool ok = support::CreateFolder(kTarget);
    for (const Entry& e : entries) {
      const std::string path = kTarget + e.relative;
      ok = (e.relative.back() == '\\' ? support::CreateFolder(path)
                                      : support::WriteWholeFile(path, e.bytes)) &&
           ok;
    }
    const double ms = bench::NowMs() - start;
    if (!ok) {
      std::fprintf(stderr, "\nwriting failed in round %d\n", r);
      return 1;
    }
    if (r > 0) std::printf(" %.2f", ms);
  }
  std::printf("\n");
  support::RemoveTree(kTarget);
  return 0;
}
