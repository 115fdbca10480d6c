// The peer benchmark's measuring side, run under Wine: programs started in turn, round after
// round, each timed from CreateProcess and its peak private memory read at that moment. Wine's
// reading is what the process holds then (bench/common/bench_common.h), so further rounds, not
// timed, read it over and over from the start on to find the highest point.
//
//   peer_bench [--sampled=N] ROUNDS PAYLOAD_FOLDER TASK...
//     a TASK is KIND:NAME:PATH (a Unix or Windows path); N sampled rounds follow the timed ones (3)
//     picture       until the client area shows the background picture (the installer)
//     plain         until the client area shows the bare window's colour
//     box           until a message box of the process is up, which must show the installer's
//                   closing message; it is then answered
//     install       the same, for a run that installs: each round starts without C:\Velmora,
//                   which must hold exactly PAYLOAD_FOLDER's files when the program has ended
//     owned-box     until a box owned by the program's window is up (NSIS's own window is a
//                   dialog); it is then answered
//     owned-install the same, for a run that installs, checked as for install (NSIS's box says
//                   what its script says, whatever was installed)
// A round that did not do what it times ends the bench with exit code 1.
//
// Prints "NAME ms MS..." (each round's time, in the order of the rounds), "NAME peak_kib MAX"
// and "NAME highest_kib MAX" lines for run_peer_bench.py.
#include <windows.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "bench/common/bench_common.h"
#include "resources/constants.h"
#include "resources/picture.h"
#include "runtime/win32/handles.h"
#include "tests/driver/driver.h"
#include "tests/support/files.h"
#include "tests/support/paths.h"
#include "tests/support/picture.h"
#include "tests/support/process.h"

namespace {

constexpr COLORREF kPlainColour = RGB(40, 120, 200);  // bench/startup/plain_window.cpp
constexpr DWORD kTimeoutMs = 900000;  // NSIS takes minutes for a large payload under Wine
constexpr int kTolerance = 8;
constexpr int kButtonLeft = 700, kButtonTop = 532;  // the installer's button is left out
constexpr int kSampledRounds = 3;
constexpr char kInstallFolder[] = "C:\\Velmora\\";
constexpr char kSampledOption[] = "--sampled=";

enum class Kind { Picture, Plain, Box, OwnedBox };

struct Task {
  Kind kind = Kind::Picture;
  bool installs = false;  // checked by the tree it leaves
  std::string name, command;
  std::vector<double> ms;
  std::size_t peak = 0;
  std::size_t highest = 0;  // of the sampled rounds
  // What a complete paint shows, worked out once (in the dropped first round) for a client size.
  SIZE client{0, 0};
  std::vector<POINT> points;
  std::vector<COLORREF> colours;
};

std::vector<POINT> SamplePoints(int width, int height) {
  std::vector<POINT> points;
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) {
      const POINT p{width * i / 5, height * j / 5};
      if (p.x < kButtonLeft || p.y < kButtonTop) points.push_back(p);
    }
  }
  points.push_back({2, 2});
  return points;
}

// The colours at `points` of the picture stretched onto width x height. They lie on flat parts of
// the picture, where a paint from a decode for that size and one from a full decode (as programs
// built before the scaled decode paint it) both keep to them within the tolerance.
std::vector<COLORREF> PictureColours(const std::vector<POINT>& points, int width, int height) {
  const std::vector<uint32_t> pixels = support::StretchedPixels(
      {res::BackgroundPicture().bytes, res::BackgroundPicture().size}, width, height);
  std::vector<COLORREF> colours;
  for (POINT p : points) {
    const uint32_t c = pixels.empty() ? 0 : pixels[size_t(p.y) * width + p.x];
    colours.push_back(RGB((c >> 16) & 0xFF, (c >> 8) & 0xFF, c & 0xFF));
  }
  return colours;
}

