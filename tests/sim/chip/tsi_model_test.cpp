// TSI0 against the reference manual's rules: the reset values, a software
// scan (SWTS) with SCNIP while it runs and EOSF at its end, the counter
// result in TSICNT, the out-of-range flag against TSHD, the write-one-to-
// clear flags, and the interrupt (IRQ 26) at the end of a scan (ESOR = 1) or
// out of range (ESOR = 0); and the board's slider on channels 9 and 10.
#include "sim/chip/tsi.h"

#include <gtest/gtest.h>

#include <vector>

#include "sim/frdm/touch_slider.h"
#include "tests/sim/chip/fake_context.h"

namespace quillop::sim {
namespace {

constexpr std::uint32_t kGencs = 0x00, kData = 0x04, kTshd = 0x08;
constexpr std::uint32_t kTsien = 1U << 7, kTsiien = 1U << 6, kStm = 1U << 4, kScnip = 1U << 3;
constexpr std::uint32_t kEosf = 1U << 2, kOutrgf = 1U << 31, kEsor = 1U << 28, kSwts = 1U << 22;

struct TsiTest : ::testing::Test {
  TsiTest() { context.set_running_clocks(); }
  // Scans channel `channel` to its end; the count.
  std::uint32_t scan(unsigned channel) {
    tsi.write(kData, 4, (channel << 28) | kSwts);
    context.run_for(48'000'000 / 10);  // 0.1 s: longer than any scan here
    return tsi.read(kData, 4) & 0xFFFF;
  }
  testing::FakeContext context;
  TsiModel tsi{context, [] { return true; }};
};

TEST_F(TsiTest, RegistersResetToZero) {
  tsi.write(kGencs, 4, 0xFFFFFFFF);
  tsi.write(kTshd, 4, 0x12345678);
  tsi.reset();
  for (const std::uint32_t offset : {kGencs, kData, kTshd}) {
    EXPECT_EQ(tsi.read(offset, 4), 0U) << offset;
  }
  EXPECT_EQ(tsi.register_name(kData), "TSI0_DATA");
}

// SCNIP while the (NSCN + 1) * 2^PS periods run, then EOSF and TSICNT;
// SWTS reads 0; EOSF clears by writing one.
TEST_F(TsiTest, SoftwareScanSetsScnipThenEosfWithTheCount) {
  tsi.write(kGencs, 4, kTsien | (3U << 8));  // NSCN = 3: four periods
  tsi.write(kData, 4, (9U << 28) | kSwts);
  EXPECT_EQ(tsi.read(kGencs, 4) & (kScnip | kEosf), kScnip);
  EXPECT_EQ(tsi.read(kData, 4) & kSwts, 0U);
  context.run_for(48 * 4 - 1);  // 4 us at 48 MHz
  EXPECT_EQ(tsi.read(kGencs, 4) & (kScnip | kEosf), kScnip);
  context.run_for(1);
  EXPECT_EQ(tsi.read(kGencs, 4) & (kScnip | kEosf), kEosf);
  EXPECT_EQ(tsi.read(kData, 4), (9U << 28) | 160U) << "40 counts per period, bare";
  tsi.write(kGencs, 4, kTsien | (3U << 8) | kEosf);
  EXPECT_EQ(tsi.read(kGencs, 4) & kEosf, 0U);
}

// No scan without TSIEN, nor from SWTS in hardware-trigger mode (STM).
TEST_F(TsiTest, SoftwareTriggerNeedsTsienAndStmClear) {
  for (const std::uint32_t gencs : {0U, kTsien | kStm}) {
    tsi.write(kGencs, 4, gencs);
    EXPECT_EQ(scan(9), 0U) << gencs;
    EXPECT_EQ(tsi.read(kGencs, 4) & (kScnip | kEosf), 0U) << gencs;
  }
}

// The count grows with NSCN and PS, with REFCHRG over EXTCHRG, and with the
// share of the electrode a finger covers.
TEST_F(TsiTest, CountFollowsTheScanSettingsAndTheTouch) {
  const struct {
    double touch;
    std::uint32_t gencs;
    std::uint32_t count;
  } cases[] = {{0, 0, 40},           {0, 31U << 8, 1280},        {0, (31U << 8) | (2U << 13), 5120},
               {0, 5U << 21, 1280},  {0, (5U << 21) | (5U << 16), 40}, {1.0, 0, 50},
               {0.5, 31U << 8, 1440}, {0, (31U << 8) | (7U << 13) | (7U << 21), 65535}};
  for (const auto& c : cases) {
    tsi.set_touch(10, c.touch);
    tsi.write(kGencs, 4, kTsien | c.gencs | kEosf);
    EXPECT_EQ(scan(10), c.count) << std::hex << c.gencs << " touch " << c.touch;
  }
}

// OUTRGF when TSICNT is outside THRESL..THRESH; the interrupt follows
// EOSF with ESOR = 1 and OUTRGF with ESOR = 0, while TSIIEN is set.
TEST_F(TsiTest, OutOfRangeFlagAndTheInterruptSource) {
  tsi.write(kTshd, 4, (45U << 16) | 35U);
  tsi.write(kGencs, 4, kTsien | kTsiien);  // ESOR = 0: out of range
  scan(9);
  EXPECT_EQ(tsi.read(kGencs, 4) & (kOutrgf | kEosf), kEosf) << "40 is in range";
  EXPECT_FALSE(context.irq_levels[26]);
  tsi.set_touch(9, 1.0);
  scan(9);
  EXPECT_EQ(tsi.read(kGencs, 4) & kOutrgf, kOutrgf) << "50 is above THRESH";
  EXPECT_TRUE(context.irq_levels[26]);
  tsi.write(kGencs, 4, kTsien | kTsiien | kOutrgf | kEosf);
  EXPECT_EQ(tsi.read(kGencs, 4) & (kOutrgf | kEosf), 0U);
  EXPECT_FALSE(context.irq_levels[26]);

  tsi.write(kGencs, 4, kTsien | kTsiien | kEsor);  // end of scan
  tsi.write(kData, 4, (9U << 28) | kSwts);
  EXPECT_FALSE(context.irq_levels[26]);
  context.run_for(48'000);
  EXPECT_TRUE(context.irq_levels[26]);
}

// Hardware-trigger mode (STM): LPTMR0's trigger starts the scan SWTS starts
// in software mode; each mode ignores the other's trigger, and a trigger
// while a scan runs is lost. The module says when it waits for triggers
// (TSIEN and STM).
TEST_F(TsiTest, HardwareTriggerStartsAScanOnlyInHardwareTriggerMode) {
  std::vector<bool> waiting;
  tsi.on_trigger_mode_changed = [&waiting](bool on) { waiting.push_back(on); };
  tsi.write(kData, 4, 9U << 28);
  const struct {
    const char* rule;
    std::uint32_t gencs;
    bool hardware;
    bool scans;
  } cases[] = {{"STM clear: the hardware trigger is ignored", kTsien, true, false},
               {"STM set: the hardware trigger scans", kTsien | kStm, true, true},
               {"STM set: SWTS is ignored", kTsien | kStm, false, false},
               {"TSIEN clear: no trigger scans", kStm, true, false}};
  for (const auto& c : cases) {
    tsi.write(kGencs, 4, c.gencs | kEosf);
    if (c.hardware) {
      tsi.hardware_trigger();
    } else {
      tsi.write(kData, 4, (9U << 28) | kSwts);
    }
    EXPECT_EQ((tsi.read(kGencs, 4) & kScnip) != 0, c.scans) << c.rule;
    context.run_for(48'000);
    EXPECT_EQ((tsi.read(kGencs, 4) & kEosf) != 0, c.scans) << c.rule;
  }
  EXPECT_EQ(waiting, (std::vector<bool>{true, false})) << "waiting from the second case to the fourth";

  tsi.write(kGencs, 4, kTsien | kStm | (3U << 8) | kEosf);  // four periods: 192 cycles
  tsi.hardware_trigger();
  context.run_for(100);
  tsi.hardware_trigger();  // lost: the scan runs
  context.run_for(92);
  EXPECT_EQ(tsi.read(kGencs, 4) & (kScnip | kEosf), kEosf) << "the first trigger's scan ends on time";
}

// GENCS STPE: set, the module goes on scanning in the stop modes; clear, it
// is disabled there: a scan in progress holds until the chip runs again and
// a trigger meanwhile is ignored.
TEST_F(TsiTest, StpeDecidesWhetherScansRunInStopModes) {
  const struct {
    const char* rule;
    std::uint32_t stpe;
    bool ends_in_stop;
  } cases[] = {{"STPE set: the scan ends in the stop mode", 1U << 5, true},
               {"STPE clear: the scan holds in the stop mode", 0, false}};
  for (const auto& c : cases) {
    tsi.write(kGencs, 4, kTsien | kStm | c.stpe | (3U << 8) | kEosf);  // 192 cycles
    tsi.hardware_trigger();
    context.run_for(100);
    tsi.set_stop_mode(true);
    context.run_for(1000);
    EXPECT_EQ((tsi.read(kGencs, 4) & kEosf) != 0, c.ends_in_stop) << c.rule;
    tsi.set_stop_mode(false);
    context.run_for(91);
    EXPECT_EQ((tsi.read(kGencs, 4) & kEosf) != 0, c.ends_in_stop) << c.rule << ": 91 of 92 cycles left";
    context.run_for(1);
    EXPECT_EQ(tsi.read(kGencs, 4) & (kScnip | kEosf), kEosf) << c.rule;
  }
  tsi.write(kGencs, 4, kTsien | kStm | kEosf);
  tsi.set_stop_mode(true);
  tsi.hardware_trigger();
  EXPECT_EQ(tsi.read(kGencs, 4) & kScnip, 0U) << "STPE clear: a trigger in the stop mode is ignored";
}

// A finger at N % covers 1 - N/100 of CH9 and N/100 of CH10; off, none.
TEST_F(TsiTest, SliderSharesTheFingerBetweenChannelsNineAndTen) {
  TouchSlider slider(tsi);
  tsi.write(kGencs, 4, kTsien | (31U << 8));
  const struct {
    std::optional<double> percent;
    std::uint32_t ch9, ch10;
  } cases[] = {{0.0, 1600, 1280}, {100.0, 1280, 1600}, {25.0, 1520, 1360}, {std::nullopt, 1280, 1280}};
  for (const auto& c : cases) {
    slider.set(c.percent);
    EXPECT_EQ(scan(9), c.ch9) << c.percent.value_or(-1);
    EXPECT_EQ(scan(10), c.ch10) << c.percent.value_or(-1);
  }
}

}  // namespace
}  // namespace quillop::sim
