// The console, stopwatch and LED drivers over a small fake of the register
// bus: the handlers are entered by the test as the NVIC would enter them. What
// is checked is what a user sees (bytes on the line, counts, pin levels) and
// the bits a read-modify-write must keep; the exact register sequences are
// the virtual board's business.
#include <gtest/gtest.h>

#include <cstring>
#include <map>
#include <ostream>
#include <string>

#include "board/registers.h"
#include "drivers/driver_data.h"
#include "drivers/interrupt_handlers.h"

namespace {

using namespace kl46z;

constexpr UInt8 kTdre = 0x80;
constexpr UInt8 kRdrf = 0x20;
constexpr UInt8 kTie = 0x80;
constexpr UInt8 kRie = 0x20;

// Plain memory for every register, except: UART0_S1 reports TDRE always (the
// transmitter takes a byte at once) and RDRF while a byte waits; UART0_D
// sends on write and hands over the waiting byte on read; the GPIO set- and
// clear-output registers change the port's output levels.
struct FakeBus {
  std::map<UInt32, UInt32> registers;
  std::string line;      // bytes the UART sent
  int receiving = -1;    // the byte waiting in the receiver, or -1
  UInt32 portD = 0;      // output levels
  UInt32 portE = 0;
  bool masked = false;
  // When set, unmasking takes one UART0 entry if the UART requests one, as
  // the NVIC would: a byte waits with RIE on, or TDRE with TIE on.
  bool takeUartInterruptOnUnmask = false;
  bool inHandler = false;
  std::map<UInt32, int> gpioWrites;  // GPIO register address -> writes

  UInt32 Read(UInt32 address) {
    if (address == UART0_S1.address) {
      return kTdre | (receiving >= 0 ? kRdrf : 0U);
    }
    if (address == UART0_D.address) {
      const UInt32 byte = receiving >= 0 ? static_cast<UInt32>(receiving) : 0U;
      receiving = -1;  // reading the data register clears RDRF
      return byte;
    }
    return registers[address];
  }

  void Write(UInt32 address, UInt32 value) {
    if (address >= 0x400FF000 && address < 0x400FF200) {
      ++gpioWrites[address];
    }
    if (address == UART0_D.address) {
      line.push_back(static_cast<char>(value));
    } else if (address == GPIOD_PSOR.address) {
      portD |= value;
    } else if (address == GPIOD_PCOR.address) {
      portD &= ~value;
    } else if (address == GPIOE_PSOR.address) {
      portE |= value;
    } else if (address == GPIOE_PCOR.address) {
      portE &= ~value;
    } else {
      registers[address] = value;
    }
  }
};

FakeBus g_bus;

}  // namespace

extern "C" uint32_t HostRegisterRead(uint32_t address, unsigned width) {
  const UInt32 value = g_bus.Read(address);
  return width == 8 ? (value & 0xFFU) : value;
}
extern "C" void HostRegisterWrite(uint32_t address, unsigned /*width*/, uint32_t value) {
  g_bus.Write(address, value);
}
extern "C" void HostMaskInterrupts(void) { g_bus.masked = true; }
extern "C" void HostUnmaskInterrupts(void) {
  g_bus.masked = false;
  const UInt32 c2 = g_bus.registers[UART0_C2.address];
  const bool requested = (c2 & kTie) != 0 || ((c2 & kRie) != 0 && g_bus.receiving >= 0);
  if (g_bus.takeUartInterruptOnUnmask && !g_bus.inHandler && requested) {
    g_bus.inHandler = true;
    UART0_ISR();
    g_bus.inHandler = false;
  }
}

namespace {

struct Drivers : ::testing::Test {
  void SetUp() override {
    g_bus = FakeBus{};
    std::memset(&MyData, 0, sizeof MyData);  // as after reset
  }

  static UInt8 C2() { return static_cast<UInt8>(g_bus.registers[UART0_C2.address]); }

  // Enters the UART0 handler as the NVIC does while TIE is on, until the
  // handler turns TIE off; returns the number of entries.
  static int DrainTransmitter() {
    int entries = 0;
    while ((C2() & kTie) != 0 && entries < 1000) {
      UART0_ISR();
      EXPECT_FALSE(g_bus.masked) << "the handler must unmask as its last step";
      ++entries;
    }
    return entries;
  }

