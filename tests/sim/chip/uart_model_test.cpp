// UART1/UART2 (the standard UART type) against the reference manual's rules:
// reset values, baud from the bus clock, frame timing with the idle
// preamble, the S1-then-D clearing sequence, overrun, idle detection,
// parity, 9-bit data, loop mode, pin routing, interrupts and DMA requests.
#include "sim/chip/uart.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <string>
#include <utility>
#include <vector>

#include "fake_context.h"
#include "sim/chip/kl46z_peripherals.h"
#include "sim/chip/terminal.h"
#include "sim/chip/uart_port.h"

namespace quillop::sim {
namespace {

using testing::FakeContext;

constexpr std::uint32_t kBdh = 0, kBdl = 1, kC1 = 2, kC2 = 3, kS1 = 4, kS2 = 5, kC3 = 6, kD = 7,
                        kC4 = 8;
constexpr std::uint8_t kTdre = 0x80, kTc = 0x40, kRdrf = 0x20, kIdle = 0x10, kOr = 0x08,
                       kFe = 0x02, kPf = 0x01;
constexpr std::uint8_t kTie = 0x80, kTcie = 0x40, kRie = 0x20, kIlie = 0x10, kTe = 0x08,
                       kRe = 0x04;
// SBR 156 at a 24 MHz bus: 9615 baud; a bit is 16 × 156 bus cycles, twice
// that many core cycles at 48 MHz.
constexpr unsigned kSbr = 156;
constexpr Cycles kBit = Cycles{16} * kSbr * 2;
constexpr Cycles kFrame = 10 * kBit;

class UartTest : public ::testing::Test {
 protected:
  UartTest()
      : port((context.set_running_clocks(), context), kUart2,
             [this](char p, unsigned pin) { return mux[{p, pin}]; }, [] { return true; }),
        peer(context.scheduler(), port.tx,
             [this] { return FrameReceiver::Format{peer_period, peer_bits}; },
             [this](std::uint16_t data, bool framing_error, double /*stop_sample*/) {
               seen.push_back(data);
               seen_framing_errors += framing_error ? 1 : 0;
             }) {
    port.tx.on_frame_added = [this] { peer.on_frame_added(); };
    mux[{'E', 16}] = 3;  // UART2_TX
    mux[{'E', 17}] = 3;  // UART2_RX
  }

  UartModel& uart() { return port.model; }
  void write(std::uint32_t offset, unsigned value) { uart().write(offset, 1, value); }
  std::uint8_t reg(std::uint32_t offset) { return static_cast<std::uint8_t>(uart().read(offset, 1)); }
  bool irq() const { return context.irq_levels[kUart2.irq]; }
  void set_baud(unsigned sbr = kSbr) {
    write(kBdh, sbr >> 8);
    write(kBdl, sbr & 0xFF);
  }
  // Baud set, TE and RE on, the preamble sent.
  void init(std::uint8_t c1 = 0) {
    set_baud();
    write(kC1, c1);
    write(kC2, kTe | kRe);
    context.run_for(kFrame);
  }
  // The far end sends one frame to UART2's RX now.
  void send(std::uint16_t data, unsigned data_bits = 8, double period = kBit) {
    Frame frame;
    frame.start = static_cast<double>(context.scheduler().now());
    frame.bit_period = period;
    frame.data = data;
    frame.data_bits = data_bits;
    port.rx.add(frame);
  }
  // The S1-then-D sequence of a receive handler.
  std::uint8_t receive() {
    reg(kS1);
    return reg(kD);
  }

