// Install benchmark, run under Wine: one install action (install_host, from CreateProcess until
// its box is up) beside the same host showing the box alone, and beside velmora-unzip on the same
// archive (from CreateProcess until it ends) and velmora-unzip on a missing archive (its start,
// window and end without any extraction). Rounds alternate; medians are printed with the peak
// private memory.
//
//   install_bench INSTALL_HOST.exe VELMORA_UNZIP.exe PAYLOAD_ARCHIVE [ROUNDS]   (Unix paths)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/bench_common.h"
#include "runtime/win32/handles.h"
#include "tests/support/files.h"
#include "tests/support/gbk.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"

namespace {

constexpr DWORD kTimeoutMs = 60000;
constexpr char kArchive[] = "C:\\Velmora.zip";
constexpr char kRoot[] = "C:\\";
constexpr char kMissingArchive[] = "C:\\no-such-archive.zip";

struct Run {
  double ms = -1;
  std::size_t peakPrivate = 0;
};

// Starts `command`; with `untilBox`, times it until its message box is up (then presses OK),
// otherwise until it ends.
Run Measure(const std::string& command, bool untilBox) {
  Run run;
  const rt::UniqueHandle nul = support::OpenNul();  // the tools' output is not the figure
  const double start = bench::NowMs();
  const support::StartedProcess started = support::StartProcess(command, {}, nul.get());
  if (!started) {
    std::fprintf(stderr, "cannot start %s (error %lu)\n", command.c_str(), GetLastError());
    return run;
  }
  const HANDLE process = started.process.get();
  if (untilBox) {
    HWND box = nullptr;
    while (!box && WaitForSingleObject(process, 0) == WAIT_TIMEOUT &&
           bench::NowMs() - start < kTimeoutMs) {
      box = bench::FindTopWindow(started.id, bench::TopWindow::Box);
      if (!box) Sleep(1);
    }
    run.ms = bench::NowMs() - start;
    run.peakPrivate = bench::PeakPrivate(process);
    if (box) PostMessageW(box, WM_COMMAND, IDOK, 0);
    WaitForSingleObject(process, kTimeoutMs);
  } else {
    WaitForSingleObject(process, kTimeoutMs);
    run.ms = bench::NowMs() - start;
    run.peakPrivate = bench::PeakPrivate(process);
  }
  return run;
}

double MedianMs(std::vector<Run> runs) {
  std::sort(runs.begin(), runs.end(), [](const Run& a, const Run& b) { return a.ms < b.ms; });
  return runs[runs.size() / 2].ms;
}

std::size_t MaxPeak(const std::vector<Run>& runs) {
  std::size_t peak = 0;
  for (const Run& r : runs) peak = std::max(peak, r.peakPrivate);
  return peak;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 4) {
    std::fprintf(stderr,
                 "usage: install_bench INSTALL_HOST VELMORA_UNZIP PAYLOAD_ARCHIVE [ROUNDS]\n");
    return 2;
  }
  const std::string host = "\"" + support::WindowsPath(argv[1]) + "\"";
  const std::string unzip = "\"" + support::WindowsPath(argv[2]) + "\"";
  const std::string payload = support::WindowsPath(argv[3]);
  const int rounds = argc > 4 ? std::max(1, std::atoi(argv[4])) : 9;

  std::vector<Run> installs, boxes, unzips, unzipStarts;
  for (int i = 0; i < rounds; ++i) {
    installs.push_back(Measure(host, true));
    boxes.push_back(Measure(host + " --box-only", true));
    // The same archive where the install action writes it, unpacked to the same place.
    if (!CopyFileW(support::Wide(payload).c_str(), support::Wide(kArchive).c_str(), FALSE)) {
      std::fprintf(stderr, "cannot copy the payload archive (error %lu)\n", GetLastError());
      return 1;
    }
    unzips.push_back(Measure(unzip + " " + kArchive + " " + kRoot, false));
    support::RemoveFile(kArchive);
    unzipStarts.push_back(Measure(unzip + " " + kMissingArchive + " " + kRoot, false));
  }

  const double install = MedianMs(installs), box = MedianMs(boxes);
  const double unzipAll = MedianMs(unzips), unzipStart = MedianMs(unzipStarts);
  std::printf("medians of %d rounds (ms, from CreateProcess)\n", rounds);
  std::printf("  install_host until its box    %8.1f\n", install);
  std::printf("  install_host box alone        %8.1f\n", box);
  std::printf("  install action                %8.1f   (difference)\n", install - box);
  std::printf("  velmora-unzip until it ends   %8.1f\n", unzipAll);
  std::printf("  velmora-unzip missing archive %8.1f\n", unzipStart);
  std::printf("  velmora-unzip extraction      %8.1f   (difference)\n", unzipAll - unzipStart);
  if (unzipAll - unzipStart > 0) {
    std::printf("  install action / extraction   %8.2f\n",
                (install - box) / (unzipAll - unzipStart));
  }
  std::printf("peak private memory (KiB)\n");
  std::printf("  install_host with install     %8lu\n",
              static_cast<unsigned long>(MaxPeak(installs) / 1024));
  std::printf("  install_host box alone        %8lu\n",
              static_cast<unsigned long>(MaxPeak(boxes) / 1024));
  std::printf("  velmora-unzip                 %8lu\n",
              static_cast<unsigned long>(MaxPeak(unzips) / 1024));
  return 0;
}