  static void Receive(UInt8 byte) {
    g_bus.receiving = byte;
    UART0_ISR();
  }
};

// ---- Console

TEST_F(Drivers, InitUart0LeavesTheReceiverOnAndTheTransmitInterruptOff) {
  Init_UART0_IRQ();
  EXPECT_EQ(C2(), 0x2C);
  EXPECT_EQ(g_bus.registers[UART0_BDH.address], 0x01U);
  EXPECT_EQ(g_bus.registers[UART0_BDL.address], 0x38U);
  EXPECT_EQ(g_bus.registers[UART0_C4.address], 0x0FU);
}

// Set and clear steps are read-modify-writes: the other bits survive.
struct KeptBits {
  const char* name;
  UInt32 address;
  UInt32 before;
  UInt32 after;
};

void PrintTo(const KeptBits& kept, std::ostream* os) { *os << kept.name; }

class InitKeepsOtherBits : public Drivers, public ::testing::WithParamInterface<KeptBits> {};

TEST_P(InitKeepsOtherBits, InTheRegistersItOnlyAdjusts) {
  const KeptBits& kept = GetParam();
  g_bus.registers[kept.address] = kept.before;
  Init_UART0_IRQ();
  Init_PIT_IRQ();
  initOnboardLEDs();
  initBinaryLEDs();
  EXPECT_EQ(g_bus.registers[kept.address], kept.after);
}

INSTANTIATE_TEST_SUITE_P(
    Registers, InitKeepsOtherBits,
    ::testing::Values(
        KeptBits{"SimSopt2", SIM_SOPT2.address, 0x0C000001, 0x04010001},
        KeptBits{"SimSopt5", SIM_SOPT5.address, 0xFFFFFFFF, 0xFFFEFFF8},
        KeptBits{"SimScgc4", SIM_SCGC4.address, 0xF0000030, 0xF0000430},
        KeptBits{"SimScgc5", SIM_SCGC5.address, 0x00000182, 0x00003382},
        KeptBits{"SimScgc6", SIM_SCGC6.address, 0x00000001, 0x00800001},
        KeptBits{"NvicIpr3", NVIC_IPR3.address, 0x40404000, 0x404040C0},
        KeptBits{"NvicIpr5", NVIC_IPR5.address, 0xFFFFFFFF, 0xFF3FFFFF},
        KeptBits{"PortdPcr5", PORTD_PCR5.address, 0x00000003, 0x00000103},
        KeptBits{"PortePcr29", PORTE_PCR29.address, 0x00000003, 0x00000103},
        KeptBits{"PortePcr19WrittenWhole", PORTE_PCR19.address, 0x00000003, 0x00000100},
        KeptBits{"GpioePddr", GPIOE_PDDR.address, 0x00000001, 0x200A0049}),
    [](const ::testing::TestParamInfo<KeptBits>& kept) { return kept.param.name; });

TEST_F(Drivers, PutCharQueuesAndTheHandlerSendsInOrderThenStopsTie) {
  Init_UART0_IRQ();
  for (const char c : std::string("Hi\r\n\0!", 6)) {
    PutChar(c);
    EXPECT_EQ(C2(), 0xAC) << "TIE, RIE, TE and RE on after every character";
    EXPECT_FALSE(g_bus.masked);
  }
  EXPECT_TRUE(g_bus.line.empty()) << "PutChar only queues";
  EXPECT_EQ(DrainTransmitter(), 7) << "one byte per entry, then one entry that finds it empty";
  EXPECT_EQ(g_bus.line, std::string("Hi\r\n\0!", 6));
  EXPECT_EQ(C2(), 0x2C);
}

TEST_F(Drivers, PutCharOnAFullQueueWaitsForTheHandlerAndLosesNothing) {
  Init_UART0_IRQ();
  for (int i = 0; i < 80; ++i) {
    PutChar(static_cast<Int8>('A' + i % 26));
  }
  EXPECT_EQ(MyData.TXQueueRecordStructure.NumberEnqueued, 80);
  // The 81st can only be queued once the handler, taken when PutChar unmasks
  // after the refusal, has sent a byte.
  g_bus.takeUartInterruptOnUnmask = true;
  PutChar('#');
  EXPECT_GE(g_bus.line.size(), 1U);
  g_bus.takeUartInterruptOnUnmask = false;
  DrainTransmitter();
  ASSERT_EQ(g_bus.line.size(), 81U);
  EXPECT_EQ(g_bus.line.back(), '#');
  EXPECT_EQ(g_bus.line.substr(0, 3), "ABC");
}

TEST_F(Drivers, ReceivedBytesComeOutInOrderAndTheEightyFirstIsLost) {
  Init_UART0_IRQ();
  for (int i = 0; i < 81; ++i) {
    Receive(static_cast<UInt8>(i == 0 ? 0x00 : i == 1 ? '\r' : i));
  }
  EXPECT_TRUE(g_bus.line.empty()) << "an empty transmit queue sends nothing";
  EXPECT_EQ(C2() & kTie, 0);
  EXPECT_EQ(static_cast<UInt8>(GetChar()), 0x00);
  EXPECT_EQ(static_cast<UInt8>(GetChar()), '\r');
  for (int i = 2; i < 80; ++i) {
    ASSERT_EQ(static_cast<UInt8>(GetChar()), i);
  }
  EXPECT_EQ(MyData.RXQueueRecordStructure.NumberEnqueued, 0) << "byte 80 was dropped";
  EXPECT_FALSE(g_bus.masked);
}

TEST_F(Drivers, GetCharWaitsUntilTheHandlerHasQueuedACharacter) {
  Init_UART0_IRQ();
  g_bus.takeUartInterruptOnUnmask = true;
  g_bus.receiving = 'q';  // arrives while GetChar polls the empty queue
  EXPECT_EQ(GetChar(), 'q');
  EXPECT_FALSE(g_bus.masked);
}

TEST_F(Drivers, AReceiveEntryAlsoSendsAWaitingCharacter) {
  Init_UART0_IRQ();
  PutChar('x');
  Receive('k');
  EXPECT_EQ(g_bus.line, "x");
  EXPECT_EQ(GetChar(), 'k');
}

// ---- Stopwatch

TEST_F(Drivers, StopwatchCountsTicksOnlyWhileRunningAndClearsTheFlagAlways) {
  MyData.Count = 7;
  Init_PIT_IRQ();
  EXPECT_EQ(MyData.Count, 7U) << "set-up keeps the count";
  EXPECT_EQ(g_bus.registers[PIT_LDVAL0.address], 239'999U);
  EXPECT_EQ(g_bus.registers[PIT_TCTRL0.address], 3U);

  *GetStopWatchCountAddress() = 0;
  EXPECT_EQ(PauseStopWatch(), 0U);
  g_bus.registers[PIT_TFLG0.address] = 0;
  PIT_ISR();
  EXPECT_EQ(g_bus.registers[PIT_TFLG0.address], 1U) << "flag cleared while paused";
  EXPECT_EQ(MyData.Count, 0U);

  StartStopWatch();
  StartStopWatch();
  PIT_ISR();
  PIT_ISR();
  EXPECT_EQ(PauseStopWatch(), 2U);
  PIT_ISR();
  EXPECT_EQ(PauseStopWatch(), 2U) << "a second pause returns the same count";
  StartStopWatch();
  PIT_ISR();
  EXPECT_EQ(PauseStopWatch(), 3U) << "spans add up without a reset";
  EXPECT_FALSE(g_bus.masked);
}

TEST_F(Drivers, StopwatchCountWrapsToZero) {
  Init_PIT_IRQ();
  *GetStopWatchCountAddress() = 0xFFFFFFFF;
  StartStopWatch();
  PIT_ISR();
  EXPECT_EQ(PauseStopWatch(), 0U);
}

// ---- LEDs

// Port E levels of the display pins PTE19, PTE17, PTE6, PTE3 (1 = high).
struct DisplayCase {
  UInt32 value;
  bool pte19, pte17, pte6, pte3;
};

void PrintTo(const DisplayCase& c, std::ostream* os) { *os << c.value; }

class BinaryLeds : public Drivers, public ::testing::WithParamInterface<DisplayCase> {};

TEST_P(BinaryLeds, ShowTheLowNibbleWithEachPinsPolarity) {
  const DisplayCase& c = GetParam();
  initOnboardLEDs();
  initBinaryLEDs();
  WriteToRedLED(1);
  for (const UInt32 before : {0x0U, 0xFU}) {  // whatever it showed before
    writeToBinaryLEDs(before);
    writeToBinaryLEDs(c.value);
    EXPECT_EQ((g_bus.portE >> 19) & 1U, c.pte19 ? 1U : 0U);
    EXPECT_EQ((g_bus.portE >> 17) & 1U, c.pte17 ? 1U : 0U);
    EXPECT_EQ((g_bus.portE >> 6) & 1U, c.pte6 ? 1U : 0U);
    EXPECT_EQ((g_bus.portE >> 3) & 1U, c.pte3 ? 1U : 0U);
    EXPECT_EQ(g_bus.portE & (1U << 29), 0U) << "the red LED stays lit (low)";
  }
}

INSTANTIATE_TEST_SUITE_P(Values, BinaryLeds,
                         ::testing::Values(DisplayCase{0, true, true, false, false},
                                           DisplayCase{15, false, false, true, true},
                                           DisplayCase{10, true, false, false, true},
                                           DisplayCase{26, true, false, false, true},
                                           DisplayCase{0xFFFFFFF0, true, true, false, false}));

TEST_F(Drivers, OnboardLedsLightOnAnyNonZeroValueAndLeaveTheDisplayAlone) {
  initOnboardLEDs();
  initBinaryLEDs();
  writeToBinaryLEDs(0b0101);
  const UInt32 display = g_bus.portE & 0xA0048U;
  for (const UInt32 on : {1U, 2U, 0x80000000U}) {
    WriteToRedLED(0);
    WriteToGreenLED(0);
    EXPECT_NE(g_bus.portE & (1U << 29), 0U);
    EXPECT_NE(g_bus.portD & (1U << 5), 0U);
    WriteToRedLED(on);
    WriteToGreenLED(on);
    EXPECT_EQ(g_bus.portE & (1U << 29), 0U) << on;
    EXPECT_EQ(g_bus.portD & (1U << 5), 0U) << on;
  }
  EXPECT_EQ(g_bus.portE & 0xA0048U, display);
  // Levels change only through the set- and clear-output registers.
  for (const auto& [address, writes] : g_bus.gpioWrites) {
    const bool setOrClear = address == GPIOD_PSOR.address || address == GPIOD_PCOR.address ||
                            address == GPIOE_PSOR.address || address == GPIOE_PCOR.address;
    const bool direction = address == GPIOD_PDDR.address || address == GPIOE_PDDR.address;
    EXPECT_TRUE(setOrClear || direction) << std::hex << address << " written " << writes;
  }
}

}  // namespace
