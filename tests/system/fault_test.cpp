// Faults and resets: no crystal, a reset in the middle of a round, and the
// exceptions that stop the firmware for good.
#include <gtest/gtest.h>

#include <algorithm>
#include <ostream>
#include <string>

#include "tests/system/firmware_board.h"
#include "tests/system/player.h"

namespace quillop::system_test {
namespace {

// Without a crystal the clock set-up (SystemInit's SetUpClockTree) waits
// forever: main never runs and nothing is ever sent.
TEST(Faults, WithoutACrystalNothingIsEverSent) {
  sim::BoardOptions options;
  options.crystal_present = false;
  FirmwareBoard fw(options);
  EXPECT_FALSE(fw.RunTo(fw.Symbol("main"), 0.1));  // start-up takes about a millisecond
  const sim::ElfSymbol* at = fw.board().symbol_at(fw.board().reg(sim::Reg::PC));
  ASSERT_NE(at, nullptr);
  EXPECT_EQ(at->name, "SetUpClockTree");
  EXPECT_EQ(fw.board().transcript(), "");
  EXPECT_EQ(fw.board().leds(), sim::LedState{});
}

// Pressed while a guess is awaited: the firmware starts over from reset,
// with every byte of its data zero and the banner first.
TEST(Faults, AResetInTheMiddleOfARoundStartsOverWithTheBannerAndZeroData) {
  FirmwareBoard fw;
  ASSERT_TRUE(Player(fw).WaitForPrompt());
  fw.Send("s");
  ASSERT_TRUE(fw.WaitFor(kStarted));
  fw.Run(0.3);
  ASSERT_NE(fw.Count(), 0U);  // the round's stopwatch is running
  const std::size_t before = fw.board().transcript().size();
  fw.board().reset();
  ASSERT_TRUE(fw.RunTo(fw.Symbol("main")));
  const std::vector<std::uint8_t> data = fw.ReadMemory(fw.MyData(), DriverData::kSize);
  EXPECT_EQ(std::count(data.begin(), data.end(), 0), static_cast<long>(DriverData::kSize));
  ASSERT_TRUE(fw.WaitFor(kPrompt));
  EXPECT_EQ(fw.board().transcript().substr(before), kBanner + kPrompt);
}

// An exception without a handler of its own: the core loops in the default
// handler, the board names it, the LEDs stay as they were and nothing more
// is sent.
struct Stray {
  const char* name;
  std::uint32_t address;  // a system control or NVIC register
  std::uint32_t value;
  unsigned exception;
};

void PrintTo(const Stray& stray, std::ostream* out) { *out << stray.name; }

class StrayException : public ::testing::TestWithParam<Stray> {};

TEST_P(StrayException, StopsTheFirmwareSilentlyAndIsReported) {
  const Stray& stray = GetParam();
  FirmwareBoard fw;
  Player player(fw);
  player.PlayRound({Wrong(10)});  // red alone, the display showing the magic number
  fw.Run(0.2);
  const sim::LedState leds = fw.board().leds();
  const std::string sent = fw.board().transcript();
  ASSERT_EQ(fw.TxWaiting(), 0U);
  if (stray.exception >= 16) {
    const std::uint32_t bit = 1U << (stray.exception - 16);
    fw.board().write_memory(0xE000E100, {reinterpret_cast<const std::uint8_t*>(&bit), 4});  // NVIC_ISER
  }
  fw.board().write_memory(stray.address, {reinterpret_cast<const std::uint8_t*>(&stray.value), 4});
  const sim::StopInfo stop = fw.board().run_for(1.0);
  EXPECT_EQ(stop.reason, sim::StopReason::kHandlerLoop) << sim::to_string(stop.reason);
  ASSERT_TRUE(fw.board().fault().has_value());
  EXPECT_EQ(fw.board().fault()->exception, stray.exception);
  EXPECT_EQ(fw.board().leds(), leds);
  EXPECT_EQ(fw.board().transcript(), sent);
}

// NVIC_ISPR sets an interrupt pending; ICSR sets NMI, PendSV and SysTick.
INSTANTIATE_TEST_SUITE_P(Faults, StrayException,
                         ::testing::Values(Stray{"IRQ0", 0xE000E200, 1U << 0, 16},
                                           Stray{"IRQ13", 0xE000E200, 1U << 13, 29},
                                           Stray{"IRQ31", 0xE000E200, 1U << 31, 47},
                                           Stray{"NMI", 0xE000ED04, 1U << 31, 2},
                                           Stray{"PendSV", 0xE000ED04, 1U << 28, 14},
                                           Stray{"SysTick", 0xE000ED04, 1U << 26, 15}),
                         [](const ::testing::TestParamInfo<Stray>& param) { return std::string(param.param.name); });

// A store to nowhere inside the receive handler (its queue's in-pointer
// corrupted) raises a HardFault: the firmware stops with the LEDs as they
// were, and the board says where.
TEST(Faults, AHardFaultInTheReceiveHandlerStopsTheFirmwareAndIsReported) {
  FirmwareBoard fw;
  ASSERT_TRUE(Player(fw).WaitForPrompt());
  fw.Run(0.05);
  const sim::LedState leds = fw.board().leds();
  const std::string sent = fw.board().transcript();
  const std::uint32_t nowhere = 0x30000000;
  fw.board().write_memory(fw.MyData() + DriverData::kRxRecord,  // InPointer
                          {reinterpret_cast<const std::uint8_t*>(&nowhere), 4});
  fw.Send("s");
  const sim::StopInfo stop = fw.board().run_for(1.0);
  EXPECT_EQ(stop.reason, sim::StopReason::kHandlerLoop) << sim::to_string(stop.reason);
  ASSERT_TRUE(fw.board().fault().has_value());
  EXPECT_EQ(fw.board().fault()->exception, 3U);  // HardFault
  const sim::ElfSymbol* where = fw.board().symbol_at(fw.board().fault()->stacked_pc);
  ASSERT_NE(where, nullptr);
  EXPECT_TRUE(where->name == "Enqueue" || where->name == "UART0_ISR" || where->name == "UART0_IRQHandler")
      << where->name;
  EXPECT_EQ(fw.board().leds(), leds);
  EXPECT_EQ(fw.board().transcript(), sent);
}

}  // namespace
}  // namespace quillop::system_test