  FakeContext context;
  std::map<std::pair<char, unsigned>, unsigned> mux;
  UartPort port;
  double peer_period = kBit;
  unsigned peer_bits = 8;
  FrameReceiver peer;
  std::vector<std::uint16_t> seen;
  int seen_framing_errors = 0;
};

TEST_F(UartTest, ResetValues) {
  const struct {
    std::uint32_t offset;
    std::uint8_t value;
  } cases[] = {{kBdh, 0x00}, {kBdl, 0x04}, {kC1, 0}, {kC2, 0}, {kS1, 0xC0},
               {kS2, 0},     {kC3, 0},     {kD, 0},  {kC4, 0}};
  for (const auto& c : cases) {
    EXPECT_EQ(reg(c.offset), c.value) << c.offset;
  }
  EXPECT_FALSE(irq());
  EXPECT_EQ(uart().register_name(kC4), "UART2_C4");
}

// Baud = bus clock / (16 × SBR); the bus clock, not the core's, sets it.
TEST_F(UartTest, BaudIsBusClockOverSixteenTimesSbr) {
  const struct {
    double core_hz, bus_hz;
    unsigned sbr;
    double baud;
  } cases[] = {{48e6, 24e6, 156, 9615.38}, {48e6, 24e6, 13, 115384.6}, {48e6, 12e6, 78, 9615.38},
               {20.97e6, 20.97e6, 136, 9637.0}, {48e6, 24e6, 0, 0.0}, {48e6, 0, 156, 0.0}};
  for (const auto& c : cases) {
    context.clocks_.core_hz = c.core_hz;
    context.clocks_.bus_hz = c.bus_hz;
    set_baud(c.sbr);
    EXPECT_NEAR(uart().baud(), c.baud, 0.5) << c.sbr << " at " << c.bus_hz;
  }
}

// SBR changes when BDL is written: BDH alone is buffered.
TEST_F(UartTest, BdhTakesEffectWithTheNextBdlWrite) {
  set_baud(kSbr);
  const double before = uart().baud();
  write(kBdh, 0x01);
  EXPECT_EQ(reg(kBdh), 0x01);
  EXPECT_DOUBLE_EQ(uart().baud(), before);
  write(kBdl, 0x00);
  EXPECT_NEAR(uart().baud(), 24e6 / (16 * 256), 0.01);
  write(kBdh, 0xFF);
  EXPECT_EQ(reg(kBdh), 0xDF) << "bit 5 is reserved";
}

// Setting TE queues one idle character before the first frame; a frame is
// start + 8 data + stop bits; TC sets when the shifter is done.
TEST_F(UartTest, FrameFollowsThePreambleAndTcSetsAtItsEnd) {
  set_baud();
  const Cycles start = context.scheduler().now();
  write(kC2, kTe);
  EXPECT_EQ(reg(kS1) & (kTdre | kTc), kTdre) << "preamble in the shifter";
  write(kD, 'Q');
  EXPECT_EQ(reg(kS1) & (kTdre | kTc), 0);
  context.run_for(kFrame);
  EXPECT_EQ(reg(kS1) & (kTdre | kTc), kTdre) << "byte moved to the shifter after the preamble";
  ASSERT_NE(port.tx.last(), nullptr);
  EXPECT_EQ(port.tx.last()->start, static_cast<double>(start + kFrame));
  context.run_for(kFrame - 1);
  EXPECT_EQ(reg(kS1) & kTc, 0);
  context.run_for(1);
  EXPECT_EQ(reg(kS1) & kTc, kTc);
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{'Q'}));
}

TEST_F(UartTest, BackToBackFramesWhileTheBufferIsRefilled) {
  init();
  const Cycles start = context.scheduler().now();
  for (const char c : std::string("abc")) {
    while ((reg(kS1) & kTdre) == 0) {
      context.run_for(50);
    }
    write(kD, static_cast<unsigned>(c));
  }
  context.run_for(3 * kFrame);
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{'a', 'b', 'c'}));
  EXPECT_EQ(port.tx.last()->start, static_cast<double>(start + 2 * kFrame));
}

// RDRF sets at the stop-bit sample; it clears only by reading S1 while it
// is set and then reading D.
TEST_F(UartTest, RdrfClearsByReadingS1ThenD) {
  init();
  reg(kS1);  // seen while RDRF is still clear
  send('k');
  context.run_for(kFrame - kBit / 2 - 1);
  EXPECT_EQ(uart().s1() & kRdrf, 0);
  context.run_for(1);
  EXPECT_EQ(uart().s1() & kRdrf, kRdrf);
  EXPECT_EQ(reg(kD), 'k');
  EXPECT_EQ(uart().s1() & kRdrf, kRdrf) << "D read without S1 read before it";
  EXPECT_EQ(reg(kS1) & kRdrf, kRdrf);
  EXPECT_EQ(reg(kD), 'k');
  EXPECT_EQ(uart().s1() & kRdrf, 0);
}

