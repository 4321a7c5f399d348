// MCG and OSC0 through the clock tree: the mode walk that SystemInit makes,
// a missing crystal, a PLL reference out of range.
#include "sim/chip/mcg.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <optional>

#include "fake_context.h"
#include "sim/chip/kl46z_peripherals.h"

namespace quillop::sim {
namespace {

using testing::FakeContext;

constexpr std::uint32_t kC1 = 0, kC2 = 1, kC4 = 3, kC5 = 4, kC6 = 5, kS = 6;
constexpr std::uint8_t kLock0 = 0x40, kPllst = 0x20, kIrefst = 0x10, kOscinit0 = 0x02;
constexpr std::uint32_t kClkdiv1 = 0x1044, kSopt2 = 0x1004;

unsigned clkst(std::uint8_t s) { return (s >> 2) & 3U; }

class McgTest : public ::testing::Test {
 protected:
  explicit McgTest(bool crystal = true) : chip(context, BoardOptions{.crystal_present = crystal}) {}

  std::uint8_t s() { return static_cast<std::uint8_t>(chip.mcg().read(kS, 1)); }
  void mcg_write(std::uint32_t offset, std::uint8_t value) { chip.mcg().write(offset, 1, value); }
  std::uint8_t mcg_read(std::uint32_t offset) {
    return static_cast<std::uint8_t>(chip.mcg().read(offset, 1));
  }

  // Polls MCG_S as SystemInit does, up to a virtual time bound (in seconds
  // at 48 MHz, more than the clocks here ever run); returns the cycles
  // waited or nullopt. Long bounds poll more sparsely.
  std::optional<Cycles> wait_for(const std::function<bool(std::uint8_t)>& done,
                                 double max_seconds = 0.01) {
    const Cycles start = context.scheduler().now();
    const auto bound = static_cast<Cycles>(max_seconds * 48e6);
    while (context.scheduler().now() - start < bound) {
      if (done(s())) {
        return context.scheduler().now() - start;
      }
      context.run_for(std::max<Cycles>(8, bound / 20000));
    }
    return std::nullopt;
  }

  // SystemInit's steps 2..10 (the COP write and PORTA pins do not matter here).
  void start_clock_setup() {
    chip.sim().write(kClkdiv1, 4, 0x10010000);
    mcg_write(kC2, static_cast<std::uint8_t>((mcg_read(kC2) & 0x64) | 0x24));
    chip.osc0().write(0, 1, 0x80);
    mcg_write(kC1, 0x9A);
    mcg_write(kC4, mcg_read(kC4) & 0x1F);
    mcg_write(kC5, 0x01);
    mcg_write(kC6, 0x00);
  }

