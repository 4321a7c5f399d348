// PIT: the 10 ms tick at a 24 MHz bus, CVAL from virtual time, TIF and IRQ 22,
// MDIS, LDVAL changes, re-timing on a clock change, chained timers and the
// lifetime timer.
#include "sim/chip/pit.h"

#include <gtest/gtest.h>

#include "fake_context.h"

namespace quillop::sim {
namespace {

using testing::FakeContext;

constexpr std::uint32_t kMcr = 0x000, kLdval0 = 0x100, kCval0 = 0x104, kTctrl0 = 0x108,
                        kTflg0 = 0x10C, kLdval1 = 0x110, kCval1 = 0x114, kTctrl1 = 0x118,
                        kTflg1 = 0x11C, kLtmr64h = 0x0E0, kLtmr64l = 0x0E4;
constexpr std::uint32_t kTick = 239'999;       // the stopwatch's load value
constexpr Cycles kPeriod = 480'000;            // 240,000 bus cycles at 48 / 24 MHz

class PitTest : public ::testing::Test {
 protected:
  PitTest() : pit((context.set_running_clocks(), context), [] { return true; }) {}

  // Init_PIT_IRQ's register steps.
  void start_stopwatch_timer() {
    pit.write(kTctrl0, 4, pit.read(kTctrl0, 4) & ~1U);
    pit.write(kMcr, 4, 1);
    pit.write(kLdval0, 4, kTick);
    pit.write(kTctrl0, 4, 3);
  }
  bool irq() const { return context.irq_levels[PitModel::kIrq]; }