// A frame completing while RDRF is set sets OR and is lost; while OR is set
// no frame is stored; S1 then D clears both.
TEST_F(UartTest, OverrunKeepsTheUnreadByteAndBlocksTheNext) {
  init();
  send('1');
  context.run_for(kFrame);
  send('2');
  context.run_for(kFrame);
  EXPECT_EQ(reg(kS1) & (kRdrf | kOr), kRdrf | kOr);
  write(kC2, kTe | kRe | kRie);
  EXPECT_TRUE(irq());
  write(kC2, kTe | kRe);
  write(kC3, 0x08);  // ORIE
  EXPECT_TRUE(irq());
  EXPECT_EQ(receive(), '1');
  EXPECT_EQ(reg(kS1) & (kRdrf | kOr), 0);
  EXPECT_FALSE(irq());
  send('3');
  context.run_for(kFrame);
  EXPECT_EQ(receive(), '3');
}

TEST_F(UartTest, OverrunFlagBlocksStorageEvenWithRdrfClear) {
  init();
  send('1');
  context.run_for(kFrame);
  reg(kS1);  // sees RDRF, not yet OR
  send('2');
  context.run_for(kFrame);
  EXPECT_EQ(reg(kD), '1');
  EXPECT_EQ(uart().s1() & (kRdrf | kOr), kOr) << "the D read clears only what S1 showed";
  send('3');
  context.run_for(kFrame);
  EXPECT_EQ(uart().s1() & (kRdrf | kOr), kOr) << "lost while OR is set";
  EXPECT_EQ(receive(), '1');
  EXPECT_EQ(uart().s1() & (kRdrf | kOr), 0);
}

// IDLE: a full character time (10 bits) of idle line, counted after the
// start bit and trailing ones (ILT = 0) or after the stop bit (ILT = 1).
TEST_F(UartTest, IdleSetsAfterACharacterTimeOfIdleLine) {
  const struct {
    std::uint8_t c1;
    std::uint8_t data;
    Cycles idle_after;  // from the start edge
  } cases[] = {{0x00, 0xFF, 11 * kBit}, {0x00, 0x7F, 19 * kBit}, {0x00, 0x00, 19 * kBit},
               {0x00, 0xF0, 15 * kBit}, {0x04, 0xFF, 20 * kBit}, {0x04, 0x00, 20 * kBit}};
  for (const auto& c : cases) {
    uart().reset();
    init(c.c1);
    write(kC2, kTe | kRe | kIlie);
    const Cycles edge = context.scheduler().now();
    send(c.data);
    context.run_until(edge + c.idle_after - 1);
    EXPECT_EQ(reg(kS1) & kIdle, 0) << int{c.data} << " ILT " << int{c.c1};
    EXPECT_FALSE(irq());
    context.run_until(edge + c.idle_after);
    EXPECT_EQ(reg(kS1) & kIdle, kIdle) << int{c.data} << " ILT " << int{c.c1};
    EXPECT_TRUE(irq());
    EXPECT_EQ(reg(kD), c.data);
    EXPECT_EQ(reg(kS1) & (kIdle | kRdrf), 0) << "S1 then D clears IDLE and RDRF";
    context.run_for(4 * kFrame);
    EXPECT_EQ(reg(kS1) & kIdle, 0) << "IDLE sets again only after another frame";
  }
}

TEST_F(UartTest, NewStartBitBeforeIdleTimeCancelsIdle) {
  init();
  send(0xFF);
  context.run_for(10 * kBit);
  send(0xFF);
  context.run_for(10 * kBit);
  EXPECT_EQ(reg(kS1) & kIdle, 0);
  context.run_for(kBit);
  EXPECT_EQ(reg(kS1) & kIdle, kIdle);
}

// With PE the frame's most significant data bit is the parity bit (PT: 0
// even, 1 odd); a received frame with the wrong parity sets PF.
TEST_F(UartTest, ParityBitIsSentAndChecked) {
  const struct {
    std::uint8_t c1;
    std::uint8_t written;
    std::uint16_t on_line;
    unsigned bits;
  } cases[] = {{0x02, 0x01, 0x81, 8}, {0x02, 0x03, 0x03, 8}, {0x03, 0x01, 0x01, 8},
               {0x03, 0x00, 0x80, 8}, {0x12, 0x01, 0x101, 9}, {0x13, 0xFF, 0x1FF, 9}};
  for (const auto& c : cases) {
    uart().reset();
    seen.clear();
    peer_bits = c.bits;
    init(c.c1);
    write(kD, c.written);
    context.run_for(2 * kFrame);
    EXPECT_EQ(seen, (std::vector<std::uint16_t>{c.on_line})) << int{c.c1} << " " << int{c.written};
    send(c.on_line, c.bits);
    context.run_for(2 * kFrame);
    EXPECT_EQ(reg(kS1) & (kRdrf | kPf), kRdrf) << "right parity";
    receive();
    send(c.on_line ^ 1U, c.bits);
    context.run_for(2 * kFrame);
    EXPECT_EQ(reg(kS1) & (kRdrf | kPf), kRdrf | kPf) << "wrong parity";
    write(kC3, 0x01);  // PEIE
    EXPECT_TRUE(irq());
    receive();
    EXPECT_EQ(reg(kS1) & kPf, 0);
    write(kC3, 0);
  }
}

