// Exception entry and return, the NVIC's priorities and PRIMASK, on the
// running core.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "tests/sim/test_image.h"

namespace quillop::sim {
namespace {

using testing::LoadImage;
using testing::ReadWord;
using testing::RunToDone;
using testing::Symbol;
using testing::WriteWord;

constexpr std::uint32_t kNvicIser = 0xE000E100;
constexpr std::uint32_t kNvicIspr = 0xE000E200;

// r0..r12, SP, the final flags: what the computation left.
std::array<std::uint32_t, 15> Result(Board& board) {
  std::array<std::uint32_t, 15> words{};
  const std::uint32_t base = Symbol(board, "result");
  for (std::size_t i = 0; i < words.size(); ++i) {
    words[i] = board.read_word(base + static_cast<std::uint32_t>(4 * i));
  }
  return words;
}

std::array<std::uint32_t, 15> Undisturbed() {
  auto board = LoadImage("preserve");
  if (!board) {
    return {};
  }
  WriteWord(*board, "preserve_pit_ldval", 0);
  RunToDone(*board);
  EXPECT_EQ(ReadWord(*board, "interrupts"), 0U);
  return Result(*board);
}

void WriteBus(Board& board, std::uint32_t address, std::uint32_t value) {
  const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), 0, 0, 0};
  ASSERT_TRUE(board.write_memory(address, bytes));
}

class PreserveTest : public ::testing::TestWithParam<std::uint32_t> {};

// PIT interrupts at several periods land on block boundaries all over the
// computation.
TEST_P(PreserveTest, TimerInterruptsChangeNothing) {
  const auto expected = Undisturbed();
  auto board = LoadImage("preserve");
  ASSERT_TRUE(board);
  WriteWord(*board, "preserve_pit_ldval", GetParam());
  RunToDone(*board);
  EXPECT_GT(ReadWord(*board, "interrupts"), 20U);
  EXPECT_EQ(Result(*board), expected);
}

INSTANTIATE_TEST_SUITE_P(Periods, PreserveTest, ::testing::Values(37U, 101U, 997U));

// Interrupts pended by the debugger after single steps land on arbitrary
// instructions, inside blocks too.
TEST(PreserveTest, InterruptsOnArbitraryInstructionsChangeNothing) {
  const auto expected = Undisturbed();
  auto board = LoadImage("preserve");
  ASSERT_TRUE(board);
  WriteWord(*board, "preserve_pit_ldval", 0);
  const std::uint32_t done = Symbol(*board, "image_done");
  board->add_breakpoint(done);
  std::uint32_t seed = 12345;
  auto next = [&](std::uint32_t range) {
    seed = seed * 1103515245U + 12345U;
    return (seed >> 16) % range;
  };
  bool enabled = false;
  unsigned pended = 0;
  for (;;) {
    const StopInfo stop = board->run_until(board->now() + 20 + next(200));
    if (stop.reason == StopReason::kBreakpoint) {
      break;
    }
    ASSERT_EQ(stop.reason, StopReason::kLimit);
    for (std::uint32_t n = next(6); n > 0; --n) {
      board->step();
    }
    if (board->reg(Reg::PC) == done) {
      break;
    }
    if (!enabled && board->reg(Reg::PC) == Symbol(*board, "compute_loop")) {
      WriteBus(*board, kNvicIser, 1);  // IRQ 0, once the computation runs
      enabled = true;
    }
    if (enabled && (board->reg(Reg::XPSR) & 0x3FU) == 0) {
      WriteBus(*board, kNvicIspr, 1);
      ++pended;
    }
  }
  EXPECT_GT(pended, 100U);
  EXPECT_EQ(ReadWord(*board, "interrupts"), pended);
  EXPECT_EQ(Result(*board), expected);
}

// EPSR.T reads as 1 from reset on, in thread mode and in a handler (IPSR
// holds the exception number: PIT is IRQ 22, exception 38), and survives a
// debugger's write of the flags.
TEST(XpsrTest, CarriesTheThumbBitFromReset) {
  constexpr std::uint32_t kThumb = 0x01000000;
  auto board = LoadImage("preserve");
  ASSERT_TRUE(board);
  EXPECT_EQ(board->reg(Reg::XPSR), kThumb);

  WriteWord(*board, "preserve_pit_ldval", 101);
  const std::uint32_t handler = Symbol(*board, "PIT_IRQHandler");
  board->add_breakpoint(handler);
  const StopInfo stop = board->run_until(board->now() + 1'000'000);
  ASSERT_EQ(stop.reason, StopReason::kBreakpoint);
  ASSERT_EQ(board->reg(Reg::PC), handler);
  EXPECT_EQ(board->reg(Reg::XPSR) & 0x0FFFFFFFU, kThumb | 38U);

  board->set_reg(Reg::XPSR, 0x80000000U | 38U);
  EXPECT_EQ(board->reg(Reg::XPSR), 0x80000000U | kThumb | 38U);
}

std::vector<std::uint8_t> Order(Board& board) {
  std::vector<std::uint8_t> order(ReadWord(board, "order_count"));
  EXPECT_TRUE(board.read_memory(Symbol(board, "order"), order));
  return order;
}

// Priorities order pending interrupts, PRIMASK defers them without losing
// any, a higher priority preempts a handler, and among equals the lower
// number goes first.
TEST(NvicTest, OrdersDefersAndPreempts) {
  auto board = LoadImage("nvic");
  ASSERT_TRUE(board);
  RunToDone(*board);
  EXPECT_EQ(ReadWord(*board, "masked_count"), 0U);
  EXPECT_EQ(Order(*board), (std::vector<std::uint8_t>{1, 2, 0, 0x10, 1, 0x20, 1, 3}));
  // Taken right after CPSIE: the interrupted instruction is the next one.
  EXPECT_EQ(ReadWord(*board, "first_return"), Symbol(*board, "after_cpsie"));
  // Every entry and return was counted.
  EXPECT_EQ(board->stats().exceptions[16 + 1].entries, 3U);
  EXPECT_EQ(board->stats().exceptions[16 + 2].entries, 1U);
  EXPECT_GE(board->stats().exceptions[16 + 1].min_cycles, 30U);
}

}  // namespace
}  // namespace quillop::sim
