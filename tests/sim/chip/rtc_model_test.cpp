// The RTC against the reference manual's rules: the time is invalid after
// power-on, TSR counts every 32768 prescaler counts of ERCLK32K, the seconds
// interrupt, the alarm, overflow, the write rules while TCE is set, and the
// lock register.
#include "sim/chip/rtc.h"

#include <gtest/gtest.h>

#include "fake_context.h"

namespace quillop::sim {
namespace {

using testing::FakeContext;

constexpr std::uint32_t kTsr = 0x00, kTpr = 0x04, kTar = 0x08, kTcr = 0x0C, kCr = 0x10,
                        kSr = 0x14, kLr = 0x18, kIer = 0x1C;
constexpr std::uint32_t kTif = 0x1, kTof = 0x2, kTaf = 0x4, kTce = 0x10;
constexpr std::uint32_t kTaie = 0x04, kTsie = 0x10;
constexpr Cycles kSecond = 48'000'000;  // 32768 counts of 32.768 kHz at 48 MHz

class RtcTest : public ::testing::Test {
 protected:
  RtcTest() : rtc((set_clocks(), context), [] { return true; }) {}
  void set_clocks() {
    context.set_running_clocks();
    context.clocks_.erclk32k_hz = 32768;  // RTC_CLKIN
  }
  // The time set with the counter stopped, then started.
  void start_at(std::uint32_t seconds, std::uint32_t prescaler = 0) {
    rtc.write(kSr, 4, 0);
    rtc.write(kTpr, 4, prescaler);
    rtc.write(kTsr, 4, seconds);
    rtc.write(kSr, 4, kTce);
  }
  std::uint32_t sr() { return rtc.read(kSr, 4); }
  bool alarm_irq() const { return context.irq_levels[RtcModel::kAlarmIrq]; }
  unsigned seconds_pulses() const { return context.irq_rises[RtcModel::kSecondsIrq]; }

