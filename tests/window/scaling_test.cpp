// A design's sizes at another DPI and the decode scale for them: pure, no windows.
#include <gtest/gtest.h>

#include "runtime/core/scaling.h"

namespace {

// MulDiv(value, dpi, 96): rounded to the nearest, halves away from zero.
TEST(Scaling, AsMulDivRoundsIt) {
  const struct {
    int value, dpi, scaled;
  } cases[] = {
      {804, 96, 804},   {618, 96, 618},   // the design's own DPI: unchanged
      {804, 120, 1005}, {618, 120, 773},  // 772.5: the half rounds up
      {804, 144, 1206}, {618, 144, 927},  {536, 144, 804}, {56, 144, 84},
      {804, 192, 1608}, {618, 192, 1236}, {704, 120, 880}, {40, 120, 50},
      {-12, 144, -18},  {-11, 144, -17},               // -16.5: away from zero, as MulDiv
      {-11, 120, -14},  {0, 192, 0},      {7, 72, 5},  // 5.25 down
  };
  for (const auto& c : cases) {
    EXPECT_EQ(rt::ScaleForDpi(c.value, c.dpi), c.scaled) << c.value << " at " << c.dpi;
  }
}

// The installer's picture (2480 x 1854) for its window's outer size at each DPI: the smallest
// eighth that covers it, and one more, or the next that the decoder has.
TEST(Scaling, DecodeScaleForTheScaledWindow) {
  const struct {
    int dpi, eighths;
  } cases[] = {
      {96, 4},   // 804 x 618: 3/8 (930 x 696) covers
      {120, 5},  // 1005 x 773: 4/8 (1240 x 927)
      {144, 5},  // 1206 x 927: 4/8 just covers the height
      {192, 8},  // 1608 x 1236: 6/8 (1860 x 1391), and no 7/8
  };
  for (const auto& c : cases) {
    EXPECT_EQ(
        rt::DecodeEighths(2480, 1854, rt::ScaleForDpi(804, c.dpi), rt::ScaleForDpi(618, c.dpi)),
        c.eighths)
        << c.dpi;
  }
}

}  // namespace
