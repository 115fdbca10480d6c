// What every benchmark program needs: a clock, the median of rounds, Windows paths of the
// build folder's files (given as Unix paths on the command line).
#pragma once

#include <string>
#include <vector>

namespace bench {

// Milliseconds from a fixed point, from the performance counter.
double NowMs();

double Median(std::vector<double> samples);

// A Unix path as Wine's Z: drive shows it; a path that already has a drive letter stays.
std::string WindowsPath(std::string path);

}  // namespace bench
