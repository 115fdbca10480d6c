// Install benchmark, run under Wine: one install action (install_host, from CreateProcess until
// its box is up) beside the same host showing the box alone, and beside velmora-unzip on the same
// archive (from CreateProcess until it ends) and velmora-unzip on a missing archive (its start,
// window and end without any extraction). Rounds alternate; medians are printed with the peak
// private memory. Every round starts without C:\Velmora and must have done what it times: the
// install and velmora-unzip leave exactly the payload's product folder there, the install's box
// says what the box alone says (the closing message); a round that did not fails the bench.
//
//   install_bench INSTALL_HOST.exe VELMORA_UNZIP.exe PAYLOAD_ARCHIVE PAYLOAD_FOLDER [ROUNDS]
//   (Unix paths; PAYLOAD_FOLDER is the product folder the archive was packed from)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "bench/common/bench_common.h"
#include "runtime/win32/handles.h"
#include "tests/driver/driver.h"
#include "tests/support/files.h"
#include "tests/support/gbk.h"
#include "tests/support/paths.h"
#include "tests/support/process.h"

namespace {

constexpr DWORD kTimeoutMs = 60000;
constexpr char kArchive[] = "C:\\Velmora.zip";
constexpr char kRoot[] = "C:\\";
constexpr char kMissingArchive[] = "C:\\no-such-archive.zip";
constexpr char kInstallFolder[] = "C:\\Velmora\\";

struct Run {
  double ms = -1;
  std::size_t peakPrivate = 0;
  std::string boxText;  // the box's message, when timed until a box
  DWORD exitCode = STILL_ACTIVE;
};

// Starts `command`; with `untilBox`, times it until its message box is up (then reads it and
// presses OK), otherwise until it ends.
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
    if (box) {
      run.boxText = driver::ReadMessageBox(box).text;
      PostMessageW(box, WM_COMMAND, IDOK, 0);
    }
    WaitForSingleObject(process, kTimeoutMs);
  } else {
    WaitForSingleObject(process, kTimeoutMs);
    run.ms = bench::NowMs() - start;
    run.peakPrivate = bench::PeakPrivate(process);
  }
  GetExitCodeProcess(process, &run.exitCode);
  return run;
}

// A round that did not do what it timed ends the bench: its figure would be of something else.
void Require(bool done, int round, const char* what) {
  if (done) return;
  std::fprintf(stderr, "round %d: %s; no figures\n", round, what);
  std::exit(1);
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
  if (argc < 5) {
    std::fprintf(stderr,
                 "usage: install_bench INSTALL_HOST VELMORA_UNZIP PAYLOAD_ARCHIVE PAYLOAD_FOLDER "
                 "[ROUNDS]\n");
    return 2;
  }
  const std::string host = "\"" + support::WindowsPath(argv[1]) + "\"";
  const std::string unzip = "\"" + support::WindowsPath(argv[2]) + "\"";
  const std::string payload = support::WindowsPath(argv[3]);
  const std::string product = support::WindowsPath(argv[4]) + "\\";
  const int rounds = argc > 5 ? std::max(1, std::atoi(argv[5])) : 9;

  std::vector<Run> installs, boxes, unzips, unzipStarts;
  for (int i = 0; i < rounds; ++i) {
    Require(support::RemoveTree(kInstallFolder), i, "C:\\Velmora cannot be removed");
    boxes.push_back(Measure(host + " --box-only", true));
    Require(!boxes.back().boxText.empty(), i, "the box alone was not shown");
    installs.push_back(Measure(host, true));
    Require(installs.back().boxText == boxes.back().boxText, i,
            "the install ended with another box than the closing message");
    Require(bench::HoldsTreeOf(kInstallFolder, product), i,
            "the install left C:\\Velmora other than the payload");
    Require(support::RemoveTree(kInstallFolder), i, "C:\\Velmora cannot be removed");
    // The same archive where the install action writes it, unpacked to the same place.
    if (!CopyFileW(support::Wide(payload).c_str(), support::Wide(kArchive).c_str(), FALSE)) {
      std::fprintf(stderr, "cannot copy the payload archive (error %lu)\n", GetLastError());
      return 1;
    }
    unzips.push_back(Measure(unzip + " " + kArchive + " " + kRoot, false));
    support::RemoveFile(kArchive);
    Require(unzips.back().exitCode == 0 && bench::HoldsTreeOf(kInstallFolder, product), i,
            "velmora-unzip did not unpack the payload");
    unzipStarts.push_back(Measure(unzip + " " + kMissingArchive + " " + kRoot, false));
    Require(unzipStarts.back().exitCode != STILL_ACTIVE, i, "velmora-unzip did not end");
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
