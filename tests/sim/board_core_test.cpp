// The core's system behaviour on the board, each case stating the rule of
// the ARMv6-M Architecture Reference Manual (or the KL46Z's) it checks, on
// the `core` test image.
#include <gtest/gtest.h>

#include <vector>

#include "tests/sim/test_image.h"

namespace quillop::sim {
namespace {

using testing::LoadImage;
using testing::ReadWord;
using testing::RunToDone;
using testing::Symbol;
using testing::WriteWord;

std::unique_ptr<Board> CoreCase(unsigned selector, const BoardOptions& options = {}) {
  auto board = LoadImage("core", options);
  if (board) {
    WriteWord(*board, "core_case", selector);
  }
  return board;
}

// The cycles between successive entries into `handler`.
std::vector<Cycles> EntryIntervals(Board& board, std::uint32_t handler, unsigned entries) {
  board.add_breakpoint(handler);
  std::vector<Cycles> stamps;
  while (stamps.size() < entries) {
    const StopInfo stop = board.run_until(board.now() + 10'000'000);
    if (stop.reason != StopReason::kBreakpoint) {
      ADD_FAILURE() << "stopped for " << to_string(stop.reason);
      break;
    }
    stamps.push_back(stop.when);
  }
  board.remove_breakpoint(handler);
  std::vector<Cycles> intervals;
  for (std::size_t i = 1; i < stamps.size(); ++i) {
    intervals.push_back(stamps[i] - stamps[i - 1]);
  }
  return intervals;
}

// SysTick counts RVR + 1 clocks per period; CLKSOURCE 1 is the processor
// clock, 0 the external reference, which the KL46Z makes the core clock / 16.
// The handler is entered at the next instruction boundary after the tick,
// so each entry may lag by up to one instruction of the waiting loop, and
// the lags do not add up.
TEST(SysTick, FiresEveryReloadPlusOneClocksOfTheSelectedSource) {
  constexpr Cycles kLag = 4;
  struct Case {
    unsigned selector;
    Cycles period;
  };
  for (const Case c : {Case{0, 1000}, Case{1, Cycles{100} * 16}}) {
    SCOPED_TRACE(c.selector);
    auto board = CoreCase(c.selector);
    ASSERT_TRUE(board);
    const std::vector<Cycles> intervals = EntryIntervals(*board, Symbol(*board, "SysTick_Handler"), 9);
    Cycles total = 0;
    for (const Cycles interval : intervals) {
      EXPECT_NEAR(static_cast<double>(interval), static_cast<double>(c.period), kLag);
      total += interval;
    }
    EXPECT_NEAR(static_cast<double>(total), static_cast<double>(c.period * intervals.size()), kLag);
  }
}

// Thread mode runs on PSP once CONTROL.SPSEL is set; an exception from it
// stacks its frame on PSP and returns with EXC_RETURN 0xFFFFFFFD; handlers
// always run on MSP, which the frames then never touch. A PendSV that swaps
// the process stack switches threads, as an RTOS does.
TEST(ProcessStack, PendSvSwitchesTwoThreadsWhileHandlersStayOnTheMainStack) {
  auto board = CoreCase(2);
  ASSERT_TRUE(board);
  board->add_breakpoint(Symbol(*board, "task_a"));
  ASSERT_EQ(board->run_until(board->now() + 1'000'000).reason, StopReason::kBreakpoint);
  board->remove_breakpoint(Symbol(*board, "task_a"));
  const std::uint32_t main_sp = board->reg(Reg::MSP);
  board->add_breakpoint(Symbol(*board, "PendSV_Handler"));
  std::vector<std::uint32_t> frames;
  for (int i = 0; i < 4; ++i) {
    ASSERT_EQ(board->run_until(board->now() + 10'000'000).reason, StopReason::kBreakpoint);
    EXPECT_EQ(board->reg(Reg::LR), 0xFFFFFFFDU);
    EXPECT_EQ(board->reg(Reg::CONTROL) & 2U, 0U) << "SPSEL reads 0 in handler mode";
    EXPECT_EQ(board->reg(Reg::SP), main_sp);
    EXPECT_EQ(board->reg(Reg::MSP), main_sp);
    frames.push_back(board->reg(Reg::PSP));
  }
  // The frames alternate between the two threads' stacks.
  EXPECT_NE(frames[0], frames[1]);
  EXPECT_EQ(frames[0], frames[2]);
  EXPECT_EQ(frames[1], frames[3]);
  board->remove_breakpoint(Symbol(*board, "PendSV_Handler"));
  board->run_until(board->now() + 20'000);
  EXPECT_GT(ReadWord(*board, "task_a_count"), 100U);
  EXPECT_GT(ReadWord(*board, "task_b_count"), 100U);
  EXPECT_FALSE(board->fault().has_value());
}

// MSP and PSP are two stack pointers: the main stack's high-water mark is
// MSP's alone, the threads' frames on PSP do not count against it.
TEST(ProcessStack, EachStackPointerHasItsOwnLowestValue) {
  auto board = CoreCase(2);
  ASSERT_TRUE(board);
  const std::uint32_t initial_msp = board->read_word(0);  // vector table word 0
  board->run_until(board->now() + 100'000);
  ASSERT_FALSE(board->fault().has_value());
  const BoardStats& stats = board->stats();
  EXPECT_LE(stats.lowest_sp, initial_msp);
  EXPECT_GT(stats.lowest_sp, initial_msp - 256) << "MSP holds only SysTick's and PendSV's frames";
  // Each thread's stack is 256 bytes, A's below B's.
  EXPECT_GE(stats.lowest_psp, Symbol(*board, "stack_a"));
  EXPECT_LT(stats.lowest_psp, Symbol(*board, "stack_b_top") - 32);
}

// VTOR moves the vector table: exceptions then take their handlers from it.
TEST(VectorTable, MovedToSramTheExceptionTakesTheNewHandler) {
  auto board = CoreCase(3);
  ASSERT_TRUE(board);
  board->add_breakpoint(Symbol(*board, "SysTick_Handler"));
  RunToDone(*board);
  EXPECT_EQ(ReadWord(*board, "ticks"), 10U);
  EXPECT_EQ(board->read_word(0xE000ED08), Symbol(*board, "sram_vectors"));
}

// A pending exception taken at the return of another is tail-chained: the
// frame stays stacked, so the second handler starts on the same SP.
TEST(TailChaining, TheSecondHandlerRunsOnTheFirstOnesFrame) {
  auto board = CoreCase(4);
  ASSERT_TRUE(board);
  RunToDone(*board);
  EXPECT_EQ(ReadWord(*board, "irq1_ipsr"), 17U);
  EXPECT_NE(ReadWord(*board, "irq0_sp"), 0U);
  EXPECT_EQ(ReadWord(*board, "irq1_sp"), ReadWord(*board, "irq0_sp"));
}

// EXC_RETURN must be 0xFFFFFFF1, F9 or FD; any other value in handler mode
// raises HardFault (INVPC).
TEST(ExceptionReturn, AnInvalidValueIsAHardFault) {
  auto board = CoreCase(5);
  ASSERT_TRUE(board);
  const StopInfo stop = board->run_until(board->now() + 1'000'000);
  ASSERT_EQ(stop.reason, StopReason::kHandlerLoop) << to_string(stop.reason);
  ASSERT_TRUE(board->fault());
  EXPECT_EQ(board->fault()->name, "HardFault");
  EXPECT_NE(board->fault()->cause.find("EXC_RETURN"), std::string::npos) << board->fault()->cause;
}

// SCR.SLEEPONEXIT: returning to thread mode from the last handler sleeps
// again, so the thread after WFI never runs while handlers keep running.
TEST(SleepOnExit, HandlersRunAndTheThreadDoesNot) {
  auto board = CoreCase(6);
  ASSERT_TRUE(board);
  board->run_until(board->now() + 50'000);
  EXPECT_GE(ReadWord(*board, "ticks"), 40U);
  EXPECT_EQ(ReadWord(*board, "thread_after_wfi"), 0U);
}

// A handler that loops forever through a register, as vendor default
// handlers do, and that nothing can preempt, is stuck like `b .`.
TEST(StuckHandler, ALoopThroughARegisterIsReported) {
  auto board = CoreCase(7);
  ASSERT_TRUE(board);
  const StopInfo stop = board->run_until(board->now() + 1'000'000);
  ASSERT_EQ(stop.reason, StopReason::kHandlerLoop) << to_string(stop.reason);
  ASSERT_TRUE(board->fault());
  EXPECT_EQ(board->fault()->name, "IRQ 2 (DMA2_IRQHandler)");
  EXPECT_LT(stop.when, 10'000U);
}

// Semihosting (BKPT 0xAB) answers SYS_WRITE0 and SYS_EXIT_EXTENDED when it
// is on; off, the BKPT is a HardFault on a chip without a debugger.
TEST(Semihosting, WritesAndExitsWithTheFirmwaresStatusOnlyWhenOn) {
  BoardOptions on;
  on.semihosting = true;
  auto board = CoreCase(8, on);
  ASSERT_TRUE(board);
  const StopInfo stop = board->run_until(board->now() + 1'000'000);
  ASSERT_EQ(stop.reason, StopReason::kExit) << to_string(stop.reason);
  EXPECT_EQ(board->exit_code(), 3);
  EXPECT_EQ(board->semihosting_output(), "hello from the core\n");

  auto off = CoreCase(8);
  ASSERT_TRUE(off);
  EXPECT_EQ(off->run_until(off->now() + 1'000'000).reason, StopReason::kHandlerLoop);
  EXPECT_EQ(off->fault()->name, "HardFault");
}

// A watchpoint stops right after the instruction that made the access,
// with its address and value; a breakpoint before its instruction runs,
// at any address (not only where a block starts).
TEST(Debugging, WatchpointsStopAfterTheAccessAndBreakpointsBeforeTheInstruction) {
  auto board = CoreCase(0);
  ASSERT_TRUE(board);
  const std::uint32_t ticks = Symbol(*board, "ticks");
  board->add_watchpoint(ticks, 4, WatchKind::kWrite);
  // First the start-up's zeroing of .bss writes it.
  const StopInfo zeroed = board->run_until(board->now() + 10'000'000);
  ASSERT_EQ(zeroed.reason, StopReason::kWatchpoint) << to_string(zeroed.reason);
  EXPECT_EQ(zeroed.value, 0U);
  EXPECT_LT(zeroed.pc, Symbol(*board, "image_main"));
  for (std::uint32_t expected = 1; expected <= 3; ++expected) {
    const StopInfo stop = board->run_until(board->now() + 10'000'000);
    ASSERT_EQ(stop.reason, StopReason::kWatchpoint) << to_string(stop.reason);
    EXPECT_EQ(stop.address, ticks);
    EXPECT_TRUE(stop.write);
    EXPECT_EQ(stop.value, expected);
    EXPECT_EQ(board->read_word(ticks), expected);
    // The STR (the handler's fourth instruction) is done; PC is at the next.
    EXPECT_EQ(stop.pc, Symbol(*board, "SysTick_Handler") + 8);
  }
  board->remove_watchpoint(ticks, 4, WatchKind::kWrite);
  // The handler's third instruction: no block starts there.
  const std::uint32_t inside = Symbol(*board, "SysTick_Handler") + 4;
  board->add_breakpoint(inside);
  const StopInfo stop = board->run_until(board->now() + 10'000'000);
  ASSERT_EQ(stop.reason, StopReason::kBreakpoint);
  EXPECT_EQ(stop.pc, inside);
  EXPECT_EQ(board->read_word(ticks), 3U) << "the increment has not been stored yet";
}

// run_for() is bounded in virtual seconds: a core clock that halves during
// the run must not stretch it (its cycle limit was computed at the old rate).
TEST(VirtualTime, RunForEndsOnTimeAcrossACoreClockChange) {
  auto board = CoreCase(9);
  ASSERT_TRUE(board);
  const double fast_hz = board->clocks().core_hz;
  board->run_for(0.01);
  EXPECT_DOUBLE_EQ(board->clocks().core_hz, fast_hz / 2);
  EXPECT_NEAR(board->seconds(), 0.01, 1e-6);
  // The seconds of the stamps keep rising across the change.
  EXPECT_GT(board->seconds_at(board->now()), 0.0099);
}

}  // namespace
}  // namespace quillop::sim