  FakeContext context;
  RtcModel rtc;
};

TEST_F(RtcTest, ResetValuesWithTheTimeInvalid) {
  const struct {
    std::uint32_t offset;
    std::uint32_t value;
  } cases[] = {{kTsr, 0}, {kTpr, 0}, {kTar, 0},    {kTcr, 0},
               {kCr, 0},  {kSr, kTif}, {kLr, 0xFF}, {kIer, 0x07}};
  for (const auto& c : cases) {
    EXPECT_EQ(rtc.read(c.offset, 4), c.value) << c.offset;
  }
  EXPECT_TRUE(alarm_irq());  // TIF with TIIE
}

TEST_F(RtcTest, NothingCountsWhileTheTimeIsInvalid) {
  rtc.write(kSr, 4, kTce);
  context.run_for(3 * kSecond);
  EXPECT_EQ(rtc.read(kTsr, 4), 0U);
  EXPECT_EQ(rtc.read(kTpr, 4), 0U);
  rtc.write(kSr, 4, 0);
  rtc.write(kTsr, 4, 100);  // clears TIF
  EXPECT_EQ(sr(), 0U);
  EXPECT_FALSE(alarm_irq());
  rtc.write(kSr, 4, kTce);
  context.run_for(kSecond);
  EXPECT_EQ(rtc.read(kTsr, 4), 101U);
}

struct SecondCase {
  const char* name;
  double clock_hz;
  std::uint32_t prescaler;  // TPR when counting starts
  Cycles first;             // core cycles to the first TSR increment
  Cycles period;
};

class RtcSecondsTest : public RtcTest, public ::testing::WithParamInterface<SecondCase> {};

// TSR increments as TPR bit 14 falls: every 32768 counts, the first after
// 32768 - (TPR mod 32768).
TEST_P(RtcSecondsTest, TsrIncrementsEvery32768PrescalerCounts) {
  const SecondCase& c = GetParam();
  context.clocks_.erclk32k_hz = c.clock_hz;
  rtc.on_clocks_changed();
  rtc.write(kIer, 4, kTsie);
  start_at(7, c.prescaler);
  const Cycles t0 = context.scheduler().now();
  context.run_until(t0 + c.first - 1);
  EXPECT_EQ(rtc.read(kTsr, 4), 7U);
  EXPECT_EQ(seconds_pulses(), 0U);
  context.run_until(t0 + c.first);
  EXPECT_EQ(rtc.read(kTsr, 4), 8U);
  EXPECT_EQ(seconds_pulses(), 1U);
  EXPECT_FALSE(context.irq_levels[RtcModel::kSecondsIrq]);  // a pulse
  context.run_until(t0 + c.first + 2 * c.period);
  EXPECT_EQ(rtc.read(kTsr, 4), 10U);
  EXPECT_EQ(seconds_pulses(), 3U);
}

INSTANTIATE_TEST_SUITE_P(
    Clocks, RtcSecondsTest,
    ::testing::Values(SecondCase{"RtcClkin", 32768, 0, kSecond, kSecond},
                      SecondCase{"RtcClkinFromHalfway", 32768, 0xC000, kSecond / 2, kSecond},
                      SecondCase{"Lpo", 1000, 0, Cycles{32768} * 48'000, Cycles{32768} * 48'000}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(RtcTest, TprCountsTheClock) {
  start_at(0, 0xFFF0);
  context.run_for(kSecond / 1024);  // 32 counts
  EXPECT_EQ(rtc.read(kTpr, 4), 0x0010U);
  EXPECT_EQ(rtc.read(kTsr, 4), 1U);
}

// TAF sets when TSR equals TAR and increments; writing TAR clears it.
TEST_F(RtcTest, AlarmWhenTsrLeavesTar) {
  rtc.write(kIer, 4, kTaie);
  rtc.write(kTar, 4, 12);
  start_at(10);
  context.run_for(3 * kSecond - 1);  // TSR 12
  EXPECT_EQ(sr() & kTaf, 0U);
  EXPECT_FALSE(alarm_irq());
  context.run_for(1);  // TSR 12 -> 13
  EXPECT_NE(sr() & kTaf, 0U);
  EXPECT_TRUE(alarm_irq());
  rtc.write(kTar, 4, 20);
  EXPECT_EQ(sr() & kTaf, 0U);
  EXPECT_FALSE(alarm_irq());
}

TEST_F(RtcTest, OverflowSetsTofAndStopsTheCounter) {
  start_at(0xFFFFFFFF);
  context.run_for(kSecond);
  EXPECT_EQ(sr(), kTof | kTce);
  EXPECT_TRUE(alarm_irq());  // TOIE after reset
  context.run_for(kSecond);
  EXPECT_EQ(rtc.read(kTsr, 4), 0U);
  EXPECT_EQ(rtc.read(kTpr, 4), 0U);
  rtc.write(kSr, 4, 0);
  rtc.write(kTsr, 4, 5);
  EXPECT_EQ(sr(), 0U);
}

TEST_F(RtcTest, TsrAndTprIgnoreWritesWhileTceIsSet) {
  start_at(50, 0x100);
  rtc.write(kTsr, 4, 9);
  rtc.write(kTpr, 4, 0x7000);
  EXPECT_EQ(rtc.read(kTsr, 4), 50U);
  EXPECT_EQ(rtc.read(kTpr, 4), 0x100U);
  rtc.write(kTar, 4, 77);  // TAR is writable
  EXPECT_EQ(rtc.read(kTar, 4), 77U);
  rtc.write(kSr, 4, 0);
  rtc.write(kTsr, 4, 9);
  EXPECT_EQ(rtc.read(kTsr, 4), 9U);
}

TEST_F(RtcTest, LocksHoldUntilSoftwareReset) {
  start_at(1);
  rtc.write(kLr, 4, 0xFF & ~0x20U);  // SRL: SR locked
  rtc.write(kSr, 4, 0);
  EXPECT_EQ(sr(), kTce);
  rtc.write(kLr, 4, 0xFF);  // a one does not unlock
  EXPECT_EQ(rtc.read(kLr, 4), 0xDFU);
  rtc.write(kLr, 4, 0xFF & ~0x08U);  // TCL: TCR locked
  rtc.write(kTcr, 4, 0x1234);
  EXPECT_EQ(rtc.read(kTcr, 4), 0U);
  rtc.write(kCr, 4, 0x1);  // SWR: everything back to reset, locks open
  EXPECT_EQ(rtc.read(kLr, 4), 0xFFU);
  EXPECT_EQ(sr(), kTif);
  EXPECT_EQ(rtc.read(kCr, 4), 0x1U);
  rtc.write(kCr, 4, 0);
  rtc.write(kTcr, 4, 0x1234);
  EXPECT_EQ(rtc.read(kTcr, 4), 0x1234U);
}

// With CR[UM] a locked SR still takes TCE while TCE is clear (or TIF/TOF set).
TEST_F(RtcTest, UpdateModeLetsTceThroughALockedSr) {
  rtc.write(kTsr, 4, 3);
  rtc.write(kCr, 4, 0x8);  // UM
  rtc.write(kLr, 4, 0xFF & ~0x20U);
  rtc.write(kSr, 4, kTce);
  EXPECT_EQ(sr(), kTce);
  rtc.write(kSr, 4, 0);  // TCE set and the time valid: locked again
  EXPECT_EQ(sr(), kTce);
}

TEST_F(RtcTest, StoppedClockHoldsTheTime) {
  start_at(0);
  context.run_for(kSecond / 2);
  context.clocks_.erclk32k_hz = 0;  // OSC32KSEL to OSC32KCLK: absent on this board
  rtc.on_clocks_changed();
  context.run_for(10 * kSecond);
  EXPECT_EQ(rtc.read(kTsr, 4), 0U);
  EXPECT_EQ(rtc.read(kTpr, 4), 0x4000U);
  context.clocks_.erclk32k_hz = 32768;
  rtc.on_clocks_changed();
  context.run_for(kSecond / 2);
  EXPECT_EQ(rtc.read(kTsr, 4), 1U);
}

// ERCLK32K does not care about the core clock: on the 1 kHz LPO (a second
// every 32.768 s), a core clock change halfway through a prescaler count
// (a stop mode's exit into PBE, say) leaves the rest of that count as it was.
TEST_F(RtcTest, CoreClockChangeKeepsThePrescalerCountInProgress) {
  context.clocks_.erclk32k_hz = 1000;
  rtc.on_clocks_changed();
  start_at(0, 32767);  // one count to the next second
  context.run_for(24'000);  // half an LPO cycle at 48 MHz
  context.clocks_.core_hz = 4e6;
  rtc.on_clocks_changed();
  context.run_for(2'000 - 2);
  EXPECT_EQ(rtc.read(kTsr, 4), 0U);
  context.run_for(4);
  EXPECT_EQ(rtc.read(kTsr, 4), 1U);
}

}  // namespace
}  // namespace quillop::sim
