// LPTMR0 against the reference manual's rules: reset values, the compare
// match for each prescaler clock and prescaler, TCF write-one-to-clear, CNR
// latching, free-running and reset-on-compare counting, pulse counting with
// and without the glitch filter, and a counter independent of the core clock.
#include "sim/chip/lptmr.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "fake_context.h"

namespace quillop::sim {
namespace {

using testing::FakeContext;

constexpr std::uint32_t kCsr = 0x0, kPsr = 0x4, kCmr = 0x8, kCnr = 0xC;
constexpr std::uint32_t kTen = 0x01, kTms = 0x02, kTfc = 0x04, kTpp = 0x08, kTie = 0x40,
                        kTcf = 0x80;
constexpr std::uint32_t kTpsAlt2 = 0x20;
constexpr std::uint32_t kPbyp = 0x04;
constexpr std::uint32_t kPcsMcgirclk = 0, kPcsLpo = 1, kPcsErclk32k = 2, kPcsOscerclk = 3;
constexpr double kCoreHz = 48e6;
constexpr Cycles kLpoCycle = 48'000;  // core cycles per LPO cycle at 48 MHz

std::uint32_t Prescale(unsigned n) { return n << 3; }

class LptmrTest : public ::testing::Test {
 protected:
  LptmrTest()
      : port_a((set_clocks(), context), 'A', [] { return true; }),
        port_c(context, 'C', [] { return true; }),
        lptmr(context, port_a, port_c, [] { return true; }) {
    port_c.on_input_changed = [this](unsigned pin) { lptmr.on_pin_changed('C', pin); };
    port_c.on_mux_changed = [this](unsigned pin) { lptmr.on_pin_changed('C', pin); };
  }
  void set_clocks() {
    context.set_running_clocks();
    context.clocks_.lpo_hz = 1000;
    context.clocks_.mcgirclk_hz = 2e6;  // fast IRC, FCRDIV = 1
    context.clocks_.erclk32k_hz = 32768;
    context.clocks_.oscer_hz = 8e6;
  }
  void change_clocks() { lptmr.on_clocks_changed(); }
  bool tcf() { return (lptmr.read(kCsr, 4) & kTcf) != 0; }
  bool irq() const { return context.irq_levels[LptmrModel::kIrq]; }
  std::uint32_t cnr() {
    lptmr.write(kCnr, 4, 0);
    return lptmr.read(kCnr, 4);
  }
  // The order the manual asks for: CSR with the timer off, PSR and CMR, then
  // CSR with TEN.
  void start(std::uint32_t psr, std::uint32_t cmr, std::uint32_t csr = kTie) {
    lptmr.write(kCsr, 4, 0);
    lptmr.write(kPsr, 4, psr);
    lptmr.write(kCmr, 4, cmr);
    lptmr.write(kCsr, 4, csr | kTen);
  }
  // PTC5 as LPTMR0_ALT2 (MUX 3), driven from outside.
  void drive_alt2(bool level) { port_c.drive_input(LptmrModel::kAlt2Pin, level); }

