// The power modes on the whole board: WFI with SLEEPDEEP enters the mode
// the SMC selects; LPTMR0 on the LPO wakes the core from VLPS at its clock's
// times, from LLS only through the LLWU, and from VLLS3 through a reset;
// the statistics count the time in each mode.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <memory>
#include <vector>

#include "tests/sim/test_image.h"

namespace quillop::sim {
namespace {

using testing::LoadImage;
using testing::ReadWord;
using testing::Symbol;
using testing::WriteWord;

constexpr std::uint32_t kLptmrCsr = 0x40040000;
constexpr double kCoreHz = 32768.0 * 640;  // FEI after reset
constexpr Cycles kMillisecond = 20'972;     // one LPO cycle, rounded up
// From the compare match to the handler's first register access: wake-up,
// entry, two instructions. Generous, but far below one LPO cycle.
constexpr Cycles kLatency = 100;
constexpr std::uint32_t kStopmVlps = 2, kStopmLls = 3, kStopmVlls = 4;

// The image stopped at image_main with its settings written.
std::unique_ptr<Board> Start(std::uint32_t stop_mode, std::uint32_t vlls_mode = 3,
                             std::uint32_t llwu_modules = 0, std::uint32_t llwu_pe2 = 0) {
  auto board = LoadImage("power_modes");
  if (!board) {
    return board;
  }
  const std::uint32_t main = Symbol(*board, "image_main");
  board->add_breakpoint(main);
  EXPECT_EQ(board->run_until(board->now() + 1'000'000).reason, StopReason::kBreakpoint);
  board->remove_breakpoint(main);
  WriteWord(*board, "stop_mode", stop_mode);
  WriteWord(*board, "vlls_mode", vlls_mode);
  WriteWord(*board, "llwu_modules", llwu_modules);
  WriteWord(*board, "llwu_pe2", llwu_pe2);
  return board;
}

double SecondsIn(const Board& board, const std::string& mode) {
  const std::vector<PowerModeTime>& modes = board.stats().power_modes;
  const auto it = std::find_if(modes.begin(), modes.end(),
                               [&](const PowerModeTime& each) { return each.mode == mode; });
  return it == modes.end() ? 0.0 : it->seconds;
}

// VLPS: the LPO and LPTMR0 run on; any enabled interrupt wakes the core,
// which goes back to RUN. TCF 11 LPO cycles after TEN, then every 10 ms.
TEST(BoardPowerModesTest, LptmrWakesTheCoreFromVlpsAtItsClocksTimes) {
  auto board = Start(kStopmVlps);
  ASSERT_TRUE(board);
  Cycles enabled = 0;
  std::vector<Cycles> flags;
  board->add_access_listener([&](const RegisterAccess& access) {
    if (access.write && access.address == kLptmrCsr && access.value == 0x41) {
      enabled = access.when;
    } else if (access.write && access.address == kLptmrCsr && access.value == 0xC1) {
      flags.push_back(access.when);
    }
  });
  const Cycles start = board->now();
  board->run_until(start + 105 * kMillisecond);

  ASSERT_EQ(flags.size(), 10U);
  for (std::size_t k = 0; k < flags.size(); ++k) {
    const double edge_ms = 11.0 + 10.0 * static_cast<double>(k);
    const auto due = enabled + static_cast<Cycles>(std::ceil(edge_ms * kCoreHz / 1000));
    EXPECT_GE(flags[k], due) << "flag " << k;
    EXPECT_LT(flags[k], due + kLatency) << "flag " << k;
  }
  EXPECT_EQ(ReadWord(*board, "lptmr_ticks"), 10U);
  EXPECT_EQ(ReadWord(*board, "wakes"), 10U);
  EXPECT_EQ(ReadWord(*board, "last_pmstat"), 0x01U);  // RUN again after the wake
  // Nearly all of the 105 ms asleep; RUN only for start-up and the handlers.
  EXPECT_GT(SecondsIn(*board, "VLPS"), 0.104);
  EXPECT_LT(SecondsIn(*board, "RUN"), 0.001);
  EXPECT_TRUE(board->warnings().empty()) << board->warnings().front();
}

// LLS: the pending LPTMR0 interrupt alone does not wake the core; with
// LLWU_ME WUME0 the LLWU does.
TEST(BoardPowerModesTest, InLlsOnlyTheLlwuWakesTheCore) {
  const struct {
    std::uint32_t llwu_modules, wakes;
  } cases[] = {{0x00, 0}, {0x01, 10}};
  for (const auto& c : cases) {
    auto board = Start(kStopmLls, 3, c.llwu_modules);
    ASSERT_TRUE(board);
    board->run_until(board->now() + 105 * kMillisecond);
    EXPECT_EQ(ReadWord(*board, "wakes"), c.wakes) << c.llwu_modules;
    EXPECT_EQ(ReadWord(*board, "lptmr_ticks"), c.wakes) << c.llwu_modules;
    EXPECT_GT(SecondsIn(*board, "LLS"), 0.104) << c.llwu_modules;
  }
}

// LLS: SW1 pulls PTC3, the LLWU's input P7, low; with WUPE7 on falling
// edges (LLWU_PE2 = 0x80) the press wakes the core, with nothing pending in
// the NVIC, and the release does not. Without WUPE7 nothing wakes it.
TEST(BoardPowerModesTest, InLlsAButtonOnAnLlwuPinWakesTheCore) {
  const struct {
    std::uint32_t llwu_pe2, wakes;
  } cases[] = {{0x00, 0}, {0x80, 1}};
  for (const auto& c : cases) {
    auto board = Start(kStopmLls, 3, 0, c.llwu_pe2);
    ASSERT_TRUE(board);
    board->run_until(board->now() + 5 * kMillisecond);
    EXPECT_EQ(ReadWord(*board, "wakes"), 0U);
    board->press(Button::kSw1);
    board->run_until(board->now() + 2 * kMillisecond);
    EXPECT_EQ(ReadWord(*board, "wakes"), c.wakes) << c.llwu_pe2;
    EXPECT_EQ(ReadWord(*board, "last_pmstat"), c.wakes != 0 ? 0x01U : 0U) << "RUN after the wake";
    board->release(Button::kSw1);
    board->run_until(board->now() + 2 * kMillisecond);
    EXPECT_EQ(ReadWord(*board, "wakes"), c.wakes) << c.llwu_pe2;
    EXPECT_EQ(ReadWord(*board, "lptmr_ticks"), 0U) << "LPTMR0 has not yet matched";
    EXPECT_GT(SecondsIn(*board, "LLS"), 0.008) << c.llwu_pe2;
  }
}

// VLLS3: the LLWU's wake-up is a reset; the image starts again and finds
// ACKISO set and the LLWU's flag for LPTMR0.
TEST(BoardPowerModesTest, WakeUpFromVllsIsAReset) {
  auto board = Start(kStopmVlls, 3, 0x01);
  ASSERT_TRUE(board);
  board->run_until(board->now() + 30 * kMillisecond);
  EXPECT_EQ(board->stats().chip_resets, 1U);
  EXPECT_EQ(ReadWord(*board, "boot_regsc"), 0x0CU);  // ACKISO, REGONS
  EXPECT_EQ(ReadWord(*board, "boot_llwu_f3"), 0x01U);
  EXPECT_EQ(board->reg(Reg::PC), Symbol(*board, "woke_from_vlls"));
  EXPECT_GT(SecondsIn(*board, "VLLS3"), 0.010);
}

// A stop mode entered from PEE (tests/images/mcg_stop.S). A stop that
// disables the PLL (STOP with MCG_C5 PLLSTEN0 = 0; VLPS and LLS whatever
// PLLSTEN0 says) ends in PBE: C1[CLKS] and S[CLKST] 10, PLLST 1, LOCK0 clear
// without LOLS0, and the firmware waits for LOCK0 before CLKS = 00 takes it
// back to PEE. STOP with PLLSTEN0 = 1 and the partial stop PSTOP1 return in
// PEE with the PLL locked.
TEST(BoardMcgStopTest, StopFromPeeReturnsInPbeUnlessThePllRunsOn) {
  const struct {
    const char* name;
    std::uint32_t stop_mode, stopctrl, pllsten0;
    bool pee;
  } cases[] = {
      {"STOP", 0, 0x03, 0, false},  {"STOP, PLLSTEN0", 0, 0x03, 1, true},
      {"VLPS", 2, 0x03, 0, false},  {"VLPS, PLLSTEN0", 2, 0x03, 1, false},
      {"LLS", 3, 0x03, 0, false},   {"PSTOP1", 0, 0x43, 0, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto board = LoadImage("mcg_stop");
    ASSERT_TRUE(board);
    const std::uint32_t main = Symbol(*board, "image_main");
    board->add_breakpoint(main);
    ASSERT_EQ(board->run_until(board->now() + 1'000'000).reason, StopReason::kBreakpoint);
    board->remove_breakpoint(main);
    WriteWord(*board, "stop_mode", c.stop_mode);
    WriteWord(*board, "stopctrl", c.stopctrl);
    WriteWord(*board, "pllsten0", c.pllsten0);
    testing::RunToDone(*board);
    const std::uint32_t woke_s = ReadWord(*board, "woke_s");
    EXPECT_EQ((woke_s >> 2) & 3U, c.pee ? 3U : 2U) << "CLKST at the wake";
    EXPECT_EQ(ReadWord(*board, "woke_c1") >> 6, c.pee ? 0U : 2U) << "CLKS at the wake";
    EXPECT_EQ(woke_s & 0xE0U, c.pee ? 0x60U : 0x20U) << "LOLS0, LOCK0, PLLST at the wake";
    if (c.pee) {
      EXPECT_EQ(ReadWord(*board, "lock_polls"), 1U);
    } else {
      EXPECT_GT(ReadWord(*board, "lock_polls"), 1U) << "the PLL locks again";
    }
    EXPECT_EQ(ReadWord(*board, "final_s"), 0x6EU) << "PEE: LOCK0, PLLST, CLKST 11, OSCINIT0";
    EXPECT_TRUE(board->warnings().empty()) << board->warnings().front();
  }
}

// After VLPS from PEE the core runs at PBE's 4 MHz (8 MHz crystal, OUTDIV1
// = 1) until LOCK0: the lock time, 150 us + 1075 periods of the 4 MHz PLL
// reference (418.75 us from the wake), less the handler's entry, from its
// MCG_S read to the first one that shows LOCK0.
TEST(BoardMcgStopTest, RelockAfterVlpsTakesTheLockTime) {
  constexpr std::uint32_t kMcgS = 0x40064006;
  auto board = LoadImage("mcg_stop");
  ASSERT_TRUE(board);
  const std::uint32_t main = Symbol(*board, "image_main");
  board->add_breakpoint(main);
  ASSERT_EQ(board->run_until(board->now() + 1'000'000).reason, StopReason::kBreakpoint);
  board->remove_breakpoint(main);
  WriteWord(*board, "stop_mode", 2);
  WriteWord(*board, "stopctrl", 3);
  bool asleep = false;
  Cycles woke = 0, locked = 0;
  board->add_access_listener([&](const RegisterAccess& access) {
    if (access.write && access.address == kLptmrCsr && access.value == 0x41) {
      asleep = true;  // TEN: the WFI comes next
    }
    if (!asleep || access.write || access.address != kMcgS) {
      return;
    }
    if (woke == 0) {
      woke = access.when;  // the handler's read, in PBE
      EXPECT_EQ(access.value & 0x4CU, 0x08U) << "CLKST 10, LOCK0 clear";
    } else if (locked == 0 && (access.value & 0x40) != 0) {
      locked = access.when;
    }
  });
  testing::RunToDone(*board);
  ASSERT_NE(woke, 0U);
  ASSERT_NE(locked, 0U);
  const double seconds = static_cast<double>(locked - woke) / 4e6;
  EXPECT_GT(seconds, 410e-6);
  EXPECT_LT(seconds, 420e-6);
}

}  // namespace
}  // namespace quillop::sim
