#include "sim/frontends/wall_pacer.h"

#include <gtest/gtest.h>

namespace quillop::sim {
namespace {

using Clock = WallPacer::Clock;
using std::chrono::milliseconds;

TEST(WallPacer, VirtualTimeRunsAsFarAsTheWallClockHas) {
  WallPacer pacer(0.25);
  const Clock::time_point t0{};
  pacer.anchor(2.0, t0);
  EXPECT_DOUBLE_EQ(pacer.due(2.0, t0), 2.0);
  EXPECT_DOUBLE_EQ(pacer.due(2.0, t0 + milliseconds(100)), 2.1);
  EXPECT_DOUBLE_EQ(pacer.due(2.0, t0 + milliseconds(200)), 2.2);  // behind, within the lag
  EXPECT_EQ(pacer.wall_at(2.5), t0 + milliseconds(500));
  EXPECT_DOUBLE_EQ(pacer.forgiven_seconds(), 0.0);
}

TEST(WallPacer, ABoardThatFellBehindIsForgivenRatherThanRacing) {
  WallPacer pacer(0.25);
  const Clock::time_point t0{};
  pacer.anchor(0.0, t0);
  // Halted for ten seconds (a debugger, a stopped process): at most the lag.
  EXPECT_DOUBLE_EQ(pacer.due(0.0, t0 + milliseconds(10000)), 0.25);
  EXPECT_DOUBLE_EQ(pacer.forgiven_seconds(), 9.75);
  // From then on it runs at the wall clock's pace again.
  EXPECT_DOUBLE_EQ(pacer.due(0.7, t0 + milliseconds(10500)), 0.75);
  EXPECT_EQ(pacer.wall_at(1.25), t0 + milliseconds(11000));
}

}  // namespace
}  // namespace quillop::sim
