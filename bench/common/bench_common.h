// What every benchmark program needs: a clock, the median of rounds and a process's peak memory.
// (Windows paths of the Unix paths on their command lines, and the files they touch, come from
// tests/support.)
#pragma once

#include <cstddef>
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

}  // namespace bench