// M = 1: nine data bits, the ninth sent from T8 and received into R8.
TEST_F(UartTest, NinthBitFromT8IntoR8) {
  peer_bits = 9;
  init(0x10);
  write(kC3, 0x40);  // T8
  write(kD, 0x5A);
  context.run_for(2 * kFrame);
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{0x15A}));
  EXPECT_EQ(port.tx.last()->bits(), 11U);
  send(0x1A5, 9);
  context.run_for(2 * kFrame);
  EXPECT_EQ(reg(kC3) & 0x80, 0x80);
  EXPECT_EQ(receive(), 0xA5);
  send(0x0A5, 9);
  context.run_for(2 * kFrame);
  EXPECT_EQ(reg(kC3) & 0x80, 0);
  write(kC3, 0xC0);
  EXPECT_EQ(reg(kC3), 0x40) << "R8 is read-only";
}

// The stop bit sampled low (a sender at another baud) sets FE with RDRF.
TEST_F(UartTest, FramingErrorAtAMismatchedBaud) {
  init();
  send(0x00, 8, kBit * 1.25);
  context.run_for(2 * kFrame);
  EXPECT_EQ(reg(kS1) & (kRdrf | kFe), kRdrf | kFe);
  write(kC3, 0x02);  // FEIE
  EXPECT_TRUE(irq());
  receive();
  EXPECT_FALSE(irq());
}

// LOOPS with RSRC = 0: the transmitter feeds the receiver, the RX pin is
// not used; the TX pin still carries the frames.
TEST_F(UartTest, LoopModeReceivesWhatItSends) {
  init(0x80);
  send('x');  // on the RX pin: ignored in loop mode
  write(kD, 'L');
  context.run_for(2 * kFrame);
  EXPECT_EQ(receive(), 'L');
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{'L'}));
}

// Frames reach the line only through a pin muxed to the UART; the line
// reaches the receiver only through one.
TEST_F(UartTest, PinsRouteTheLine) {
  mux.clear();
  init();
  write(kD, 'a');
  send('b');
  context.run_for(2 * kFrame);
  EXPECT_TRUE(seen.empty());
  EXPECT_EQ(reg(kS1) & kRdrf, 0);
  mux[{'E', 22}] = 4;  // UART2_TX at ALT4
  mux[{'D', 2}] = 3;   // UART2_RX at ALT3
  write(kD, 'c');
  send('d');
  context.run_for(2 * kFrame);
  EXPECT_EQ(seen, (std::vector<std::uint16_t>{'c'}));
  EXPECT_EQ(receive(), 'd');
}

// TIE and RIE request an interrupt, or a DMA transfer where C4's TDMAS or
// RDMAS select it; TCIE follows TC; RXEDGIE follows the start edge.
TEST_F(UartTest, InterruptOrDmaRequestPerEnable) {
  init();
  const struct {
    std::uint8_t c2, c4;
    bool irq, tx_dma;
  } cases[] = {{kTe | kTie, 0x00, true, false}, {kTe | kTie, 0x80, false, true},
               {kTe | kTcie, 0x80, true, false}, {kTe | kRie, 0x00, false, false},
               {kTe, 0x00, false, false}};
  for (const auto& c : cases) {
    write(kC4, c.c4);
    write(kC2, c.c2);
    EXPECT_EQ(irq(), c.irq) << int{c.c2} << " " << int{c.c4};
    EXPECT_EQ(uart().tx_dma_request(), c.tx_dma) << int{c.c2} << " " << int{c.c4};
  }
  write(kC4, 0xA0);
  EXPECT_EQ(reg(kC4), 0xA0);
  write(kC4, 0xFF);
  EXPECT_EQ(reg(kC4), 0xA0) << "only TDMAS and RDMAS exist";
  write(kC2, kRe | kRie);
  int changes = 0;
  uart().on_dma_request_changed = [&changes] { ++changes; };
  send('r');
  context.run_for(kFrame);
  EXPECT_TRUE(uart().rx_dma_request());
  EXPECT_FALSE(irq());
  EXPECT_EQ(changes, 1);
  EXPECT_EQ(reg(kD), 'r') << "the DMA's read of D";
  EXPECT_FALSE(uart().rx_dma_request());
  EXPECT_EQ(changes, 2);
}

