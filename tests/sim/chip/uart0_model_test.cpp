// UART0 with the line and the terminal: frame timing, TDRE/TC, RDRF and
// overrun, write-one-to-clear flags, baud mismatch garbling both directions.
#include "sim/chip/uart0.h"

#include <gtest/gtest.h>

#include <string>

#include "fake_context.h"
#include "sim/chip/terminal.h"

namespace quillop::sim {
namespace {

using testing::FakeContext;

constexpr std::uint32_t kBdh = 0, kBdl = 1, kC1 = 2, kC2 = 3, kS1 = 4, kS2 = 5, kC3 = 6, kD = 7,
                        kC4 = 10, kC5 = 11;
constexpr std::uint8_t kTdre = 0x80, kTc = 0x40, kRdrf = 0x20, kIdle = 0x10, kOr = 0x08,
                       kFe = 0x02;
constexpr Cycles kBit = Cycles{16} * 312;     // at a 48 MHz UART0 clock and core
constexpr Cycles kFrame = 10 * kBit;   // 49,920
constexpr Cycles kHostFrame = Cycles{10} * 5000;  // 9600 baud at 48 MHz

class Uart0Test : public ::testing::Test {
 protected:
  Uart0Test()
      : port_a((context.set_running_clocks(), context), 'A', [] { return true; }),
        tx_line(context, true),
        rx_line(context, false),
        uart(context, port_a, tx_line, rx_line, [] { return true; }),
        terminal(context, "UART0", tx_line, rx_line, 9600, [this] { return uart.receive_baud(); },
                 [this](std::uint8_t byte, bool framing_error) { context.on_terminal_byte(byte, framing_error); }) {}

  // Init_UART0_IRQ's UART0 and pin steps.
  void init(std::uint8_t bdl = 0x38) {
    port_a.write(0x04, 4, 0x01000200);
    port_a.write(0x08, 4, 0x01000200);
    write(kC2, reg(kC2) & ~0x0CU);
    write(kBdh, 0x01);
    write(kBdl, bdl);
    write(kC1, 0x00);
    write(kC3, 0x00);
    write(kC4, 0x0F);
    write(kC5, 0x00);
    write(kS1, 0x1F);
    write(kS2, 0xC0);
    write(kC2, 0x2C);
  }
  void write(std::uint32_t offset, unsigned value) { uart.write(offset, 1, value); }
  std::uint8_t reg(std::uint32_t offset) { return static_cast<std::uint8_t>(uart.read(offset, 1)); }
  bool irq() const { return context.irq_levels[Uart0Model::kIrq]; }
  // Sends like the firmware's handler: a byte whenever TDRE is set.
  void transmit(const std::string& text) {
    for (const char c : text) {
      while ((reg(kS1) & kTdre) == 0) {
        context.run_for(100);
      }
      write(kD, static_cast<std::uint8_t>(c));
    }
    context.run_for(4 * kFrame);
  }

