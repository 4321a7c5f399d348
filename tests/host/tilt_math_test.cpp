// The tilt example's integer arithmetic against the host's floating point:
// the CORDIC angle is atan2 rounded to whole degrees over the whole range
// the accelerometer's 14-bit counts reach, the square root is floor(sqrt),
// and thousandths of g round half away from zero.
#include "examples/tilt/tilt_math.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

constexpr double kPi = 3.14159265358979323846;

double Degrees(double opposite, double adjacent) { return std::atan2(opposite, adjacent) * 180.0 / kPi; }

// Every tenth of a degree from -90 to +90 at 1 g (4096 counts) and at the
// 2 g range's end, but for angles within 0.01 degree of a rounding boundary.
TEST(TiltMathTest, AngleIsAtan2RoundedToWholeDegrees) {
  for (const double g : {4096.0, 8191.0, 1000.0}) {
    for (int tenth = -900; tenth <= 900; ++tenth) {
      const double radians = tenth / 10.0 * kPi / 180.0;
      const auto opposite = static_cast<std::int32_t>(std::lround(g * std::sin(radians)));
      const auto adjacent = static_cast<std::int32_t>(std::lround(g * std::cos(radians)));
      const double exact = Degrees(opposite, adjacent);
      if (std::fabs(std::fabs(exact - std::trunc(exact)) - 0.5) < 0.01) {
        continue;
      }
      EXPECT_EQ(tilt::AngleDegrees(opposite, adjacent), std::lround(exact))
          << opposite << " over " << adjacent << " (" << exact << " degrees)";
    }
  }
  EXPECT_EQ(tilt::AngleDegrees(0, 0), 0);
}

TEST(TiltMathTest, SquareRootRoundsDown) {
  for (std::uint32_t root : {0U, 1U, 2U, 3U, 4095U, 4096U, 8191U, 11585U, 65535U}) {
    const std::uint32_t square = root * root;
    EXPECT_EQ(tilt::SquareRoot(square), root);
    if (root != 0U) {
      EXPECT_EQ(tilt::SquareRoot(square - 1U), root - 1U);
    }
    EXPECT_EQ(tilt::SquareRoot(square + 2U * root), root) << "just below (root + 1)^2";
  }
  EXPECT_EQ(tilt::SquareRoot(0xFFFFFFFFU), 65535U);
}

// The tilt of an axis: atan2(along, sqrt(other1^2 + other2^2)) with the
// largest squares the 14-bit counts give.
TEST(TiltMathTest, AxisTiltUsesTheOtherTwoAxes) {
  EXPECT_EQ(tilt::AxisTiltDegrees(2048, 0, 3547), 30);
  EXPECT_EQ(tilt::AxisTiltDegrees(-2048, 2048, 2896), -30);
  EXPECT_EQ(tilt::AxisTiltDegrees(8191, -8192, -8192), std::lround(Degrees(8191, 8192 * std::sqrt(2.0))));
  EXPECT_EQ(tilt::AxisTiltDegrees(-8192, 0, 0), -90);
}

TEST(TiltMathTest, MilliRoundsHalfAwayFromZero) {
  const struct {
    std::int32_t counts, milli;
  } cases[] = {{4096, 1000}, {2048, 500}, {3547, 866}, {1, 0}, {2, 0}, {3, 1},
               {-3, -1},     {-2, 0},     {8191, 2000}, {-8192, -2000}};
  for (const auto& c : cases) {
    EXPECT_EQ(tilt::Milli(c.counts, 4096), c.milli) << c.counts;
  }
}

}  // namespace
