// Integer arithmetic for the tilt of an axis from the horizontal: no
// floating point and no library, as a Cortex-M0+ without an FPU prefers.
#pragma once

#include <stdint.h>

namespace tilt {

// The square root, rounded down.
uint32_t SquareRoot(uint32_t value);
// atan2(opposite, adjacent) in whole degrees (rounded), for adjacent >= 0:
// -90 .. +90.
int32_t AngleDegrees(int32_t opposite, int32_t adjacent);
// The angle of one axis above the horizontal from the acceleration along
// it and the other two: atan2(along, sqrt(other1^2 + other2^2)).
int32_t AxisTiltDegrees(int32_t along, int32_t other1, int32_t other2);
// counts / counts_per_g in thousandths of g, rounded half away from zero.
int32_t Milli(int32_t counts, int32_t counts_per_g);

}  // namespace tilt
