// Start-up benchmark, run under Wine: the installer beside a plain window program of the same
// size, started alternately, each timed from CreateProcess to the first complete paint of its
// window (its client area showing what it should, read from the screen). Also: the time to decode
// the background picture, to stretch it, a repaint of the installer window beside a BitBlt of its
// client area, and the peak private memory of both programs.
//
//   startup_bench INSTALLER.exe PLAIN.exe [ROUNDS]      (Unix or Windows paths)
#include <windows.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "bench/common/bench_common.h"
#include "resources/picture.h"
#include "runtime/core/core_library.h"
#include "runtime/core/picture.h"
#include "runtime/core/startup.h"
#include "runtime/win32/handles.h"
#include "tests/support/paths.h"
#include "tests/support/picture.h"
#include "tests/support/process.h"

namespace {

constexpr COLORREF kPlainColour = RGB(40, 120, 200);
constexpr DWORD kTimeoutMs = 20000;

// The sample points a complete paint must show, and what each must be.
struct Expectation {
  std::vector<POINT> points;
  std::vector<uint32_t> colours;
};

bool Near(uint32_t a, uint32_t b) {
  for (int shift = 0; shift < 24; shift += 8) {
    if (std::abs(int((a >> shift) & 0xFF) - int((b >> shift) & 0xFF)) > 8) return false;
  }
  return true;
}

std::vector<POINT> SamplePoints(int width, int height) {
  std::vector<POINT> points;
  for (int i = 1; i <= 4; ++i) {
    for (int j = 1; j <= 4; ++j) points.push_back({width * i / 5, height * j / 5});
  }
  points.push_back({2, 2});
  points.push_back({width - 3, height - 3});
  return points;
}

// The picture stretched onto `width` x `height`, as the installer paints it within the tolerance at
// the sample points, which lie on flat parts of the picture.
Expectation PictureExpectation(int width, int height) {
  Expectation e;
  const std::vector<uint32_t> pixels = support::StretchedPixels(
      {res::BackgroundPicture().bytes, res::BackgroundPicture().size}, width, height);
  if (pixels.empty()) return e;
  const int buttonLeft = 700, buttonTop = 532;  // leave the button out
  for (POINT pt : SamplePoints(width, height)) {
    if (pt.x >= buttonLeft && pt.y >= buttonTop) continue;
    e.points.push_back(pt);
    e.colours.push_back(pixels[size_t(pt.y) * width + pt.x] & 0xFFFFFF);
  }
  return e;
}

Expectation PlainExpectation(int width, int height) {
  Expectation e;
  e.points = SamplePoints(width, height);
  const uint32_t bgr =
      (GetRValue(kPlainColour) << 16) | (GetGValue(kPlainColour) << 8) | GetBValue(kPlainColour);
  e.colours.assign(e.points.size(), bgr);
  return e;
}

struct Run {
  double msToPaint = 0;
  std::size_t peakPrivate = 0;
  double repaintMs = 0;
  bool ok = false;
};

// Starts `exe`, waits for its window's first complete paint, measures repaints, closes it.
Run Once(const std::string& exe, const std::function<Expectation(int, int)>& expect, int repaints) {
  Run run;
  const double start = bench::NowMs();
  const support::StartedProcess started = support::StartProcess("\"" + exe + "\"");
  if (!started) {
    std::fprintf(stderr, "cannot start %s: %lu\n", exe.c_str(), GetLastError());
    return run;
  }
  const HANDLE process = started.process.get();
  HWND window = nullptr;
  Expectation e;
  rt::UniqueScreenDc screen(GetDC(nullptr));
  while (bench::NowMs() - start < kTimeoutMs) {
    if (!window) {
      window = bench::FindTopWindow(started.id, bench::TopWindow::Any);
      if (!window) continue;
      RECT c{};
      GetClientRect(window, &c);
      e = expect(c.right, c.bottom);
    }
    POINT origin{0, 0};
    ClientToScreen(window, &origin);
    bool all = !e.points.empty();
    for (size_t i = 0; all && i < e.points.size(); ++i) {
      const COLORREF c = GetPixel(screen.get(), origin.x + e.points[i].x, origin.y + e.points[i].y);
      const uint32_t bgr = (GetRValue(c) << 16) | (GetGValue(c) << 8) | GetBValue(c);
      all = Near(bgr, e.colours[i]);
    }
    if (all) {
      run.msToPaint = bench::NowMs() - start;
      run.ok = true;
      break;
    }
  }
  screen.reset();
  if (run.ok && repaints > 0) {
    std::vector<double> times;
    for (int i = 0; i < repaints; ++i) {
      const double t = bench::NowMs();
      RedrawWindow(window, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
      times.push_back(bench::NowMs() - t);
    }
    run.repaintMs = bench::Median(times);
  }
  run.peakPrivate = bench::PeakPrivate(process);
  if (window) PostMessageW(window, WM_CLOSE, 0, 0);
  if (WaitForSingleObject(process, kTimeoutMs) != WAIT_OBJECT_0) TerminateProcess(process, 1);
  return run;
}

template <typename F>
double MedianMs(int n, F&& f) {
  std::vector<double> times;
  for (int i = 0; i < n; ++i) {
    const double t = bench::NowMs();
    f();
    times.push_back(bench::NowMs() - t);
  }
  return bench::Median(times);
}

// Decoding, stretching and a BitBlt of a client-sized bitmap, in this process.
void InProcess(int width, int height) {
  const double whole = MedianMs(5, [] {
    rt::Picture p =
        rt::Picture::Decode(res::BackgroundPicture().bytes, res::BackgroundPicture().size);
  });
  const double decode = MedianMs(5, [&] {
    rt::Picture p = rt::Picture::Decode(res::BackgroundPicture().bytes,
                                        res::BackgroundPicture().size, width, height);
  });
  const rt::Picture picture = rt::Picture::Decode(res::BackgroundPicture().bytes,
                                                  res::BackgroundPicture().size, width, height);
  // Exactly the window's copy and repaint.
  const rt::UniqueScreenDc screen(GetDC(nullptr));
  rt::StretchedCopy copy(res::BackgroundPicture().bytes, res::BackgroundPicture().size);
  const double stretch = MedianMs(5, [&] {
    copy.Make(screen.get(), picture, width, height);
    GdiFlush();
  });
  const RECT area{0, 0, width, height};
  const double blit = MedianMs(20, [&] {
    copy.Paint(screen.get(), width, height, area);
    GdiFlush();
  });
  std::printf("picture decoded for %dx%d at %dx%d: %.1f ms; at full size: %.1f ms (medians of 5)\n",
              width, height, picture.width(), picture.height(), decode, whole);
  std::printf(
      "stretch onto %dx%d (the window's copy, mode of this screen): %.1f ms; its BitBlt: %.2f ms\n",
      width, height, stretch, blit);
}

// A window of the runtime in this process with just the picture: its first paint (decode, stretch,
// copy) and its repaints (copy from the stretched picture), each waited for.
void RuntimeWindowPaints() {
  rt::WindowDesign design;
  design.windowId = 1;
  design.componentId = 2;
  design.properties.title = "bench";
  design.properties.width = 804;
  design.properties.height = 618;
  design.properties.pictureResource = VELMORA_PICTURE_RESOURCE;
  const rt::Library* libraries[] = {&rt::CoreLibrary()};
  const rt::ProgramHeader program{&design, 1, libraries, 1, nullptr, 0};
  rt::InitialiseProgram(program);
  rt::LoadStartupWindow(design.windowId);
  HWND w = FindWindowW(nullptr, L"bench");
  const double first = MedianMs(1, [&] { UpdateWindow(w); });
  const double repaint = MedianMs(20, [&] {
    RedrawWindow(w, nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    GdiFlush();
  });
  std::printf(
      "runtime window in this process: first paint %.1f ms, repaint %.2f ms (median of 20)\n",
      first, repaint);
  PostMessageW(w, WM_CLOSE, 0, 0);
  rt::RunMessageLoop();
  rt::ExitProcessing();
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::fprintf(stderr, "usage: startup_bench INSTALLER.exe PLAIN.exe [ROUNDS]\n");
    return 2;
  }
  const std::string installer = support::WindowsPath(argv[1]),
                    plain = support::WindowsPath(argv[2]);
  const int rounds = argc > 3 ? std::atoi(argv[3]) : 15;
  std::vector<double> a, b, repaintA, repaintB, ratios;
  std::size_t peakA = 0, peakB = 0;
  int clientW = 0, clientH = 0;
  Expectation picture;  // worked out once, in the dropped first round, outside the timing
  for (int i = 0; i < rounds + 1; ++i) {  // the first round warms Wine's caches and is dropped
    const Run ri = Once(
        installer,
        [&](int w, int h) {
          if (w != clientW || h != clientH) picture = PictureExpectation(w, h);
          clientW = w;
          clientH = h;
          return picture;
        },
        20);
    const Run rp = Once(plain, PlainExpectation, 20);
    if (!ri.ok || !rp.ok) {
      std::fprintf(stderr, "round %d: no complete paint seen (installer %d, plain %d)\n", i, ri.ok,
                   rp.ok);
      return 1;
    }
    if (i == 0) continue;
    a.push_back(ri.msToPaint);
    b.push_back(rp.msToPaint);
    ratios.push_back(ri.msToPaint / rp.msToPaint);
    repaintA.push_back(ri.repaintMs);
    repaintB.push_back(rp.repaintMs);
    peakA = std::max(peakA, ri.peakPrivate);
    peakB = std::max(peakB, rp.peakPrivate);
  }
  std::printf(
      "start to first complete paint, median of %d: installer %.1f ms, plain window %.1f ms\n",
      rounds, bench::Median(a), bench::Median(b));
  std::printf("median ratio installer / plain: %.2f\n", bench::Median(ratios));
  std::printf(
      "repaint of the whole client area (RedrawWindow from outside), median: installer %.2f ms, "
      "plain window %.2f ms\n",
      bench::Median(repaintA), bench::Median(repaintB));
  std::printf("peak private memory: installer %.1f MiB, plain window %.1f MiB\n",
              double(peakA) / 1048576, double(peakB) / 1048576);
  InProcess(clientW, clientH);
  RuntimeWindowPaints();
  return 0;
}
