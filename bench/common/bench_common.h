// What every benchmark program needs: a clock and the median of rounds. (Windows paths of the
// Unix paths on their command lines, and the files they touch, come from tests/support.)
#pragma once

#include <vector>

namespace bench {

// Milliseconds from a fixed point, from the performance counter.
double NowMs();

double Median(std::vector<double> samples);

}  // namespace bench
