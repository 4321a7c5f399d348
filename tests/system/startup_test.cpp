// From reset to the game: the clock set-up's register sequence, the
// clocks it leaves, main's driver set-ups with interrupts masked, and the
// driver data all zero when main starts.
#include <gtest/gtest.h>

#include <algorithm>

#include "board/registers.h"
#include "tests/system/firmware_board.h"
#include "tests/system/register_sequence.h"

namespace quillop::system_test {
namespace {

using namespace kl46z;

bool Bit(std::uint32_t value, unsigned bit) { return ((value >> bit) & 1U) != 0; }
std::uint32_t Clkst(std::uint32_t mcgS) { return (mcgS >> 2U) & 3U; }

// Watchdog off, dividers, the crystal's pins, then FLL engaged internal ->
// FLL bypassed external -> PLL bypassed external -> PLL engaged external.
const std::vector<Step>& SystemInitSteps() {
  static const std::vector<Step> steps = {
      Store("1 COP off", SIM_COPC.address, 4, 0),
      Modify("2 port A clock", SIM_SCGC5.address, 4, [](std::uint32_t r) { return r | 0x200U; }),
      Store("3 dividers", SIM_CLKDIV1.address, 4, 0x10010000),
      Modify("4 EXTAL0", PORTA_PCR18.address, 4, [](std::uint32_t r) { return r & 0xFEFFF8FFU; }),
      Modify("4 XTAL0", PORTA_PCR19.address, 4, [](std::uint32_t r) { return r & 0xFEFFF8FFU; }),
      Modify("5 crystal range", MCG_C2.address, 1, [](std::uint32_t r) { return (r & 0x64U) | 0x24U; }),
      Store("6 OSC0", OSC0_CR.address, 1, 0x80),
      Store("7 external reference", MCG_C1.address, 1, 0x9A),
      Modify("8 DMX32 DRST_DRS", MCG_C4.address, 1, [](std::uint32_t r) { return r & 0x1FU; }),
      Store("9 PLL divider", MCG_C5.address, 1, 0x01),
      Store("10 FLL selected", MCG_C6.address, 1, 0x00),
      WaitUntil("11 IREFST 0", MCG_S.address, [](std::uint32_t s) { return !Bit(s, 4); }),
      WaitUntil("12 CLKST 2", MCG_S.address, [](std::uint32_t s) { return Clkst(s) == 2; }),
      Store("13 PLL selected", MCG_C6.address, 1, 0x40),
      WaitUntil("14 CLKST 2", MCG_S.address, [](std::uint32_t s) { return Clkst(s) == 2; }),
      WaitUntil("15 LOCK0", MCG_S.address, [](std::uint32_t s) { return Bit(s, 6); }),
      Store("16 PLL output", MCG_C1.address, 1, 0x1A),
      WaitUntil("17 CLKST 3", MCG_S.address, [](std::uint32_t s) { return Clkst(s) == 3; }),
  };
  return steps;
}

auto Or(std::uint32_t bits) {
  return [bits](std::uint32_t r) { return r | bits; };
}
auto AndNot(std::uint32_t bits) {
  return [bits](std::uint32_t r) { return r & ~bits; };
}

// initOnboardLEDs, initBinaryLEDs, Init_UART0_IRQ, Init_PIT_IRQ.
const std::vector<Step>& DriverSetUpSteps() {
  static const std::vector<Step> steps = {
      Modify("LEDs: port D clock", SIM_SCGC5.address, 4, Or(1U << 12U)),
      Modify("LEDs: port E clock", SIM_SCGC5.address, 4, Or(1U << 13U)),
      Modify("LEDs: PTD5 GPIO", PORTD_PCR5.address, 4, Or(0x100)),
      Modify("LEDs: PTD5 output", GPIOD_PDDR.address, 1, [](std::uint32_t r) { return (r | 0x20U) & 0xFFU; }, 4),
      Modify("LEDs: PTE29 GPIO", PORTE_PCR29.address, 4, Or(0x100)),
      Modify("LEDs: PTE29 output", GPIOE_PDDR.address, 4, Or(0x20000000)),
      Store("display: PTE19 GPIO", PORTE_PCR19.address, 4, 0x100),
      Store("display: PTE17 GPIO", PORTE_PCR17.address, 4, 0x100),
      Store("display: PTE6 GPIO", PORTE_PCR6.address, 4, 0x100),
      Store("display: PTE3 GPIO", PORTE_PCR3.address, 4, 0x100),
      Modify("display: outputs", GPIOE_PDDR.address, 4, Or(0xA0048)),
      Modify("UART0: priority 3", NVIC_IPR3.address, 4, Or(0xC0)),
      Store("UART0: clear pending", NVIC_ICPR.address, 4, 0x1000),
      Store("UART0: enable IRQ 12", NVIC_ISER.address, 4, 0x1000),
      Modify("UART0: clock source", SIM_SOPT2.address, 4,
             [](std::uint32_t r) { return (r & ~0x0C000000U) | 0x04010000U; }),
      Modify("UART0: own pins", SIM_SOPT5.address, 4, AndNot(0x00010007)),
      Modify("UART0: clock gate", SIM_SCGC4.address, 4, Or(0x400)),
      Modify("UART0: port A clock", SIM_SCGC5.address, 4, Or(0x200)),
      Store("UART0: PTA1 RX", PORTA_PCR1.address, 4, 0x01000200),
      Store("UART0: PTA2 TX", PORTA_PCR2.address, 4, 0x01000200),
      Modify("UART0: TE RE off", UART0_C2.address, 1, AndNot(0x0C)),
      Store("UART0: BDH", UART0_BDH.address, 1, 0x01),
      Store("UART0: BDL", UART0_BDL.address, 1, 0x38),
      Store("UART0: C1", UART0_C1.address, 1, 0x00),
      Store("UART0: C3", UART0_C3.address, 1, 0x00),
      Store("UART0: C4 OSR 15", UART0_C4.address, 1, 0x0F),
      Store("UART0: C5", UART0_C5.address, 1, 0x00),
      Store("UART0: clear S1 flags", UART0_S1.address, 1, 0x1F),
      Store("UART0: clear S2 flags", UART0_S2.address, 1, 0xC0),
      Store("UART0: RIE TE RE", UART0_C2.address, 1, 0x2C),
      Modify("PIT: clock gate", SIM_SCGC6.address, 4, Or(1U << 23U)),
      Modify("PIT: channel stopped", PIT_TCTRL0.address, 4, AndNot(1)),
      Modify("PIT: priority 0", NVIC_IPR5.address, 4, AndNot(0x00C00000)),
      Store("PIT: clear pending", NVIC_ICPR.address, 4, 0x400000),
      Store("PIT: enable IRQ 22", NVIC_ISER.address, 4, 0x400000),
      Store("PIT: module on, FRZ", PIT_MCR.address, 4, 1),
      Store("PIT: 240000 bus cycles", PIT_LDVAL0.address, 4, 239999),
      Store("PIT: TEN TIE", PIT_TCTRL0.address, 4, 3),
  };
  return steps;
}

TEST(Startup, FromResetToMainOnlyTheClockSetUpTouchesTheDevice) {
  FirmwareBoard fw;
  fw.StartTrace();
  ASSERT_TRUE(fw.RunTo(fw.Symbol("main")));
  const std::vector<Access> trace = fw.StopTrace();
  EXPECT_EQ(MatchSequence(trace, SystemInitSteps()), "");
  EXPECT_TRUE(std::none_of(trace.begin(), trace.end(), [](const Access& a) { return a.masked; }));

  const sim::Clocks& clocks = fw.board().clocks();
  EXPECT_EQ(clocks.mcgpll_hz, 96e6);
  EXPECT_EQ(clocks.core_hz, 48e6);
  EXPECT_EQ(clocks.bus_hz, 24e6);
}

TEST(Startup, MainSetsUpTheFourDriversInOrderWithInterruptsMasked) {
  FirmwareBoard fw;
  ASSERT_TRUE(fw.RunTo(fw.Symbol("main")));
  fw.StartTrace();
  fw.Run(0.001);
  std::vector<Access> trace = fw.StopTrace();
  // The game's first act is WriteToGreenLED(0): the set-ups end before it.
  const auto game = std::find_if(trace.begin(), trace.end(), [](const Access& a) {
    return a.write && a.address == GPIOD_PSOR.address;
  });
  ASSERT_NE(game, trace.end());
  EXPECT_FALSE(game->masked);
  trace.erase(game, trace.end());
  EXPECT_EQ(MatchSequence(trace, DriverSetUpSteps()), "");
  for (const Access& a : trace) {
    EXPECT_TRUE(a.masked && !a.inHandler) << "set-up access to 0x" << std::hex << a.address;
  }
  EXPECT_EQ(fw.board().clocks().uart0_hz, 48e6);
}

TEST(Startup, EveryByteOfTheDriverDataIsZeroWhenMainStarts) {
  sim::BoardOptions options;
  options.ram_fill = 0xA5;  // what a start-up that skips a byte would leave
  FirmwareBoard fw(options);
  ASSERT_TRUE(fw.RunTo(fw.Symbol("main")));
  EXPECT_EQ(fw.MyData(), 0x1FFFE000U);
  const std::vector<std::uint8_t> data = fw.ReadMemory(fw.MyData(), DriverData::kSize);
  EXPECT_EQ(std::count(data.begin(), data.end(), 0), static_cast<long>(DriverData::kSize));
  EXPECT_EQ(fw.board().reg(sim::Reg::PRIMASK) & 1U, 0U);
}

}  // namespace
}  // namespace quillop::system_test