  FakeContext context;
  PortModel port_a;
  PortModel port_c;
  LptmrModel lptmr;
};

TEST_F(LptmrTest, ResetValuesAreZero) {
  for (std::uint32_t offset : {kCsr, kPsr, kCmr, kCnr}) {
    EXPECT_EQ(lptmr.read(offset, 4), 0U) << offset;
  }
  EXPECT_FALSE(irq());
  EXPECT_EQ(lptmr.register_name(kCnr), "LPTMR0_CNR");
}

struct CompareCase {
  const char* name;
  std::uint32_t psr;
  std::uint32_t cmr;
  double clock_hz;
  std::uint64_t divisor;  // prescaler clock cycles per CNR increment
};

class LptmrCompareTest : public LptmrTest, public ::testing::WithParamInterface<CompareCase> {};

// TCF sets when CNR equals CMR and increments: (CMR + 1) increments, each of
// `divisor` prescaler clock cycles, and the first increment after TEN one
// prescaler clock cycle later (synchronisation). Then every (CMR + 1)
// increments, as CNR restarts at 0. The core cycle is the first at or after
// that clock edge.
TEST_P(LptmrCompareTest, TcfSetsAtTheCompareMatch) {
  const CompareCase& c = GetParam();
  const double per_cycle = kCoreHz / c.clock_hz;
  const auto at = [&](std::uint64_t clock_cycles) {
    return static_cast<Cycles>(std::ceil(static_cast<double>(clock_cycles) * per_cycle));
  };
  start(c.psr, c.cmr);
  const Cycles t0 = context.scheduler().now();
  const std::uint64_t first = 1 + (c.cmr + 1ULL) * c.divisor;
  context.run_until(t0 + at(first) - 1);
  EXPECT_FALSE(tcf());
  EXPECT_FALSE(irq());
  context.run_until(t0 + at(first));
  EXPECT_TRUE(tcf());
  EXPECT_TRUE(irq());
  lptmr.write(kCsr, 4, kTen | kTie | kTcf);
  const std::uint64_t second = first + (c.cmr + 1ULL) * c.divisor;
  context.run_until(t0 + at(second) - 1);
  EXPECT_FALSE(tcf());
  context.run_until(t0 + at(second));
  EXPECT_TRUE(tcf());
}

INSTANTIATE_TEST_SUITE_P(
    ClocksAndPrescalers, LptmrCompareTest,
    ::testing::Values(CompareCase{"LpoBypassed", kPcsLpo | kPbyp, 9, 1000, 1},
                      // cppcheck-suppress badBitmaskCheck
                      CompareCase{"LpoDivideBy2", kPcsLpo | Prescale(0), 4, 1000, 2},
                      // cppcheck-suppress badBitmaskCheck
                      CompareCase{"McgirclkDivideBy16", kPcsMcgirclk | Prescale(3), 99, 2e6, 16},
                      CompareCase{"Erclk32kBypassed", kPcsErclk32k | kPbyp, 32767, 32768, 1},
                      CompareCase{"Erclk32kDivideBy1024", kPcsErclk32k | Prescale(9), 2, 32768,
                                  1024},
                      CompareCase{"OscerclkDivideBy65536", kPcsOscerclk | Prescale(15), 0, 8e6,
                                  65536}),
    [](const auto& test) { return std::string(test.param.name); });

TEST_F(LptmrTest, TcfIsWriteOneToClearAndTieGatesTheInterrupt) {
  start(kPcsLpo | kPbyp, 0, 0);
  context.run_for(2 * kLpoCycle);
  EXPECT_TRUE(tcf());
  EXPECT_FALSE(irq());  // TIE clear
  lptmr.write(kCsr, 4, kTen | kTie);  // TCF written 0: stays
  EXPECT_TRUE(tcf());
  EXPECT_TRUE(irq());
  lptmr.write(kCsr, 1, kTen | kTie | kTcf);
  EXPECT_FALSE(tcf());
  EXPECT_FALSE(irq());
  EXPECT_EQ(lptmr.read(kCsr, 4), kTen | kTie);
}

TEST_F(LptmrTest, CnrReadsTheValueLatchedByTheLastWrite) {
  start(kPcsLpo | kPbyp, 1000);
  context.run_for(1 + 10 * kLpoCycle);  // the sync cycle and 9 increments
  EXPECT_EQ(lptmr.read(kCnr, 4), 0U);  // nothing latched yet
  lptmr.write(kCnr, 4, 0x1234);         // any value latches
  EXPECT_EQ(lptmr.read(kCnr, 4), 9U);
  context.run_for(5 * kLpoCycle);
  EXPECT_EQ(lptmr.read(kCnr, 4), 9U);  // still the latched value
  EXPECT_EQ(cnr(), 14U);
}

TEST_F(LptmrTest, CounterResetsOnCompareUnlessFreeRunning) {
  const struct {
    std::uint32_t csr;
    std::uint32_t cnr_after;  // 3 increments past a compare at CMR = 4
    std::uint64_t increments_to_next_tcf;
  } cases[] = {{0, 3, 5}, {kTfc, 8, 0x10000}};
  for (const auto& c : cases) {
    start(kPcsLpo | kPbyp, 4, c.csr);
    context.run_for(kLpoCycle * (1 + 5));  // sync cycle, then the compare
    EXPECT_TRUE(tcf()) << c.csr;
    lptmr.write(kCsr, 4, kTen | c.csr | kTcf);
    context.run_for(kLpoCycle * 3);
    EXPECT_EQ(cnr(), c.cnr_after) << c.csr;
    context.run_for(kLpoCycle * (c.increments_to_next_tcf - 3 - 1));
    EXPECT_FALSE(tcf()) << c.csr;
    context.run_for(kLpoCycle * 1);
    EXPECT_TRUE(tcf()) << c.csr;
  }
}

TEST_F(LptmrTest, DisablingResetsCnrAndTcf) {
  start(kPcsLpo | kPbyp, 2);
  context.run_for(10 * kLpoCycle);
  EXPECT_TRUE(irq());
  lptmr.write(kCsr, 4, 0);
  EXPECT_FALSE(tcf());
  EXPECT_FALSE(irq());
  EXPECT_EQ(cnr(), 0U);
  context.run_for(10 * kLpoCycle);
  EXPECT_EQ(cnr(), 0U);
}

TEST_F(LptmrTest, CountsOnItsOwnClockWhateverTheCoreClock) {
  start(kPcsLpo | kPbyp, 9);  // TCF 11 ms after TEN
  context.run_for(5 * kLpoCycle);
  context.clocks_.core_hz = 24e6;  // 24,000 core cycles per ms from now on
  change_clocks();
  context.run_for(6 * 24'000 - 1);
  EXPECT_FALSE(tcf());
  context.run_for(1);
  EXPECT_TRUE(tcf());
}

// The LPO does not care about the core clock: a core clock change in the
// middle of an LPO cycle (a stop mode's exit into PBE, say) leaves the rest
// of that cycle as it was. TCF 11 ms after TEN; 5.5 ms at 48 MHz, then
// 5.5 ms at 24 MHz.
TEST_F(LptmrTest, CoreClockChangeKeepsTheClockCycleInProgress) {
  start(kPcsLpo | kPbyp, 9);
  context.run_for(5 * kLpoCycle + kLpoCycle / 2);
  context.clocks_.core_hz = 24e6;
  change_clocks();
  context.run_for(11 * 12'000 - 2);
  EXPECT_FALSE(tcf());
  context.run_for(4);
  EXPECT_TRUE(tcf());
}

TEST_F(LptmrTest, StoppedPrescalerClockHoldsTheCount) {
  start(kPcsMcgirclk | kPbyp, 99);  // cppcheck-suppress badBitmaskCheck
  context.run_for(24 * 50 + 1);  // 50 cycles of 2 MHz (+1 for sync, 24 core cycles each)
  EXPECT_EQ(cnr(), 49U);
  context.clocks_.mcgirclk_hz = 0;  // MCG_C1 IRCLKEN cleared
  change_clocks();
  context.run_for(1'000'000);
  EXPECT_EQ(cnr(), 49U);
  EXPECT_FALSE(tcf());
  context.clocks_.mcgirclk_hz = 2e6;
  change_clocks();
  context.run_for(24 * 51 - 1);
  EXPECT_FALSE(tcf());
  context.run_for(1);
  EXPECT_TRUE(tcf());
}

class LptmrPulseTest : public LptmrTest {
 protected:
  LptmrPulseTest() { port_c.write(LptmrModel::kAlt2Pin * 4, 4, LptmrModel::kAlt2Mux << 8); }
  void pulse(Cycles high, Cycles low) {
    drive_alt2(true);
    context.run_for(high);
    drive_alt2(false);
    context.run_for(low);
  }
};

TEST_F(LptmrPulseTest, BypassedCountsEachAssertionOfTheSelectedPin) {
  const struct {
    std::uint32_t polarity;
    bool idle;  // the level between pulses
  } cases[] = {{0, false}, {kTpp, true}};
  for (const auto& c : cases) {
    drive_alt2(c.idle);
    start(kPbyp, 2, kTms | kTpsAlt2 | c.polarity | kTie);
    for (int n = 1; n <= 2; ++n) {
      drive_alt2(!c.idle);
      drive_alt2(c.idle);
      EXPECT_EQ(cnr(), static_cast<std::uint32_t>(n)) << c.polarity;
    }
    EXPECT_FALSE(tcf());
    drive_alt2(!c.idle);  // the third assertion: CNR = CMR increments
    EXPECT_TRUE(tcf()) << c.polarity;
    EXPECT_TRUE(irq());
    EXPECT_EQ(cnr(), 0U);
    drive_alt2(c.idle);
  }
}

TEST_F(LptmrPulseTest, PinWithAnotherMuxOrInputIsNotCounted) {
  start(kPbyp, 100, kTms | kTpsAlt2);
  port_c.write(LptmrModel::kAlt2Pin * 4, 4, 1 << 8);  // GPIO now
  pulse(10, 10);
  EXPECT_EQ(cnr(), 0U);
  lptmr.write(kCsr, 4, 0);
  port_c.write(LptmrModel::kAlt2Pin * 4, 4, LptmrModel::kAlt2Mux << 8);
  start(kPbyp, 100, kTms | 0x10);  // TPS = ALT1, PTA19: not driven
  pulse(10, 10);
  EXPECT_EQ(cnr(), 0U);
}

// With the glitch filter (PRESCALE = 2: 4 rising edges of the LPO) a level
// counts only once it has held for 4 clock edges.
TEST_F(LptmrPulseTest, GlitchFilterPassesOnlyLevelsThatHold) {
  start(kPcsLpo | Prescale(2), 100, kTms | kTpsAlt2);
  context.run_for(5 * kLpoCycle);  // the filter's output settles low
  pulse(3 * kLpoCycle, 5 * kLpoCycle);  // 3 edges: a glitch
  EXPECT_EQ(cnr(), 0U);
  drive_alt2(true);
  context.run_for(4 * kLpoCycle - 1);
  EXPECT_EQ(cnr(), 0U);
  context.run_for(1);
  EXPECT_EQ(cnr(), 1U);
}

}  // namespace
}  // namespace quillop::sim

namespace quillop::sim {
namespace {

// The hardware trigger asserts at each compare match, as TCF sets, whether
// TCF was still set from the match before or not: a module waiting for it
// (TSI0) sees every period.
TEST_F(LptmrTest, HardwareTriggerComesWithEveryCompareMatch) {
  std::vector<Cycles> triggers;
  lptmr.on_trigger = [&] { triggers.push_back(context.scheduler().now()); };
  lptmr.set_triggers_wanted(true);
  start(kPcsLpo | kPbyp, 9, 0);  // no TIE: TCF stays set after the first match
  context.run_for(35 * kLpoCycle);
  ASSERT_EQ(triggers.size(), 3U);
  EXPECT_TRUE(tcf());
  // The first increment takes one LPO cycle more; then one every cycle.
  EXPECT_EQ(triggers[1] - triggers[0], 10 * kLpoCycle);
  EXPECT_EQ(triggers[2] - triggers[1], 10 * kLpoCycle);
}

}  // namespace
}  // namespace quillop::sim