  FakeContext context;
  PortModel port_a;
  SerialLine tx_line;
  SerialLine rx_line;
  Uart0Model uart;
  Terminal terminal;
};

TEST_F(Uart0Test, ResetValues) {
  const struct {
    std::uint32_t offset;
    std::uint8_t value;
  } cases[] = {{kBdh, 0x00}, {kBdl, 0x04}, {kC1, 0}, {kC2, 0}, {kS1, 0xC0},
               {kS2, 0},     {kC3, 0},     {kC4, 0x0F}, {kC5, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(reg(c.offset), c.value) << c.offset;
  }
  EXPECT_FALSE(irq());
}

TEST_F(Uart0Test, OneFrameLastsTenBitsOfSixteenTimesSbr) {
  init();
  EXPECT_NEAR(uart.baud(), 9615.4, 0.05);
  const Cycles start = context.scheduler().now();
  write(kD, 'U');
  EXPECT_EQ(reg(kS1) & (kTdre | kTc), kTdre) << "buffer moved to the shifter at once";
  context.run_for(kFrame - 1);
  EXPECT_EQ(reg(kS1) & kTc, 0);
  context.run_for(1);
  EXPECT_EQ(reg(kS1) & kTc, kTc);
  // 'U' = 0x55: every bit toggles, so each bit boundary is an edge.
  ASSERT_EQ(context.edges.size(), 10U);
  for (std::size_t k = 0; k < context.edges.size(); ++k) {
    EXPECT_EQ(context.edges[k].when, start + k * kBit) << k;
    EXPECT_TRUE(context.edges[k].tx);
    EXPECT_EQ(context.edges[k].level, k % 2 == 1);
  }
}

TEST_F(Uart0Test, TdreAndTcFollowBufferAndShifter) {
  init();
  write(kD, 'a');
  write(kD, 'b');
  EXPECT_EQ(reg(kS1) & (kTdre | kTc), 0);
  context.run_for(kFrame);
  EXPECT_EQ(reg(kS1) & (kTdre | kTc), kTdre) << "second byte in the shifter";
  context.run_for(kFrame);
  EXPECT_EQ(reg(kS1) & (kTdre | kTc), kTdre | kTc);
  EXPECT_EQ(context.received, "ab");
}

TEST_F(Uart0Test, TransmitInterruptFollowsTdreWhileTieIsSet) {
  init();
  EXPECT_FALSE(irq());
  write(kC2, 0xAC);  // what PutChar stores: TIE on
  EXPECT_TRUE(irq());
  write(kD, 'x');
  write(kD, 'y');
  EXPECT_FALSE(irq());
  context.run_for(kFrame);
  EXPECT_TRUE(irq());
  write(kC2, 0x2C);
  EXPECT_FALSE(irq());
}

// C5: TDMAE makes TDRE a DMA request and RDMAE makes RDRF one, whatever
// the interrupt enables; writing D and reading D take them down as they
// clear the flags.
TEST_F(Uart0Test, C5DmaEnablesTurnTdreAndRdrfIntoRequests) {
  init();
  unsigned changes = 0;
  uart.on_dma_request_changed = [&changes] { ++changes; };
  EXPECT_FALSE(uart.tx_dma_request());
  write(kC5, 0xA0);  // TDMAE | RDMAE
  EXPECT_TRUE(uart.tx_dma_request());
  EXPECT_FALSE(uart.rx_dma_request());
  EXPECT_EQ(changes, 1U);
  write(kD, 'a');
  EXPECT_TRUE(uart.tx_dma_request()) << "the byte went straight to the shifter";
  write(kD, 'b');
  EXPECT_FALSE(uart.tx_dma_request());
  context.run_for(kFrame);
  EXPECT_TRUE(uart.tx_dma_request());
  uart.complete_receive_now('r');
  EXPECT_TRUE(uart.rx_dma_request());
  EXPECT_EQ(reg(kD), 'r');
  EXPECT_FALSE(uart.rx_dma_request());
  EXPECT_EQ(changes, 5U);
  write(kC5, 0x00);
  EXPECT_FALSE(uart.tx_dma_request());
  EXPECT_EQ(reg(kC5), 0x00);
}

TEST_F(Uart0Test, TransmitCompleteInterrupt) {
  init();
  write(kC2, 0x6C);  // TCIE
  EXPECT_TRUE(irq());
  write(kD, 'x');
  EXPECT_FALSE(irq());
  context.run_for(kFrame);
  EXPECT_TRUE(irq());
}

TEST_F(Uart0Test, TerminalDecodesEveryByteAtTheRightBaud) {
  init();
  std::string all;
  for (int b = 0; b < 256; ++b) {
    all.push_back(static_cast<char>(b));
  }
  transmit(all);
  EXPECT_EQ(context.received, all);
  for (bool fe : context.framing_errors) {
    EXPECT_FALSE(fe);
  }
  EXPECT_TRUE(context.warnings.empty());
}

// A reset stops the transmitter where it is (its registers return to their
// reset values): the line goes idle, and the terminal receives the
// frames sent after the reset intact, whatever the cut frame became.
TEST_F(Uart0Test, ResetInTheMiddleOfAFrameLeavesTheFollowingFramesIntact) {
  init();
  write(kD, 'A');
  context.run_for(3 * kBit);  // the start bit and two data bits are out
  uart.reset();
  port_a.reset();
  terminal.on_chip_reset();
  init();
  transmit("\r\n\r\n");
  ASSERT_EQ(context.received.size(), 5U) << context.received;
  EXPECT_EQ(static_cast<std::uint8_t>(context.received[0]), 0xFD) << "bits 0 and 1 of 'A', then idle line";
  EXPECT_EQ(context.received.substr(1), "\r\n\r\n");
  for (bool fe : context.framing_errors) {
    EXPECT_FALSE(fe);
  }
}

TEST_F(Uart0Test, DoubledSbrGarblesTheOutputAndWarnsOnce) {
  init();
  write(kBdh, 0x02);
  write(kBdl, 0x70);  // SBR = 0x270 = 624: 4807.7 baud
  transmit("Hello, world\r\n");
  EXPECT_NE(context.received.substr(0, 14), "Hello, world\r\n");
  bool any_framing_error = false;
  for (bool fe : context.framing_errors) {
    any_framing_error = any_framing_error || fe;
  }
  EXPECT_TRUE(any_framing_error);
  ASSERT_EQ(context.warnings.size(), 1U);
  EXPECT_NE(context.warnings[0].find("4807.7"), std::string::npos) << context.warnings[0];
  EXPECT_NE(context.warnings[0].find("9600"), std::string::npos) << context.warnings[0];
}

TEST_F(Uart0Test, ReceivedByteSetsRdrfAndReadingDClearsIt) {
  init();
  terminal.send("k");
  context.run_for(kHostFrame);
  EXPECT_EQ(reg(kS1) & kRdrf, kRdrf);
  EXPECT_TRUE(irq()) << "RIE is on";
  EXPECT_EQ(reg(kD), 'k');
  EXPECT_EQ(reg(kS1) & kRdrf, 0);
  EXPECT_FALSE(irq());
}

TEST_F(Uart0Test, RdrfSetsAtTheMiddleOfTheStopBit) {
  init();
  const Cycles start = context.scheduler().now();
  terminal.send("k");
  // UART0 samples at its own 4992-cycle bits: the stop bit's middle is 9.5 bits in.
  context.run_until(start + 9 * kBit + kBit / 2 - 1);
  EXPECT_EQ(reg(kS1) & kRdrf, 0);
  context.run_until(start + 9 * kBit + kBit / 2);
  EXPECT_EQ(reg(kS1) & kRdrf, kRdrf);
}

TEST_F(Uart0Test, SecondByteWhileRdrfIsSetIsLostAndSetsOverrun) {
  init();
  terminal.send("12");
  context.run_for(3 * kHostFrame);
  EXPECT_EQ(reg(kS1) & (kRdrf | kOr), kRdrf | kOr);
  EXPECT_EQ(reg(kD), '1');
  EXPECT_EQ(reg(kS1) & (kRdrf | kOr), kOr) << "OR stays until written 1";
  write(kS1, kOr);
  EXPECT_EQ(reg(kS1) & kOr, 0);
}

TEST_F(Uart0Test, EveryByteValueArrivesUnchanged) {
  init();
  for (int b = 0; b < 256; ++b) {
    terminal.send(std::string(1, static_cast<char>(b)));
    context.run_for(kHostFrame + kBit);
    ASSERT_EQ(reg(kS1) & (kRdrf | kFe | kOr), kRdrf) << b;
    ASSERT_EQ(reg(kD), b);
  }
}

TEST_F(Uart0Test, WrongBaudGarblesReceptionWithFramingErrors) {
  init();
  write(kBdh, 0x00);
  write(kBdl, 0x9C);  // SBR 156: 19,230.8 baud
  unsigned framing_errors = 0;
  std::string got;
  for (const char c : std::string("0123456789")) {
    terminal.send(std::string(1, c));
    context.run_for(2 * kHostFrame);
    if ((reg(kS1) & kFe) != 0) {
      ++framing_errors;
      write(kS1, kFe);
    }
    if ((reg(kS1) & kRdrf) != 0) {
      got.push_back(static_cast<char>(reg(kD)));
    }
  }
  EXPECT_NE(got, "0123456789");
  EXPECT_GT(framing_errors, 0U);
  EXPECT_EQ(context.warnings.size(), 1U);
}

TEST_F(Uart0Test, StickyFlagsClearOnlyWhereWrittenOne) {
  init();
  terminal.send("12");
  context.run_for(5 * kHostFrame);
  ASSERT_EQ(reg(kS1) & (kOr | kIdle), kOr | kIdle);
  write(kS1, kIdle);
  EXPECT_EQ(reg(kS1) & (kOr | kIdle), kOr);
  write(kS1, 0xE0);  // TDRE, TC, RDRF are not written this way
  EXPECT_EQ(reg(kS1) & (kOr | kRdrf), kOr | kRdrf);
}

TEST_F(Uart0Test, IdleLineInterruptAfterACharacterTime) {
  init();
  write(kC2, 0x3C);  // ILIE as well
  terminal.send("z");
  context.run_for(kHostFrame);
  EXPECT_EQ(reg(kD), 'z');
  EXPECT_EQ(reg(kS1) & kIdle, 0);
  EXPECT_FALSE(irq());
  context.run_for(kFrame + kBit);
  EXPECT_EQ(reg(kS1) & kIdle, kIdle);
  EXPECT_TRUE(irq());
}

TEST_F(Uart0Test, NothingReachesTheTerminalWithoutTheTxPinMux) {
  init();
  port_a.write(0x08, 4, 0x00000100);  // PTA2 as GPIO
  transmit("x");
  EXPECT_TRUE(context.received.empty());
  EXPECT_TRUE(context.edges.empty());
  EXPECT_EQ(reg(kS1) & kTc, kTc) << "the UART itself still sends";
}

TEST_F(Uart0Test, ReceiverOffIgnoresTheLine) {
  init();
  write(kC2, 0x28);  // TE and RIE, no RE
  terminal.send("q");
  context.run_for(2 * kHostFrame);
  EXPECT_EQ(reg(kS1) & kRdrf, 0);
}

TEST_F(Uart0Test, TransmitterOffHoldsTheByte) {
  init();
  write(kC2, 0x24);  // RE only
  write(kD, 'h');
  context.run_for(2 * kFrame);
  EXPECT_EQ(reg(kS1) & kTdre, 0);
  write(kC2, 0x2C);
  context.run_for(kFrame);
  EXPECT_EQ(context.received, "h");
}

// The test events: what they make happen is what the line would, only now.

TEST_F(Uart0Test, TestEventReceiveNowCompletesAFrameAtOnceWithOverrunAsOnTheLine) {
  init();
  uart.complete_receive_now('k');
  EXPECT_EQ(reg(kS1) & (kRdrf | kOr), kRdrf);
  EXPECT_TRUE(irq()) << "RIE is on";
  uart.complete_receive_now('l');  // before D is read: lost
  EXPECT_EQ(reg(kS1) & (kRdrf | kOr), kRdrf | kOr);
  EXPECT_EQ(reg(kD), 'k');
  write(kC2, 0x08);  // TE only
  uart.complete_receive_now('m');
  EXPECT_EQ(reg(kS1) & kRdrf, 0) << "the receiver is off";
}

TEST_F(Uart0Test, TestEventTransmitDoneNowEmptiesTheBufferAndKeepsEveryFrameWhole) {
  init();
  uart.complete_transmit_now();  // an idle shifter: nothing happens
  EXPECT_EQ(reg(kS1) & (kTdre | kTc), kTdre | kTc);
  write(kD, 'a');
  write(kD, 'b');
  EXPECT_EQ(reg(kS1) & kTdre, 0);
  uart.complete_transmit_now();
  EXPECT_EQ(reg(kS1) & (kTdre | kTc), kTdre) << "b moved to the shifter";
  write(kD, 'c');
  context.run_for(4 * kFrame);
  EXPECT_EQ(context.received, "abc");
  for (bool fe : context.framing_errors) {
    EXPECT_FALSE(fe);
  }
}

}  // namespace
}  // namespace quillop::sim
