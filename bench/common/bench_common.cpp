#include "bench/common/bench_common.h"

#include <windows.h>

#include <psapi.h>

#include <algorithm>
#include <cwchar>

#include "tests/support/files.h"

namespace bench {

double NowMs() {
  static const LARGE_INTEGER frequency = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return double(t.QuadPart) * 1000.0 / double(frequency.QuadPart);
}

double Median(std::vector<double> samples) {
  std::sort(samples.begin(), samples.end());
  const size_t n = samples.size();
  return n == 0 ? 0 : n % 2 ? samples[n / 2] : (samples[n / 2 - 1] + samples[n / 2]) / 2;
}

size_t PeakPrivate(void* process) {
  PROCESS_MEMORY_COUNTERS_EX m{};
  m.cb = sizeof m;
  if (!GetProcessMemoryInfo(process, reinterpret_cast<PROCESS_MEMORY_COUNTERS*>(&m), sizeof m)) {
    return 0;
  }
  return m.PeakPagefileUsage;
}

namespace {

struct Search {
  DWORD process;
  TopWindow kind;
  HWND found;
};

BOOL CALLBACK Find(HWND window, LPARAM param) {
  auto* s = reinterpret_cast<Search*>(param);
  DWORD process = 0;
  GetWindowThreadProcessId(window, &process);
  if (process != s->process || !IsWindowVisible(window)) return TRUE;
  wchar_t name[16] = {};
  GetClassNameW(window, name, 16);
  const bool box = std::wcscmp(name, L"#32770") == 0;
  const bool owned = GetWindow(window, GW_OWNER) != nullptr;
  if ((s->kind == TopWindow::Box && !box) || (s->kind == TopWindow::OwnedBox && !(box && owned))) {
    return TRUE;
  }
  s->found = window;
  return FALSE;
}

}  // namespace

HWND FindTopWindow(DWORD process, TopWindow kind) {
  Search search{process, kind, nullptr};
  EnumWindows(Find, reinterpret_cast<LPARAM>(&search));
  return search.found;
}

bool HoldsTreeOf(const std::string& folder, const std::string& expected) {
  const std::vector<std::string> tree = support::Tree(expected);
  if (tree.empty() || support::Tree(folder) != tree) return false;
  for (const std::string& relative : tree) {
    if (relative.back() == '\\') continue;
    const std::optional<std::string> got = support::ReadWholeFile(folder + relative);
    if (!got || got != support::ReadWholeFile(expected + relative)) return false;
  }
  return true;
}

}  // namespace bench