bool Near(COLORREF a, COLORREF b) {
  return std::abs(GetRValue(a) - GetRValue(b)) <= kTolerance &&
         std::abs(GetGValue(a) - GetGValue(b)) <= kTolerance &&
         std::abs(GetBValue(a) - GetBValue(b)) <= kTolerance;
}

// Reads a process's private memory over and over on a thread of its own until stopped. Its
// readings load the wineserver, which would slow the program under test: the timed rounds run
// without it.
class Sampler {
 public:
  explicit Sampler(HANDLE process)
      : process_(process), thread_(CreateThread(nullptr, 0, Run, this, 0, nullptr)) {}
  ~Sampler() { Stop(); }
  Sampler(const Sampler&) = delete;
  Sampler& operator=(const Sampler&) = delete;

  // The highest reading.
  std::size_t Stop() {
    stop_ = true;
    if (thread_) WaitForSingleObject(thread_.get(), INFINITE);
    thread_.reset();
    return highest_;
  }

 private:
  static DWORD WINAPI Run(void* self) {
    auto* s = static_cast<Sampler*>(self);
    while (!s->stop_) s->highest_ = std::max(s->highest_, bench::PeakPrivate(s->process_));
    return 0;
  }

  HANDLE process_;
  std::atomic<bool> stop_{false};
  std::size_t highest_ = 0;
  rt::UniqueHandle thread_;  // last: it starts once the rest is set
};

// One start of the task's program: true when what it waits for was seen and the round did what
// it times. A sampled start is not timed; it finds the highest private memory until then.
bool Once(Task& task, bool sampled, const std::string& payloadFolder) {
  if (task.installs && !support::RemoveTree(kInstallFolder)) {
    std::fprintf(stderr, "%s: C:\\Velmora cannot be removed\n", task.name.c_str());
    return false;
  }
  const double start = bench::NowMs();
  const support::StartedProcess pi = support::StartProcess(task.command);
  if (!pi) {
    std::fprintf(stderr, "cannot start %s (error %lu)\n", task.command.c_str(), GetLastError());
    return false;
  }
  std::unique_ptr<Sampler> sampler;
  if (sampled) sampler = std::make_unique<Sampler>(pi.process.get());
  const bench::TopWindow wanted = task.kind == Kind::Box        ? bench::TopWindow::Box
                                  : task.kind == Kind::OwnedBox ? bench::TopWindow::OwnedBox
                                                                : bench::TopWindow::Any;
  HWND found = nullptr;
  const std::vector<POINT>& points = task.points;
  const std::vector<COLORREF>& colours = task.colours;
  bool seen = false;
  const rt::UniqueScreenDc screen(GetDC(nullptr));
  while (!seen && bench::NowMs() - start < kTimeoutMs &&
         WaitForSingleObject(pi.process.get(), 0) == WAIT_TIMEOUT) {
    if (!found) {
      found = bench::FindTopWindow(pi.id, wanted);
      // Every search asks the wineserver that the program under test waits on too: searched back
      // to back, they slowed a 300 MiB install by about 5%. A millisecond between them is below
      // what the figures resolve.
      if (!found) {
        Sleep(1);
        continue;
      }
      RECT c{};
      GetClientRect(found, &c);
      if (c.right != task.client.cx || c.bottom != task.client.cy) {
        task.client = {c.right, c.bottom};
        task.points = SamplePoints(c.right, c.bottom);
        if (task.kind == Kind::Picture) {
          task.colours = PictureColours(task.points, c.right, c.bottom);
        } else {
          task.colours = std::vector<COLORREF>(task.points.size(), kPlainColour);
        }
      }
    }
    if (task.kind == Kind::Box || task.kind == Kind::OwnedBox) {
      seen = true;
      break;
    }
    POINT origin{0, 0};
    ClientToScreen(found, &origin);
    seen = true;
    for (size_t i = 0; i < points.size(); ++i) {
      const COLORREF c = GetPixel(screen.get(), origin.x + points[i].x, origin.y + points[i].y);
      seen = seen && Near(c, colours[i]);
    }
  }
  const double ms = bench::NowMs() - start;
  if (seen && sampler) {
    task.highest = std::max(task.highest, sampler->Stop());
  } else if (seen) {
    task.ms.push_back(ms);
    task.peak = std::max(task.peak, bench::PeakPrivate(pi.process.get()));
  }
  std::string boxText;
  if (found) {
    if (task.kind == Kind::Picture || task.kind == Kind::Plain) {
      PostMessageA(found, WM_CLOSE, 0, 0);
    } else {
      boxText = driver::ReadMessageBox(found).text;
      PostMessageA(found, WM_COMMAND, IDOK, 0);
    }
  }
  if (WaitForSingleObject(pi.process.get(), kTimeoutMs) != WAIT_OBJECT_0) {
    TerminateProcess(pi.process.get(), 1);
  }
  if (seen && task.kind == Kind::Box && boxText != res::kClosingMessage) {
    std::fprintf(stderr, "%s: the box is not the closing message\n", task.name.c_str());
    return false;
  }
  if (seen && task.installs && !bench::HoldsTreeOf(kInstallFolder, payloadFolder)) {
    std::fprintf(stderr, "%s: C:\\Velmora does not hold the payload\n", task.name.c_str());
    return false;
  }
  return seen;
}

}  // namespace

