// What every benchmark program needs: a clock, the median of rounds, a process's peak memory and
// its windows.
// (Windows paths of the Unix paths on their command lines, and the files they touch, come from
// tests/support.)
#pragma once

#include <windows.h>

#include <cstddef>
#include <string>
#include <vector>

namespace bench {

// Milliseconds from a fixed point, from the performance counter.
double NowMs();

double Median(std::vector<double> samples);

// The peak private bytes (commit) of a process, still running or ended; 0 when unreadable.
// Windows keeps the true peak. Wine 8 answers with the private memory resident at the moment of
// reading: pages committed and never touched are not counted, nor a block freed before the
// reading (a scratch program committed 20 MiB, touched it and freed it: 2.3, 22.8, 2.3 MiB).
std::size_t PeakPrivate(void* process);

// What a search for a program's window looks for: any visible top-level window, a message box
// (a dialog of class #32770), or a box with an owner window (a program whose own window is a
// dialog too).
enum class TopWindow { Any, Box, OwnedBox };

// A visible top-level window of the process with that id; nullptr while it has none.
HWND FindTopWindow(DWORD process, TopWindow kind);

// `folder` holds exactly what `expected` holds, the same folders and files byte for byte (both
// GBK Windows paths ending with a backslash): what an install of the payload leaves.
bool HoldsTreeOf(const std::string& folder, const std::string& expected);

}  // namespace bench
