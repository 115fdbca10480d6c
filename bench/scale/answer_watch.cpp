// How long the installer's window leaves a sent message unanswered during an install, as
// Windows judges a hung window (IsHungAppWindow: no answer to sent messages for 5 s): the
// installer started with no C:\Velmora, its button clicked, and WM_NULL sent to its window one
// message after another, from the click until the closing box. The install must leave exactly
// the payload.
//
//   answer_watch SETUP_EXE PRODUCT_FOLDER   (Unix paths; PRODUCT_FOLDER holds Velmora/)
//
// Prints "answer ms LONGEST install ms TOTAL" for run_scale_bench.py.
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <string>

#include "bench/common/bench_common.h"
#include "runtime/win32/handles.h"
#include "tests/support/files.h"
#include "tests/support/gbk.h"
#include "tests/support/paths.h"

namespace {

constexpr char kInstallFolder[] = "C:\\Velmora\\";
// Far longer than any wait worth measuring: a window that keeps this waiting has hung.
constexpr UINT kGiveUpMs = 120000;
// Between one answer and the next message: short beside the waits measured.
constexpr DWORD kGapMs = 5;

int Fail(const char* what) {
  std::fprintf(stderr, "answer_watch: %s (error %lu)\n", what, GetLastError());
  return 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 3) {
    std::fprintf(stderr, "usage: answer_watch SETUP_EXE PRODUCT_FOLDER\n");
    return 2;
  }
  support::RemoveTree(kInstallFolder);
  std::wstring command = L"\"" + support::Wide(support::WindowsPath(argv[1])) + L"\"";
  STARTUPINFOW si{};
  si.cb = sizeof si;
  PROCESS_INFORMATION pi{};
  if (!CreateProcessW(nullptr, command.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si,
                      &pi)) {
    return Fail("cannot start the installer");
  }
  const rt::UniqueHandle process(pi.hProcess), thread(pi.hThread);
  HWND window = nullptr, button = nullptr;
  for (const double start = bench::NowMs(); !button && bench::NowMs() - start < kGiveUpMs;
       Sleep(kGapMs)) {
    window = bench::FindTopWindow(pi.dwProcessId, bench::TopWindow::Any);
    if (window) button = FindWindowExW(window, nullptr, L"Button", nullptr);
  }
  if (!button) return Fail("no window with a button");

  const double clicked = bench::NowMs();
  if (!PostMessageW(button, BM_CLICK, 0, 0)) return Fail("cannot click");
  double longest = 0;
  HWND box = nullptr;
  while (!(box = bench::FindTopWindow(pi.dwProcessId, bench::TopWindow::Box))) {
    const double asked = bench::NowMs();
    DWORD_PTR answer = 0;
    if (!SendMessageTimeoutW(window, WM_NULL, 0, 0, SMTO_NORMAL, kGiveUpMs, &answer)) {
      return Fail("the window did not answer");
    }
    longest = std::max(longest, bench::NowMs() - asked);
    Sleep(kGapMs);
  }
  const double total = bench::NowMs() - clicked;
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  for (const double start = bench::NowMs(); IsWindow(box) && bench::NowMs() - start < kGiveUpMs;
       Sleep(kGapMs)) {
  }
  PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(pi.hProcess, kGiveUpMs) != WAIT_OBJECT_0) {
    TerminateProcess(pi.hProcess, 1);
    return Fail("the installer did not end");
  }
  if (!bench::HoldsTreeOf(kInstallFolder, support::WindowsPath(argv[2]) + "\\Velmora\\")) {
    return Fail("the install did not leave exactly the payload");
  }
  std::printf("answer ms %.1f install ms %.1f\n", longest, total);
  support::RemoveTree(kInstallFolder);
  return 0;
}
