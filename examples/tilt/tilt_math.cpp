#include "examples/tilt/tilt_math.h"

namespace {

// atan(2^-i) in 1/65536 degree, for the CORDIC steps.
constexpr int32_t kAtanSteps[] = {2949120, 1740967, 919879, 466945, 234379, 117304,
                                  58666,   29335,   14668,  7334,   3667,   1833,
                                  917,     458,     229,    115};
constexpr int32_t kOneDegree = 65536;
constexpr int32_t kInputShift = 14;  // |inputs| <= 2^15: room for the CORDIC gain

}  // namespace

namespace tilt {

uint32_t SquareRoot(uint32_t value) {
  uint32_t root = 0;
  uint32_t bit = 1UL << 30;
  while (bit > value) {
    bit >>= 2;
  }
  while (bit != 0U) {
    if (value >= root + bit) {
      value -= root + bit;
      root = (root >> 1) + bit;
    } else {
      root >>= 1;
    }
    bit >>= 2;
  }
  return root;
}

// CORDIC in vectoring mode: rotates (adjacent, opposite) onto the axis by
// the step angles, adding up the rotation.
int32_t AngleDegrees(int32_t opposite, int32_t adjacent) {
  int32_t x = adjacent * (1 << kInputShift);
  int32_t y = opposite * (1 << kInputShift);
  int32_t angle = 0;
  for (unsigned i = 0; i < sizeof kAtanSteps / sizeof kAtanSteps[0]; ++i) {
    const int32_t dx = y >> i;
    const int32_t dy = x >> i;
    if (y > 0) {
      x += dx;
      y -= dy;
      angle += kAtanSteps[i];
    } else if (y < 0) {
      x -= dx;
      y += dy;
      angle -= kAtanSteps[i];
    }
  }
  const int32_t half = angle < 0 ? -kOneDegree / 2 : kOneDegree / 2;
  return (angle + half) / kOneDegree;
}

int32_t AxisTiltDegrees(int32_t along, int32_t other1, int32_t other2) {
  const auto sum = static_cast<uint32_t>(other1 * other1) + static_cast<uint32_t>(other2 * other2);
  return AngleDegrees(along, static_cast<int32_t>(SquareRoot(sum)));
}

int32_t Milli(int32_t counts, int32_t counts_per_g) {
  const int32_t scaled = counts * 1000;
  const int32_t half = scaled < 0 ? -counts_per_g / 2 : counts_per_g / 2;
  return (scaled + half) / counts_per_g;
}

}  // namespace tilt