  FakeContext context;
  PitModel pit;
};

TEST_F(PitTest, ResetValues) {
  EXPECT_EQ(pit.read(kMcr, 4), 0x02U);  // MDIS
  for (std::uint32_t offset : {kLdval0, kCval0, kTctrl0, kTflg0}) {
    EXPECT_EQ(pit.read(offset, 4), 0U) << offset;
  }
  EXPECT_FALSE(irq());
}

TEST_F(PitTest, TickIsExactly480000CoreCyclesAt24MHzBus) {
  start_stopwatch_timer();
  context.run_for(kPeriod - 1);
  EXPECT_EQ(pit.read(kTflg0, 4), 0U);
  EXPECT_FALSE(irq());
  context.run_for(1);
  EXPECT_EQ(pit.read(kTflg0, 4), 1U);
  EXPECT_TRUE(irq());
}

TEST_F(PitTest, TifIsWriteOneToClearAndSetsAgainEachPeriod) {
  start_stopwatch_timer();
  context.run_for(kPeriod);
  pit.write(kTflg0, 4, 0);  // a zero clears nothing
  EXPECT_TRUE(irq());
  pit.write(kTflg0, 4, 1);
  EXPECT_EQ(pit.read(kTflg0, 4), 0U);
  EXPECT_FALSE(irq());
  context.run_for(kPeriod - 1);
  EXPECT_FALSE(irq());
  context.run_for(1);
  EXPECT_TRUE(irq());
}

TEST_F(PitTest, CvalCountsDownOneStepPerBusCycle) {
  start_stopwatch_timer();
  const struct {
    Cycles at;  // core cycles after TEN
    std::uint32_t cval;
  } cases[] = {{0, kTick},          {1, kTick},     {2, kTick - 1},  {3, kTick - 1},
               {240'000, 119'999},  {479'998, 0},   {479'999, 0},    {480'000, kTick},
               {480'002, kTick - 1}, {960'000 + 10, kTick - 5}};
  const Cycles start = context.scheduler().now();
  for (const auto& c : cases) {
    context.run_until(start + c.at);
    EXPECT_EQ(pit.read(kCval0, 4), c.cval) << "at +" << c.at;
  }
}

TEST_F(PitTest, WithoutTieTheFlagSetsButNoInterrupt) {
  pit.write(kMcr, 4, 0);
  pit.write(kLdval0, 4, 99);
  pit.write(kTctrl0, 4, 1);  // TEN only
  context.run_for(200);
  EXPECT_EQ(pit.read(kTflg0, 4), 1U);
  EXPECT_FALSE(irq());
  pit.write(kTctrl0, 4, 3);
  EXPECT_TRUE(irq());
}

TEST_F(PitTest, ModuleDisableStopsCounting) {
  pit.write(kLdval0, 4, 99);
  pit.write(kTctrl0, 4, 3);  // MDIS still set from reset
  context.run_for(10'000);
  EXPECT_EQ(pit.read(kTflg0, 4), 0U);
  pit.write(kMcr, 4, 0);  // the channel loads LDVAL as it starts
  context.run_for(199);
  EXPECT_EQ(pit.read(kTflg0, 4), 0U);
  context.run_for(1);
  EXPECT_EQ(pit.read(kTflg0, 4), 1U);
}

TEST_F(PitTest, NewLoadValueTakesEffectAtTheNextReload) {
  start_stopwatch_timer();
  context.run_for(1000);
  pit.write(kLdval0, 4, 99);
  context.run_for(kPeriod - 1000);
  EXPECT_EQ(pit.read(kTflg0, 4), 1U);  // the running period was not cut short
  pit.write(kTflg0, 4, 1);
  context.run_for(200);
  EXPECT_EQ(pit.read(kTflg0, 4), 1U);
}

TEST_F(PitTest, ReenablingRestartsFromLdval) {
  start_stopwatch_timer();
  context.run_for(100'000);
  pit.write(kTctrl0, 4, 2);
  pit.write(kTctrl0, 4, 3);
  EXPECT_EQ(pit.read(kCval0, 4), kTick);
  context.run_for(kPeriod - 1);
  EXPECT_EQ(pit.read(kTflg0, 4), 0U);
}

TEST_F(PitTest, ClockChangeRetimesFromTheCountReached) {
  start_stopwatch_timer();
  context.run_for(kPeriod / 2);  // 120,000 bus cycles left
  context.clocks_.bus_hz = 12e6;  // OUTDIV4 = 3: 4 core cycles per bus cycle
  pit.on_clocks_changed();
  EXPECT_EQ(pit.read(kCval0, 4), 119'999U);
  context.run_for(4 * 120'000 - 1);
  EXPECT_EQ(pit.read(kTflg0, 4), 0U);
  context.run_for(1);
  EXPECT_EQ(pit.read(kTflg0, 4), 1U);
}

TEST_F(PitTest, ChannelsAreIndependentAndShareTheIrq) {
  pit.write(kMcr, 4, 0);
  pit.write(kLdval1, 4, 9);
  pit.write(kTctrl1, 4, 3);
  context.run_for(20);
  EXPECT_EQ(pit.read(kTflg0, 4), 0U);
  EXPECT_EQ(pit.read(0x11C, 4), 1U);
  EXPECT_TRUE(irq());
}

// Chained timers: with TCTRL1[CHN], timer 1 counts down by one each time
// timer 0 expires, and at the expiry that finds it at 0 it reloads and sets
// TIF1: LDVAL1 + 1 of timer 0's periods.
TEST_F(PitTest, ChainedChannelOneCountsChannelZeroExpiries) {
  constexpr Cycles kPeriod0 = 20;  // LDVAL0 = 9: 10 bus cycles
  pit.write(kMcr, 4, 0);
  pit.write(kLdval1, 4, 2);
  pit.write(kTctrl1, 4, 0x7);  // CHN, TIE, TEN
  pit.write(kLdval0, 4, 9);
  pit.write(kTctrl0, 4, 1);
  const Cycles start = context.scheduler().now();
  const struct {
    Cycles at;
    std::uint32_t cval1;
    std::uint32_t tif1;
  } cases[] = {{0, 2, 0},  {kPeriod0 - 1, 2, 0}, {kPeriod0, 1, 0}, {2 * kPeriod0, 0, 0},
               {3 * kPeriod0 - 1, 0, 0}, {3 * kPeriod0, 2, 1}};
  for (const auto& c : cases) {
    context.run_until(start + c.at);
    EXPECT_EQ(pit.read(kCval1, 4), c.cval1) << "at +" << c.at;
    EXPECT_EQ(pit.read(kTflg1, 4), c.tif1) << "at +" << c.at;
  }
  EXPECT_TRUE(irq());
  pit.write(kTflg1, 4, 1);
  context.run_until(start + 6 * kPeriod0 - 1);
  EXPECT_EQ(pit.read(kTflg1, 4), 0U);
  context.run_until(start + 6 * kPeriod0);
  EXPECT_EQ(pit.read(kTflg1, 4), 1U);
}

// A chained timer counts only timer 0's expiries: with timer 0 off it
// stands still, however long.
TEST_F(PitTest, ChainedChannelStandsStillWhileChannelZeroIsOff) {
  pit.write(kMcr, 4, 0);
  pit.write(kLdval1, 4, 5);
  pit.write(kTctrl1, 4, 0x5);  // CHN, TEN
  context.run_for(1'000'000);
  EXPECT_EQ(pit.read(kCval1, 4), 5U);
  EXPECT_EQ(pit.read(kTflg1, 4), 0U);
}

// The lifetime timer: timer 1 chained to timer 0, both from 0xFFFFFFFF.
// Reading LTMR64H returns CVAL1 and latches CVAL0 for LTMR64L, so the two
// reads make one 64-bit value even as timer 0 runs on.
TEST_F(PitTest, LifetimeTimerReadsTimerOneAndTheLatchedTimerZero) {
  pit.write(kMcr, 4, 0);
  pit.write(kLdval1, 4, 0xFFFFFFFF);
  pit.write(kTctrl1, 4, 0x5);
  pit.write(kLdval0, 4, 0xFFFFFFFF);
  pit.write(kTctrl0, 4, 1);
  context.run_for(2000);  // 1000 bus cycles
  EXPECT_EQ(pit.read(kLtmr64h, 4), 0xFFFFFFFFU);
  context.run_for(200);
  EXPECT_EQ(pit.read(kLtmr64l, 4), 0xFFFFFFFFU - 1000U);  // as latched
  EXPECT_EQ(pit.read(kCval0, 4), 0xFFFFFFFFU - 1100U);
  EXPECT_TRUE(context.warnings.empty());
}

// The test event: an expiry now, as if the counter had just passed 0.
TEST_F(PitTest, TestEventExpireNowSetsTifAndStartsAWholePeriod) {
  pit.expire_now(0);  // a stopped channel: nothing happens
  EXPECT_EQ(pit.read(kTflg0, 4), 0U);
  start_stopwatch_timer();
  context.run_for(1000);
  pit.expire_now(0);
  EXPECT_EQ(pit.read(kTflg0, 4), 1U);
  EXPECT_TRUE(irq());
  EXPECT_EQ(pit.read(kCval0, 4), kTick);
  pit.write(kTflg0, 4, 1);
  context.run_for(kPeriod - 1);
  EXPECT_FALSE(irq());
  context.run_for(1);
  EXPECT_TRUE(irq());
}

}  // namespace
}  // namespace quillop::sim