TEST_F(UartTest, RxEdgeFlagIsWriteOneToClear) {
  init();
  send('e');
  context.run_for(kBit);
  EXPECT_EQ(reg(kS2) & 0x41, 0x41) << "RXEDGIF and RAF during the frame";
  write(kBdh, 0x40);  // RXEDGIE
  write(kBdl, kSbr);
  EXPECT_TRUE(irq());
  write(kS2, 0x40);
  EXPECT_EQ(reg(kS2) & 0x40, 0);
  EXPECT_FALSE(irq());
  context.run_for(kFrame);
  EXPECT_EQ(reg(kS2) & 0x01, 0) << "RAF clear when the frame is in";
}

// The byte interface: a terminal attaches to UART2's two lines as it does
// to UART0's, and bytes go both ways at 9615 baud against its 9600.
TEST(UartWiring, ATerminalAttachesToTheLines) {
  FakeContext context;
  context.set_running_clocks();
  UartPort port(context, kUart2, [](char p, unsigned pin) {
    return (p == 'E' && (pin == 16 || pin == 17)) ? 3U : 0U;
  }, [] { return true; });
  std::string terminal_received;
  Terminal terminal(context, "UART2", port.tx, port.rx, 9600, [&port] { return port.model.receive_baud(); },
                    [&terminal_received](std::uint8_t byte, bool) { terminal_received.push_back(static_cast<char>(byte)); });
  UartModel& uart = port.model;
  uart.write(kBdl, 1, kSbr);
  uart.write(kC2, 1, kTe | kRe);
  context.run_for(kFrame);
  terminal.send("hi");
  context.run_for(3 * kFrame);
  std::string received;
  while ((uart.read(kS1, 1) & kRdrf) != 0) {
    received += static_cast<char>(uart.read(kD, 1));
    context.run_for(kFrame);
  }
  EXPECT_EQ(received, "h") << "unread, the first byte made the second an overrun";
  terminal.send("!");
  context.run_for(2 * kFrame);
  EXPECT_EQ(uart.read(kS1, 1) & kRdrf, kRdrf);
  EXPECT_EQ(uart.read(kD, 1), '!');
  for (const char c : std::string("ok")) {
    while ((uart.read(kS1, 1) & kTdre) == 0) {
      context.run_for(100);
    }
    uart.write(kD, 1, static_cast<unsigned>(c));
  }
  context.run_for(3 * kFrame);
  EXPECT_EQ(terminal_received, "ok");
  EXPECT_TRUE(context.warnings.empty());
}

// Each is on the bus at its address with its SCGC4 gate and interrupt line.
TEST(UartWiring, AddressesGatesAndIrqs) {
  FakeContext context;
  Kl46zPeripherals chip(context, BoardOptions{});
  const struct {
    UartModel* model;
    std::uint32_t base;
    unsigned gate_bit;
    unsigned irq;
  } cases[] = {{&chip.uart1().model, 0x4006B000, 11, 13}, {&chip.uart2().model, 0x4006C000, 12, 14}};
  for (const auto& c : cases) {
    EXPECT_EQ(c.model->base(), c.base);
    EXPECT_EQ(c.model->irq(), c.irq);
    EXPECT_NE(std::find(chip.peripherals().begin(), chip.peripherals().end(), c.model),
              chip.peripherals().end());
    EXPECT_FALSE(c.model->clock_enabled());
    chip.sim().write(0x1034, 4, chip.sim().read(0x1034, 4) | (1U << c.gate_bit));
    EXPECT_TRUE(c.model->clock_enabled());
  }
}

}  // namespace
}  // namespace quillop::sim
