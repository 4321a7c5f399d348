// The cycle model: known instruction sequences take the Cortex-M0+'s
// cycles, measured between breakpoints on the running image.
#include <gtest/gtest.h>

#include "tests/sim/test_image.h"

namespace quillop::sim {
namespace {

using testing::LoadImage;
using testing::Symbol;
using testing::WriteWord;

constexpr std::uint32_t kSpinMagic = 0x5350494E;

// Cycles from reaching `from` to reaching `to`.
Cycles Between(Board& board, const char* from, const char* to) {
  const std::uint32_t start = Symbol(board, from);
  const std::uint32_t end = Symbol(board, to);
  board.add_breakpoint(start);
  EXPECT_EQ(board.run_until(board.now() + 1'000'000).reason, StopReason::kBreakpoint);
  EXPECT_EQ(board.reg(Reg::PC), start);
  board.remove_breakpoint(start);
  const Cycles begin = board.now();
  board.add_breakpoint(end);
  EXPECT_EQ(board.run_until(board.now() + 1'000'000).reason, StopReason::kBreakpoint);
  EXPECT_EQ(board.reg(Reg::PC), end);
  board.remove_breakpoint(end);
  return board.now() - begin;
}

struct Sequence {
  const char* from;
  const char* to;
  Cycles cycles;
};

class CycleTest : public ::testing::TestWithParam<Sequence> {};

TEST_P(CycleTest, TakesTheCortexM0PlusCycles) {
  auto board = LoadImage("cycles");
  ASSERT_TRUE(board);
  WriteWord(*board, "spin_magic", kSpinMagic);
  WriteWord(*board, "spin_count", 10);
  EXPECT_EQ(Between(*board, GetParam().from, GetParam().to), GetParam().cycles);
}

INSTANTIATE_TEST_SUITE_P(
    Sequences, CycleTest,
    ::testing::Values(
        Sequence{"seq_alu_begin", "seq_alu_end", 6},         // 1 each, MULS too
        Sequence{"seq_mem_begin", "seq_mem_end", 17},        // 2 per load/store, 1+N for LDM/STM
        Sequence{"seq_call_begin", "seq_call_end", 11},      // BL 3, PUSH 1+N, POP {PC} 3+N
        Sequence{"seq_branch_begin", "seq_branch_end", 6},   // B<c> 1 or 2, B 2
        Sequence{"seq_bx_begin", "seq_bx_end", 4},           // BX 2
        Sequence{"spin_begin", "spin_end", 17 * 10 + 3}));   // a loop: taken and not taken

// The same program takes the same cycles with breakpoints or without.
TEST(CycleTest, BreakpointsDoNotChangeTime) {
  auto plain = LoadImage("cycles");
  auto stopped = LoadImage("cycles");
  ASSERT_TRUE(plain && stopped);
  for (Board* board : {plain.get(), stopped.get()}) {
    WriteWord(*board, "spin_magic", kSpinMagic);
    WriteWord(*board, "spin_count", 25);
  }
  testing::RunToDone(*plain);
  Between(*stopped, "seq_mem_begin", "seq_bx_end");
  testing::RunToDone(*stopped);
  EXPECT_EQ(plain->now(), stopped->now());
  EXPECT_EQ(plain->stats().instructions, stopped->stats().instructions);
}

}  // namespace
}  // namespace quillop::sim
