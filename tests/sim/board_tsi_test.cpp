// TSI0 on the whole board in hardware-trigger mode while the chip sleeps:
// LPTMR0's trigger starts a scan of the touch slider's CH9 every 10 ms
// (GENCS STM), and a finger puts the count out of the TSHD range. With
// GENCS STPE set the module scans on in the low-power modes and its
// interrupt wakes the chip: from VLPS as any interrupt does, from LLS and
// VLLS3 through the LLWU, where TSI0 is module 4 (a wake-up from VLLS3 is
// a reset); with STPE clear it is disabled there and
// nothing wakes the chip.
#include <gtest/gtest.h>

#include <memory>

#include "tests/sim/test_image.h"

namespace quillop::sim {
namespace {

using testing::LoadImage;
using testing::ReadWord;
using testing::Symbol;
using testing::WriteWord;

constexpr std::uint32_t kStopmNormal = 0, kStopmVlps = 2, kStopmLls = 3, kStopmVlls = 4;
constexpr std::uint32_t kStpe = 1U << 5;

struct SleepCase {
  const char* rule;
  std::uint32_t stop_mode;
  std::uint32_t stpe;
  bool wakes;
};

class BoardTsiTest : public ::testing::TestWithParam<SleepCase> {};

TEST_P(BoardTsiTest, ATouchWakesTheChipOnlyWhileTheModuleScansInItsMode) {
  const SleepCase& c = GetParam();
  auto board = LoadImage("tsi_wake");
  ASSERT_TRUE(board);
  const std::uint32_t main = Symbol(*board, "image_main");
  board->add_breakpoint(main);
  ASSERT_EQ(board->run_until(board->now() + 1'000'000).reason, StopReason::kBreakpoint);
  board->remove_breakpoint(main);
  WriteWord(*board, "stop_mode", c.stop_mode);
  WriteWord(*board, "vlls_mode", 3);
  WriteWord(*board, "tsi_stpe", c.stpe);
  const std::uint32_t woke_from_vlls = Symbol(*board, "woke_from_vlls");
  board->add_breakpoint(woke_from_vlls);

  // A bare electrode counts inside TSHD: the scans go on, nothing wakes.
  board->run_for(0.05);
  EXPECT_EQ(ReadWord(*board, "wakes"), 0U) << c.rule;
  EXPECT_EQ(ReadWord(*board, "tsi_irqs"), 0U) << c.rule;

  board->set_touch(0.0);  // the finger on the CH9 end
  const StopInfo stop = board->run_until(board->now() + static_cast<Cycles>(0.0105 * 20'971'520));
  if (c.stop_mode == kStopmVlls) {
    // woke_from_vlls: the start-up after the wake-up reset found ACKISO set.
    EXPECT_EQ(stop.reason, c.wakes ? StopReason::kBreakpoint : StopReason::kLimit) << c.rule;
    return;
  }
  if (!c.wakes) {
    EXPECT_EQ(ReadWord(*board, "wakes"), 0U) << c.rule;
    EXPECT_EQ(ReadWord(*board, "tsi_irqs"), 0U) << c.rule;
    return;
  }
  EXPECT_GE(ReadWord(*board, "wakes"), 1U) << c.rule;
  EXPECT_GE(ReadWord(*board, "tsi_irqs"), 1U) << c.rule;
  EXPECT_EQ(ReadWord(*board, "last_count"), 1600U) << c.rule;
  EXPECT_EQ(ReadWord(*board, "last_pmstat"), 0x01U) << c.rule << ": back in RUN";
}

INSTANTIATE_TEST_SUITE_P(
    Modes, BoardTsiTest,
    ::testing::Values(SleepCase{"VLPS, STPE set: the interrupt wakes the core", kStopmVlps, kStpe, true},
                      SleepCase{"VLPS, STPE clear: no scan", kStopmVlps, 0, false},
                      SleepCase{"STOP, STPE clear: no scan", kStopmNormal, 0, false},
                      SleepCase{"LLS, STPE set: the LLWU's module 4 wakes the chip", kStopmLls, kStpe, true},
                      SleepCase{"LLS, STPE clear: no scan", kStopmLls, 0, false},
                      SleepCase{"VLLS3, STPE set: a wake-up reset through module 4", kStopmVlls, kStpe, true},
                      SleepCase{"VLLS3, STPE clear: no scan", kStopmVlls, 0, false}));

}  // namespace
}  // namespace quillop::sim