  FakeContext context;
  Kl46zPeripherals chip;
};

TEST_F(McgTest, ResetIsFllEngagedInternal) {
  EXPECT_EQ(s(), kIrefst);  // IREFST, CLKST = 0 (FLL)
  EXPECT_EQ(mcg_read(kC1), 0x04);
  EXPECT_EQ(mcg_read(kC2), 0x80);
  const Clocks& clocks = context.clocks();
  EXPECT_DOUBLE_EQ(clocks.mcgout_hz, 32768.0 * 640);
  EXPECT_DOUBLE_EQ(clocks.core_hz, 20'971'520.0);
  EXPECT_DOUBLE_EQ(clocks.bus_hz, 10'485'760.0);  // OUTDIV4 = 1 at reset
  EXPECT_DOUBLE_EQ(clocks.uart0_hz, 0.0);
}

TEST_F(McgTest, SystemInitWalksFromFeiThroughFbeAndPbeToPee) {
  start_clock_setup();
  // The oscillator needs time to start: nothing has switched yet.
  EXPECT_EQ(s() & (kOscinit0 | kIrefst), kIrefst);

  // Step 11: IREFST clears once the crystal runs (~0.5 ms of 4096 cycles).
  const auto iref = wait_for([](std::uint8_t st) { return (st & kIrefst) == 0; });
  ASSERT_TRUE(iref);
  EXPECT_GT(*iref, 4096U * 20'971'520U / 8'000'000U / 2);
  EXPECT_NE(s() & kOscinit0, 0);
  // Step 12: FBE, the crystal drives MCGOUTCLK.
  ASSERT_TRUE(wait_for([](std::uint8_t st) { return clkst(st) == 2; }));
  EXPECT_DOUBLE_EQ(context.clocks().mcgout_hz, 8e6);
  EXPECT_DOUBLE_EQ(context.clocks().core_hz, 4e6);

  // Steps 13..15: PBE; PLLST follows PLLS, the PLL locks well under 1 ms.
  mcg_write(kC6, 0x40);
  ASSERT_TRUE(wait_for([](std::uint8_t st) { return clkst(st) == 2 && (st & kPllst) != 0; }));
  EXPECT_EQ(s() & kLock0, 0) << "the PLL cannot lock at once";
  const auto lock = wait_for([](std::uint8_t st) { return (st & kLock0) != 0; });
  ASSERT_TRUE(lock);
  EXPECT_LT(*lock, 4'000'000U / 1000U);  // under 1 ms at the 4 MHz core of FBE
  EXPECT_DOUBLE_EQ(context.clocks().core_hz, 4e6);  // still bypassed

  // Steps 16, 17: PEE.
  mcg_write(kC1, 0x1A);
  ASSERT_TRUE(wait_for([](std::uint8_t st) { return clkst(st) == 3; }));
  EXPECT_EQ(s(), kLock0 | kPllst | (3 << 2) | kOscinit0);

  // Init_UART0_IRQ's clock choice: MCGPLLCLK / 2.
  chip.sim().write(kSopt2, 4, 0x04010000);
  const Clocks& clocks = context.clocks();
  EXPECT_DOUBLE_EQ(clocks.mcgpll_hz, 96e6);
  EXPECT_DOUBLE_EQ(clocks.core_hz, 48e6);
  EXPECT_DOUBLE_EQ(clocks.bus_hz, 24e6);
  EXPECT_DOUBLE_EQ(clocks.uart0_hz, 48e6);
}

class McgNoCrystalTest : public McgTest {
 protected:
  McgNoCrystalTest() : McgTest(false) {}
};

TEST_F(McgNoCrystalTest, SystemInitWaitsForeverInFei) {
  start_clock_setup();
  // A whole virtual second: IREFST never clears, CLKST never leaves the FLL.
  EXPECT_FALSE(wait_for([](std::uint8_t st) { return (st & kIrefst) == 0; }, 1.0));
  EXPECT_EQ(s(), kIrefst);
  mcg_write(kC6, 0x40);
  context.run_for(1'000'000);
  EXPECT_EQ(s() & (kLock0 | kPllst | kOscinit0), 0);
  EXPECT_DOUBLE_EQ(context.clocks().mcgout_hz, 32768.0 * 640);
}

TEST_F(McgTest, PllReferenceOutsideItsRangeNeverLocks) {
  start_clock_setup();
  ASSERT_TRUE(wait_for([](std::uint8_t st) { return clkst(st) == 2; }));
  mcg_write(kC5, 0x00);  // 8 MHz reference: above the PLL's 2..4 MHz
  mcg_write(kC6, 0x40);
  EXPECT_FALSE(wait_for([](std::uint8_t st) { return (st & kLock0) != 0; }));
  ASSERT_EQ(context.warnings.size(), 1U);
  EXPECT_NE(context.warnings[0].find("PLL reference"), std::string::npos);
}

TEST_F(McgTest, ChangingTheMultiplierDropsTheLock) {
  start_clock_setup();
  mcg_write(kC6, 0x40);
  ASSERT_TRUE(wait_for([](std::uint8_t st) { return (st & kLock0) != 0; }));
  mcg_write(kC6, 0x41);  // VDIV0 = 1: × 25
  EXPECT_EQ(s() & kLock0, 0);
  ASSERT_TRUE(wait_for([](std::uint8_t st) { return (st & kLock0) != 0; }));
  EXPECT_DOUBLE_EQ(context.clocks().mcgpll_hz, 100e6);
}

// C6[CME0] monitors OSC0: with the crystal running nothing happens; when
// it stops (back to FEI with the monitor on) that is a loss of clock, a
// reset with C2[LOCRE0] (its reset value).
TEST_F(McgTest, ClockMonitorResetsOnALostCrystal) {
  start_clock_setup();
  ASSERT_TRUE(wait_for([](std::uint8_t st) { return clkst(st) == 2; }));
  mcg_write(kC6, 0x20);  // CME0
  context.run_for(100'000);
  EXPECT_TRUE(context.resets.empty());
  mcg_write(kC1, 0x04);  // FEI: the oscillator is no longer requested
  mcg_write(kC2, 0x80);  // nor by EREFS0
  chip.osc0().write(0, 1, 0x00);
  ASSERT_FALSE(context.reset_causes.empty());
  for (const ResetCause cause : context.reset_causes) {
    EXPECT_EQ(cause, ResetCause::kLossOfClock);
  }
}

// With LOCRE0 clear the loss sets SC[LOCS0] (write 1 to clear) and raises
// the MCG interrupt instead.
TEST_F(McgTest, ClockMonitorInterruptsWithoutLocre0) {
  constexpr std::uint32_t kSc = 8;
  mcg_write(kC2, 0x00);  // LOCRE0 clear
  mcg_write(kC6, 0x20);  // CME0 in FEI: no external clock to watch
  EXPECT_TRUE(context.resets.empty());
  EXPECT_EQ(mcg_read(kSc) & 0x01, 0x01);
  EXPECT_TRUE(context.irq_levels[McgModel::kIrq]);
  mcg_write(kC6, 0x00);  // the monitor off, then the flag cleared
  mcg_write(kSc, static_cast<std::uint8_t>(mcg_read(kSc) | 0x01));
  EXPECT_EQ(mcg_read(kSc) & 0x01, 0x00);
  EXPECT_FALSE(context.irq_levels[McgModel::kIrq]);
}

// A PLL that had locked and loses the lock sets S[LOLS0] (write 1 to
// clear); C6[LOLIE0] makes it an interrupt, C8[LOLRE] a reset.
TEST_F(McgTest, LossOfLockFlagsInterruptsOrResets) {
  constexpr std::uint32_t kC8 = 0xD;
  constexpr std::uint8_t kLols0 = 0x80;
  EXPECT_EQ(mcg_read(kC8), 0x80);
  start_clock_setup();
  mcg_write(kC6, 0xC0);  // LOLIE0, PLLS
  ASSERT_TRUE(wait_for([](std::uint8_t st) { return (st & kLock0) != 0; }));
  EXPECT_EQ(s() & kLols0, 0);
  mcg_write(kC6, 0xC1);  // VDIV0 changes: the lock goes
  EXPECT_EQ(s() & kLols0, kLols0);
  EXPECT_TRUE(context.irq_levels[McgModel::kIrq]);
  EXPECT_TRUE(context.resets.empty());
  mcg_write(kS, kLols0);
  EXPECT_EQ(s() & kLols0, 0);
  EXPECT_FALSE(context.irq_levels[McgModel::kIrq]);

  ASSERT_TRUE(wait_for([](std::uint8_t st) { return (st & kLock0) != 0; }));
  mcg_write(kC8, 0xFF);
  EXPECT_EQ(mcg_read(kC8), 0xC0);  // LOLRE stores; bit 7 reads 1
  mcg_write(kC6, 0xC2);
  ASSERT_EQ(context.reset_causes.size(), 1U);
  EXPECT_EQ(context.reset_causes[0], ResetCause::kLossOfLock);
}

// C2[LP]: "FLL or PLL is disabled in bypass modes"; FBI with LP is BLPI,
// FBE or PBE with LP is BLPE, the PLL off even with C5[PLLCLKEN0]; in the
// engaged modes LP has no effect.
TEST_F(McgTest, LpTurnsTheFllAndPllOffOnlyWhileBypassed) {
  constexpr std::uint8_t kLp = 0x02;
  start_clock_setup();
  mcg_write(kC5, 0x41);  // PLLCLKEN0: the PLL runs beside the FLL
  ASSERT_TRUE(wait_for([](std::uint8_t st) { return clkst(st) == 2 && (st & kLock0) != 0; }));
  const std::uint8_t c2 = mcg_read(kC2);
  const Clocks& clocks = context.clocks();
  EXPECT_DOUBLE_EQ(clocks.mcgfll_hz, 8e6 / 256 * 640);
  EXPECT_DOUBLE_EQ(clocks.mcgpll_hz, 96e6);

  mcg_write(kC2, c2 | kLp);  // FBE -> BLPE
  EXPECT_DOUBLE_EQ(clocks.mcgfll_hz, 0.0);
  EXPECT_DOUBLE_EQ(clocks.mcgpll_hz, 0.0);
  EXPECT_EQ(s() & kLock0, 0);
  EXPECT_DOUBLE_EQ(clocks.mcgout_hz, 8e6);  // the crystal still drives the core

  mcg_write(kC2, c2);  // back to FBE: the FLL at once, the PLL after its lock
  EXPECT_DOUBLE_EQ(clocks.mcgfll_hz, 8e6 / 256 * 640);
  ASSERT_TRUE(wait_for([](std::uint8_t st) { return (st & kLock0) != 0; }));
  EXPECT_DOUBLE_EQ(clocks.mcgpll_hz, 96e6);

  mcg_write(kC1, 0x5E);  // FBI on the slow IRC, the FLL on it too
  ASSERT_TRUE(wait_for([](std::uint8_t st) { return clkst(st) == 1 && (st & kIrefst) != 0; }));
  EXPECT_DOUBLE_EQ(clocks.mcgfll_hz, 32768.0 * 640);
  mcg_write(kC2, c2 | kLp);  // FBI -> BLPI
  EXPECT_DOUBLE_EQ(clocks.mcgfll_hz, 0.0);
  EXPECT_DOUBLE_EQ(clocks.mcgpll_hz, 0.0);
  EXPECT_DOUBLE_EQ(clocks.mcgout_hz, 32768.0);
  mcg_write(kC2, c2);

  mcg_write(kC1, 0x1E);  // FEI: engaged, where LP does nothing
  ASSERT_TRUE(wait_for([](std::uint8_t st) { return clkst(st) == 0; }));
  mcg_write(kC2, c2 | kLp);
  EXPECT_DOUBLE_EQ(clocks.mcgout_hz, 32768.0 * 640);
  EXPECT_DOUBLE_EQ(clocks.mcgfll_hz, 32768.0 * 640);
  ASSERT_TRUE(wait_for([](std::uint8_t st) { return (st & kLock0) != 0; }));
  EXPECT_DOUBLE_EQ(clocks.mcgpll_hz, 96e6);
}

TEST_F(McgTest, ResetReturnsToFei) {
  start_clock_setup();
  mcg_write(kC6, 0x40);
  ASSERT_TRUE(wait_for([](std::uint8_t st) { return (st & kLock0) != 0; }));
  chip.reset();
  EXPECT_EQ(s(), kIrefst);
  EXPECT_DOUBLE_EQ(context.clocks().core_hz, 20'971'520.0);
  context.run_for(1'000'000);
  EXPECT_EQ(s(), kIrefst);  // nothing left pending from before the reset
}

// ---- the stop modes

constexpr std::uint32_t kPmprot = 0, kPmctrl = 1, kStopctrl = 2;
constexpr std::uint8_t kPllsten0 = 0x20;

class McgStopTest : public McgTest {
 protected:
  // PEE as SystemInit leaves it, then C5 with PLLSTEN0 as given.
  void reach_pee(bool pllsten0) {
    start_clock_setup();
    ASSERT_TRUE(wait_for([](std::uint8_t st) { return clkst(st) == 2; }));
    mcg_write(kC6, 0x40);
    ASSERT_TRUE(wait_for([](std::uint8_t st) { return (st & kLock0) != 0; }));
    mcg_write(kC1, 0x1A);
    ASSERT_TRUE(wait_for([](std::uint8_t st) { return clkst(st) == 3; }));
    mcg_write(kC5, static_cast<std::uint8_t>(0x01 | (pllsten0 ? kPllsten0 : 0)));
  }
  // WFI with SLEEPDEEP in the mode STOPM and STOPCTRL select, 1 ms there.
  void sleep_and_wake(std::uint8_t stopm, std::uint8_t stopctrl = 0x03) {
    SmcModel& smc = chip.power().smc();
    smc.write(kPmprot, 1, 0x2A);
    smc.write(kStopctrl, 1, stopctrl);
    smc.write(kPmctrl, 1, stopm);
    chip.power().enter_sleep(true, false);
    in_stop_s = s();
    context.run_for(48'000);
    chip.power().wake();
  }
  std::uint8_t in_stop_s = 0;
};

// A stop that disables the PLL (any stop with PLLSTEN0 = 0; VLPS and LLS
// whatever PLLSTEN0 says) clears LOCK0 without LOLS0, and entered from PEE
// ends in PBE: CLKS and CLKST 10, PLLS and PLLST still 1. A normal STOP with
// PLLSTEN0 = 1 and the partial stops keep the PLL locked and return in PEE.
TEST_F(McgStopTest, StopFromPeeReturnsInPbeUnlessThePllRunsOn) {
  constexpr std::uint8_t kStop = 0, kVlps = 2, kLls = 3, kPstop1 = 0x43;
  const struct {
    const char* name;
    std::uint8_t stopm, stopctrl;
    bool pllsten0, pee_after;
  } cases[] = {
      {"STOP", kStop, 0x03, false, false},    {"STOP, PLLSTEN0", kStop, 0x03, true, true},
      {"VLPS", kVlps, 0x03, false, false},    {"VLPS, PLLSTEN0", kVlps, 0x03, true, false},
      {"LLS, PLLSTEN0", kLls, 0x03, true, false}, {"PSTOP1", kStop, kPstop1, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    chip.reset();
    context.run_for(1);
    reach_pee(c.pllsten0);
    mcg_write(0xD, 0x40);  // C8[LOLRE]: a loss of lock would reset
    sleep_and_wake(c.stopm, c.stopctrl);
    EXPECT_EQ(in_stop_s & kLock0, c.pee_after ? kLock0 : 0) << "LOCK0 in the stop mode";
    const std::uint8_t woke = s();
    EXPECT_EQ(clkst(woke), c.pee_after ? 3U : 2U);
    EXPECT_EQ(static_cast<unsigned>(mcg_read(kC1) >> 6), c.pee_after ? 0U : 2U) << "C1[CLKS]";
    EXPECT_EQ(woke & kPllst, kPllst);
    EXPECT_EQ(woke & 0x80, 0) << "LOLS0";
    EXPECT_TRUE(context.resets.empty());
    EXPECT_DOUBLE_EQ(context.clocks().core_hz, c.pee_after ? 48e6 : 4e6);
    // The firmware's way back: LOCK0, then CLKS = 00.
    ASSERT_TRUE(wait_for([](std::uint8_t st) { return (st & kLock0) != 0; }));
    mcg_write(kC1, 0x1A);
    ASSERT_TRUE(wait_for([](std::uint8_t st) { return clkst(st) == 3; }));
    EXPECT_DOUBLE_EQ(context.clocks().core_hz, 48e6);
  }
}

// The relock after the stop takes the PLL's lock time, 150 us + 1075 periods
// of its 4 MHz reference (418.75 us), counted at PBE's 4 MHz core clock.
TEST_F(McgStopTest, LockAfterTheStopTakesTheLockTime) {
  reach_pee(false);
  sleep_and_wake(2);
  const auto lock = wait_for([](std::uint8_t st) { return (st & kLock0) != 0; });
  ASSERT_TRUE(lock);
  EXPECT_GE(*lock, 1675U);
  EXPECT_LT(*lock, 1675U + 16U);
}

// FEI: the FLL is disabled in the stop mode and engaged again on the exit,
// with nothing for the firmware to do: CLKST stays 00, IREFST 1.
TEST_F(McgStopTest, FeiComesBackWithTheFll) {
  sleep_and_wake(2);
  EXPECT_EQ(s(), kIrefst);
  EXPECT_EQ(mcg_read(kC1), 0x04);
  EXPECT_DOUBLE_EQ(context.clocks().mcgfll_hz, 32768.0 * 640);
  EXPECT_DOUBLE_EQ(context.clocks().core_hz, 20'971'520.0);
}

// While the stop lasts, MCGOUTCLK, the FLL and the PLL give nothing;
// MCGIRCLK runs only with both IRCLKEN and IREFSTEN.
TEST_F(McgStopTest, ClocksInTheStopMode) {
  const struct {
    std::uint8_t c1;
    double mcgirclk_hz;
  } cases[] = {{0x04, 0}, {0x06, 0}, {0x05, 0}, {0x07, 32768}};
  for (const auto& c : cases) {
    mcg_write(kC1, c.c1);
    SmcModel& smc = chip.power().smc();
    smc.write(kPmprot, 1, 0x2A);
    smc.write(kPmctrl, 1, 2);
    chip.power().enter_sleep(true, false);
    const Clocks& clocks = context.clocks();
    EXPECT_DOUBLE_EQ(clocks.mcgout_hz, 0) << int{c.c1};
    EXPECT_DOUBLE_EQ(clocks.mcgfll_hz, 0) << int{c.c1};
    EXPECT_DOUBLE_EQ(clocks.mcgirclk_hz, c.mcgirclk_hz) << int{c.c1};
    chip.power().wake();
  }
}

}  // namespace
}  // namespace quillop::sim
