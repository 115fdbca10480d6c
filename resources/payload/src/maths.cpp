/*
 * Integer helpers that keep no state between calls; colour mixing is built on the interpolation
 * and the clamp, while the divisor function stands alone.
 */
#include "resources/payload/src/maths.h"

int vm_gcd(int a, int b) {
  a = a < 0 ? -a : a;
  b = b < 0 ? -b : b;
  while (b != 0) {
    int r = a % b;
    a = b;
    b = r;
  }
  return a;
}

int vm_clamp(int value, int low, int high) {
  return value < low ? low : value > high ? high : value;
}

int vm_lerp(int a, int b, int num, int den) {
  return a + static_cast<int>(static_cast<long long>(b - a) * num / den);
}

unsigned vm_mix_colour(unsigned c1, unsigned c2, int num, int den) {
  unsigned out = 0;
  for (int shift = 0; shift < 24; shift += 8) {
    int x = static_cast<int>((c1 >> shift) & 0xFF);
    int y = static_cast<int>((c2 >> shift) & 0xFF);
    // The clamp stops a fraction outside 0 to 1 from spilling into the neighbouring channel.
    out |= static_cast<unsigned>(vm_clamp(vm_lerp(x, y, num, den), 0, 255)) << shift;
  }
  return out;
}
