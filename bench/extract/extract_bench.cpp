// Extraction benchmark, run under Wine: velmora-unzip beside minizip's own miniunz on the same
// archive, started alternately, each timed from CreateProcess to its exit, output thrown away.
// Prints the medians, their ratio (ours / miniunz) and the throughput in MB/s of unpacked data.
//
//   extract_bench VELMORA-UNZIP.exe MINIUNZ.exe ARCHIVE.zip WORK-FOLDER [ROUNDS]
//   (Unix or Windows paths; the work folder must be writable by the test user, so on drive C)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/bench_common.h"
#include "runtime/win32/handles.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"

namespace {

struct Run {
  double ms;
  DWORD exitCode;
};

Run Start(const std::string& command) {
  const rt::UniqueHandle nul = support::OpenNul();
  const double start = bench::NowMs();
  const support::StartedProcess started = support::StartProcess(command, {}, nul.get());
  if (!started) {
    std::fprintf(stderr, "cannot start %s: %lu\n", command.c_str(), GetLastError());
    std::exit(1);
  }
  WaitForSingleObject(started.process.get(), INFINITE);
  const double ms = bench::NowMs() - start;
  DWORD code = 0;
  GetExitCodeProcess(started.process.get(), &code);
  return {ms, code};
}

// Bytes of all files under `folder`.
unsigned long long TreeBytes(const std::string& folder) {
  unsigned long long total = 0;
  for (const support::FolderEntry& e : support::FolderEntries(folder)) {
    if (e.IsFolder()) {
      total += TreeBytes(folder + e.name + "\\");
    } else {
      total += (static_cast<unsigned long long>(e.data.nFileSizeHigh) << 32) | e.data.nFileSizeLow;
    }
  }
  return total;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: extract_bench VELMORA-UNZIP.exe MINIUNZ.exe ARCHIVE.zip WORK [ROUNDS]\n");
    return 2;
  }
  const std::string ours = support::WindowsPath(argv[1]);
  const std::string miniunz = support::WindowsPath(argv[2]);
  const std::string archive = support::WindowsPath(argv[3]);
  const std::string work = support::WindowsPath(argv[4]) + "\\";
  const int rounds = argc > 5 ? std::atoi(argv[5]) : 7;
  const std::string oursDir = work + "ours";
  const std::string theirsDir = work + "miniunz";
  // Output of earlier runs (of another archive) would count as unpacked data.
  support::RemoveTree(oursDir);
  support::RemoveTree(theirsDir);
  support::CreateFolder(work);
  support::CreateFolder(theirsDir);  // miniunz changes into it, so it must exist

  const std::string oursCommand = "\"" + ours + "\" \"" + archive + "\" \"" + oursDir + "\"";
  const std::string theirsCommand =
      "\"" + miniunz + "\" -x -o \"" + archive + "\" -d \"" + theirsDir + "\"";

  // One run each first: files exist from then on for both, and the archive is in the cache.
  Start(oursCommand);
  Start(theirsCommand);
  const unsigned long long bytes = TreeBytes(oursDir + "\\");
  const unsigned long long theirBytes = TreeBytes(theirsDir + "\\");
  if (bytes == 0 || bytes != theirBytes) {
    std::fprintf(stderr, "outputs differ: %llu bytes ours, %llu bytes miniunz\n", bytes,
                 theirBytes);
    return 1;
  }

  std::vector<double> oursMs, theirsMs;
  for (int i = 0; i < rounds; ++i) {
    const Run a = Start(oursCommand);
    const Run b = Start(theirsCommand);
    if (a.exitCode != 0 || b.exitCode != 0) {
      std::fprintf(stderr, "exit codes: velmora-unzip %lu, miniunz %lu\n", a.exitCode, b.exitCode);
      return 1;
    }
    oursMs.push_back(a.ms);
    theirsMs.push_back(b.ms);
    std::printf("round %d: velmora-unzip %.1f ms, miniunz %.1f ms\n", i + 1, a.ms, b.ms);
  }
  const double o = bench::Median(oursMs), t = bench::Median(theirsMs);
  std::printf("archive %s: %.1f MB unpacked\n", archive.c_str(), bytes / 1e6);
  std::printf("median velmora-unzip %.1f ms, miniunz %.1f ms, ratio ours/miniunz %.3f\n", o, t,
              o / t);
  std::printf("throughput velmora-unzip %.1f MB/s, miniunz %.1f MB/s\n", bytes / 1e3 / o,
              bytes / 1e3 / t);
  return 0;
}
