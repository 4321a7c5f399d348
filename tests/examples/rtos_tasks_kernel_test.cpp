// The rtos_tasks example's kernel where a script cannot reach: the stacks
// its tasks and handlers run on, and its stack guard.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <string_view>

#include "sim/board.h"
#include "sim/image/elf.h"

namespace quillop::sim {
namespace {

constexpr double kCoreClockHz = 48e6;

Cycles At(double seconds) { return static_cast<Cycles>(seconds * kCoreClockHz); }

Board RtosTasks() {
  BoardOptions options;
  options.host_baud = 115200;
  return Board(LoadElfFile(std::string(QUILLOP_FIRMWARE_DIR) + "/examples/rtos_tasks.elf"), options);
}

std::uint32_t Symbol(const Board& board, std::string_view name) {
  const auto address = board.symbol(name);
  EXPECT_TRUE(address.has_value()) << "no symbol " << name;
  return address.value_or(0);
}

// Between ticks, with every task asleep, the idle task waits in WFI: thread
// mode (IPSR 0) with CONTROL.SPSEL set, SP being PSP in the idle task's
// stack (at its top: the idle loop uses none), and MSP back at the top of
// the main stack, which SVC_Handler gave back to the handlers.
TEST(RtosTasksKernel, TasksRunInThreadModeOnPspAndTheHandlersKeepTheWholeMainStack) {
  Board board = RtosTasks();
  ASSERT_EQ(board.run_until(At(0.2)).reason, StopReason::kLimit);
  EXPECT_EQ(board.reg(Reg::XPSR) & 0x3FU, 0U);
  EXPECT_EQ(board.reg(Reg::CONTROL) & 2U, 2U);
  EXPECT_EQ(board.reg(Reg::SP), board.reg(Reg::PSP));
  const std::uint32_t idle_stack = Symbol(board, "_ZN6kernel12_GLOBAL__N_112g_idle_stackE");
  EXPECT_GE(board.reg(Reg::PSP), idle_stack);
  EXPECT_LE(board.reg(Reg::PSP), idle_stack + 64 * 4);
  EXPECT_EQ(board.reg(Reg::MSP), Symbol(board, "__initial_sp"));
}

// The lowest word of every task stack holds a guard pattern; a task that
// has overwritten it has overflowed, and the kernel stops at the task's
// next switch, naming it.
TEST(RtosTasksKernel, AnOverwrittenStackGuardStopsTheKernelAtThatTasksNextSwitch) {
  Board board = RtosTasks();
  // B sleeps until 0.5 s; its stack overflows meanwhile.
  ASSERT_EQ(board.run_until(At(0.4)).reason, StopReason::kLimit);
  ASSERT_EQ(board.transcript().find("B tick"), std::string::npos);
  const std::uint8_t clobbered[4] = {0, 0, 0, 0};
  ASSERT_TRUE(board.write_memory(Symbol(board, "_ZN12_GLOBAL__N_19g_stack_bE"), clobbered));

  const StopInfo stop = board.run_until(At(0.6));
  EXPECT_EQ(stop.reason, StopReason::kHandlerLoop) << to_string(stop.reason);
  ASSERT_TRUE(board.fault().has_value());
  EXPECT_EQ(board.fault()->name, "PendSV");
  EXPECT_GT(stop.when, At(0.5));
  board.finish_frames_in_flight();
  const std::string& text = board.transcript();
  const std::string report = "\r\nstack overflow in task B\r\n";
  ASSERT_GE(text.size(), report.size());
  EXPECT_EQ(text.substr(text.size() - report.size()), report) << text;
  EXPECT_NE(text.find("A tick 1\r\n"), std::string::npos) << text;
}

}  // namespace
}  // namespace quillop::sim