int main(int argc, char** argv) {
  int sampledRounds = kSampledRounds;
  int first = 1;
  for (; first < argc && std::strncmp(argv[first], kSampledOption, sizeof kSampledOption - 1) == 0;
       ++first) {
    sampledRounds = std::max(0, std::atoi(argv[first] + sizeof kSampledOption - 1));
  }
  if (argc < first + 3) {
    std::fprintf(stderr,
                 "usage: peer_bench [--sampled=N] ROUNDS PAYLOAD_FOLDER KIND:NAME:PATH...\n");
    return 2;
  }
  const int rounds = std::max(1, std::atoi(argv[first]));
  const std::string payloadFolder = support::WindowsPath(argv[first + 1]) + "\\";
  std::vector<Task> tasks;
  for (int i = first + 2; i < argc; ++i) {
    const std::string arg = argv[i];
    const size_t a = arg.find(':'), b = arg.find(':', a + 1);
    if (a == std::string::npos || b == std::string::npos) return 2;
    const std::string kind = arg.substr(0, a);
    Task t;
    t.kind = kind == "picture"                    ? Kind::Picture
             : kind == "plain"                    ? Kind::Plain
             : kind == "box" || kind == "install" ? Kind::Box
                                                  : Kind::OwnedBox;
    t.installs = kind == "install" || kind == "owned-install";
    t.name = arg.substr(a + 1, b - a - 1);
    // PATH [ARGUMENTS]: the program's path is quoted, what follows it is passed on.
    const std::string rest = arg.substr(b + 1);
    const size_t space = rest.find(' ');
    t.command = "\"" + support::WindowsPath(rest.substr(0, space)) + "\"" +
                (space == std::string::npos ? "" : rest.substr(space));
    tasks.push_back(t);
  }
  // The first round warms Wine's caches and is dropped.
  for (int r = 0; r < 1 + rounds + sampledRounds; ++r) {
    for (Task& t : tasks) {
      if (!Once(t, r > rounds, payloadFolder)) {
        std::fprintf(stderr, "%s: round %d failed; no figures\n", t.name.c_str(), r);
        return 1;
      }
      if (r == 0) t.ms.clear();
    }
  }
  for (const Task& t : tasks) {
    std::printf("%s ms", t.name.c_str());
    for (double ms : t.ms) std::printf(" %.2f", ms);
    std::printf("\n%s peak_kib %lu\n", t.name.c_str(), static_cast<unsigned long>(t.peak / 1024));
    std::printf("%s highest_kib %lu\n", t.name.c_str(),
                static_cast<unsigned long>(t.highest / 1024));
  }
  return 0;
}
