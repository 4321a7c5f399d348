#include <gtest/gtest.h>

#include <sstream>
#include <vector>

#include "sim/frontends/vcd_recorder.h"
#include "sim/frontends/vcd_writer.h"
#include "tests/sim/frontends/vcd_reader.h"

namespace quillop::sim {
namespace {

using test::VcdChange;

// 48 MHz / (16 x 312): 104 us a bit, exactly 4992 core cycles.
constexpr double kBitNs = 104000.0;
constexpr Cycles kBitCycles = 4992;
constexpr double kCoreHz = 48e6;

TEST(VcdWriter, ChangesComeOutSortedWithoutRepeatsBehindAValidHeader) {
  std::ostringstream out;
  const std::vector<VcdWriter::Signal> signals = {{"a", '0'}, {"b", 'z'}};
  {
    VcdWriter vcd(out, "top", signals, "two signals");
    vcd.change(300, 0, '1');
    vcd.change(100, 1, '1');
    vcd.change(200, 0, '0');  // already 0 by then: nothing to write
    vcd.change(200, 1, '1');  // repeat
    vcd.flush_until(250);
    vcd.change(400, 1, '0');
    vcd.finish(1000);
  }
  const test::VcdFile file = test::parse_vcd(out.str());
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.timescale, "1 ns");
  EXPECT_EQ(file.names, (std::vector<std::string>{"a", "b"}));
  EXPECT_EQ(file.changes.at("a"), (std::vector<VcdChange>{{0, '0'}, {300, '1'}}));
  EXPECT_EQ(file.changes.at("b"), (std::vector<VcdChange>{{0, 'z'}, {100, '1'}, {400, '0'}}));
  EXPECT_NE(out.str().find("\n#1000\n"), std::string::npos);  // the dump lasts the whole run
}

TEST(VcdWriter, ChangeOlderThanAFlushIsWrittenAtTheFlushedTime) {
  std::ostringstream out;
  const std::vector<VcdWriter::Signal> signals = {{"a", '0'}};
  VcdWriter vcd(out, "top", signals, "");
  vcd.change(500, 0, '1');
  vcd.flush_until(600);
  vcd.change(550, 0, '0');
  vcd.finish();
  EXPECT_EQ(vcd.late_changes(), 1U);
  const test::VcdFile file = test::parse_vcd(out.str());
  ASSERT_EQ(file.error, "");  // time never runs backwards in the file
  EXPECT_EQ(file.changes.at("a"), (std::vector<VcdChange>{{0, '0'}, {500, '1'}, {600, '0'}}));
}

TEST(VcdWriter, ManySignalsGetDistinctIdentifiers) {
  std::ostringstream out;
  std::vector<VcdWriter::Signal> signals;
  signals.reserve(200);
  for (int i = 0; i < 200; ++i) signals.push_back({"s" + std::to_string(i), '0'});
  {
    VcdWriter vcd(out, "top", signals, "");
    for (std::size_t i = 0; i < signals.size(); ++i) vcd.change(10 + i, i, '1');
  }
  const test::VcdFile file = test::parse_vcd(out.str());
  ASSERT_EQ(file.error, "");
  for (std::size_t i = 0; i < signals.size(); ++i) {
    EXPECT_EQ(file.changes.at(signals[i].name).back(), (VcdChange{10 + i, '1'})) << i;
  }
}

// Drives a recorder as the board's UART0 model does: a whole frame's line
// levels at once, stamped at each bit edge.
void send_frame(VcdRecorder& recorder, Cycles start, std::uint8_t byte, bool tx, bool good_stop = true) {
  recorder.on_uart_line(start, tx, false);
  for (unsigned bit = 0; bit < 8; ++bit) {
    recorder.on_uart_line(start + (bit + 1) * kBitCycles, tx, ((static_cast<unsigned>(byte) >> bit) & 1U) != 0);
  }
  recorder.on_uart_line(start + 9 * kBitCycles, tx, good_stop);
  if (!good_stop) recorder.on_uart_line(start + 10 * kBitCycles, tx, true);
}

struct RecorderFixture : testing::Test {
  std::ostringstream out;
  Cycles now = 0;
  VcdRecorder recorder{out, kCoreHz, [this] { return now; }};

  test::VcdFile finished() {
    recorder.finish();
    return test::parse_vcd(out.str());
  }
};

TEST_F(RecorderFixture, DeclaresTheSixLedPinsTheUartLinesAndTheButtons) {
  const test::VcdFile file = finished();
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.names, (std::vector<std::string>{"PTE29_red", "PTD5_green", "PTE3_display_bit3",
                                                  "PTE6_display_bit2", "PTE17_display_bit1",
                                                  "PTE19_display_bit0", "PTA1_UART0_RX", "PTA2_UART0_TX",
                                                  "PTC3_SW1", "PTC12_SW3", "PTE24_I2C0_SCL",
                                                  "PTE25_I2C0_SDA", "UART1_RX", "UART1_TX",
                                                  "UART2_RX", "UART2_TX", "PTC5_accel_INT1",
                                                  "PTD1_accel_INT2_mag_INT1"}));
  EXPECT_EQ(file.changes.at("PTE29_red").front().value, 'z');  // not an output until the firmware says
  EXPECT_EQ(file.changes.at("PTA2_UART0_TX").front().value, '1');  // idle line
  EXPECT_EQ(file.changes.at("PTE24_I2C0_SCL").front().value, '1');  // pulled up
  EXPECT_EQ(file.changes.at("PTE25_I2C0_SDA").front().value, '1');
}

TEST_F(RecorderFixture, TxLineDecodesBackToTheBytesSentWhileLedsChangeBetween) {
  const std::string text("Hi\r\n\x00\xff", 6);
  Cycles start = 1000;
  for (std::size_t i = 0; i < text.size(); ++i) {
    now = start;  // the model computes the frame when it starts shifting
    send_frame(recorder, start, static_cast<std::uint8_t>(text[i]), true);
    now = start + 3 * kBitCycles;
    recorder.on_pin('E', 29, (i % 2) != 0, true);
    recorder.on_pin('E', 7, true, true);  // not an LED pin: not in the dump
    recorder.flush();
    start += 10 * kBitCycles + (i * 777);
  }
  now = start + 100 * kBitCycles;
  send_frame(recorder, 2000, 'K', false);  // a key on RX, reported late
  const test::VcdFile file = finished();
  ASSERT_EQ(file.error, "");
  const test::UartDecode tx = test::decode_uart(file.changes.at("PTA2_UART0_TX"), kBitNs);
  EXPECT_EQ(tx.bytes, text);
  EXPECT_EQ(tx.framing_errors, 0U);
  EXPECT_EQ(test::decode_uart(file.changes.at("PTA1_UART0_RX"), kBitNs).bytes, "K");
  const auto& red = file.changes.at("PTE29_red");
  ASSERT_EQ(red.size(), 1U + text.size());
  EXPECT_EQ(red[1], (VcdChange{(1000 + 3 * kBitCycles) * 1000 / 48, '0'}));  // cycles at 48 MHz in ns
}

// UART1's and UART2's line edges land on their own signals, never on
// UART0's or each other's.
TEST_F(RecorderFixture, Uart1AndUart2LinesHaveSignalsOfTheirOwn) {
  const struct {
    unsigned port;
    bool tx;
    std::uint8_t byte;
    const char* signal;
  } frames[] = {{1, true, 'a', "UART1_TX"}, {1, false, 'b', "UART1_RX"}, {2, true, 'c', "UART2_TX"},
                {2, false, 'd', "UART2_RX"}};
  Cycles start = 1000;
  for (const auto& f : frames) {
    recorder.on_port_line(f.port, start, f.tx, false);
    for (unsigned bit = 0; bit < 8; ++bit) {
      recorder.on_port_line(f.port, start + (bit + 1) * kBitCycles, f.tx, ((f.byte >> bit) & 1U) != 0);
    }
    recorder.on_port_line(f.port, start + 9 * kBitCycles, f.tx, true);
    start += 12 * kBitCycles;
  }
  now = start;
  const test::VcdFile file = finished();
  ASSERT_EQ(file.error, "");
  for (const auto& f : frames) {
    EXPECT_EQ(test::decode_uart(file.changes.at(f.signal), kBitNs).bytes, std::string(1, static_cast<char>(f.byte)))
        << f.signal;
  }
  EXPECT_EQ(file.changes.at("PTA2_UART0_TX").size(), 1U) << "UART0's line stays idle";
  EXPECT_EQ(file.changes.at("PTA1_UART0_RX").size(), 1U);
}

// A button's pin is an input: its level is recorded, never 'z' once known.
TEST_F(RecorderFixture, ButtonPinsRecordTheirInputLevel) {
  now = 48;
  recorder.on_pin('C', 3, true, false);  // the pull-up is on
  now = 96;
  recorder.on_pin('C', 3, false, false);  // SW1 pressed
  recorder.on_pin('C', 4, false, false);  // not a button
  now = 144;
  recorder.on_pin('C', 12, true, false);
  const test::VcdFile file = finished();
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.changes.at("PTC3_SW1"),
            (std::vector<VcdChange>{{0, 'z'}, {1000, '1'}, {2000, '0'}}));
  EXPECT_EQ(file.changes.at("PTC12_SW3").back(), (VcdChange{3000, '1'}));
}

// The sensors' interrupt lines are inputs too: PTC5 and PTD1 as read, and
// the neighbouring pins (PTC4, PTD0, PTD5 the green LED) not on them.
TEST_F(RecorderFixture, SensorInterruptPinsRecordTheirInputLevel) {
  now = 48;
  recorder.on_pin('C', 5, true, false);   // INT1 deasserted, high
  recorder.on_pin('D', 1, false, false);  // PTD1 low
  now = 96;
  recorder.on_pin('C', 5, false, false);  // data ready: INT1 asserted low
  recorder.on_pin('C', 4, true, false);
  recorder.on_pin('D', 0, true, false);
  const test::VcdFile file = finished();
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.changes.at("PTC5_accel_INT1"),
            (std::vector<VcdChange>{{0, 'z'}, {1000, '1'}, {2000, '0'}}));
  EXPECT_EQ(file.changes.at("PTD1_accel_INT2_mag_INT1"), (std::vector<VcdChange>{{0, 'z'}, {1000, '0'}}));
}

TEST_F(RecorderFixture, TimeFollowsTheCoreClockThroughStartUp) {
  // The reset clock until SystemInit (about 20.97 MHz), then 48 MHz.
  Clocks reset_clocks;
  reset_clocks.core_hz = 20971520.0;
  std::ostringstream reset_out;
  Cycles reset_now = 0;
  VcdRecorder early(reset_out, reset_clocks.core_hz, [&] { return reset_now; });
  reset_now = 20971520;  // one second of the reset clock
  Clocks running;
  running.core_hz = kCoreHz;
  early.on_clocks(running);
  reset_now += 48000000;  // and one second at 48 MHz
  early.on_pin('D', 5, false, true);
  early.finish();
  const test::VcdFile file = test::parse_vcd(reset_out.str());
  ASSERT_EQ(file.error, "");
  EXPECT_EQ(file.changes.at("PTD5_green").back(), (VcdChange{2000000000, '0'}));
}

TEST(UartDecoder, BadStopBitIsAFramingErrorNotAByte) {
  std::ostringstream out;
  Cycles now = 0;
  VcdRecorder recorder(out, kCoreHz, [&] { return now; });
  send_frame(recorder, 1000, 'A', true, false);
  send_frame(recorder, 1000 + 12 * kBitCycles, 'B', true);
  recorder.finish();
  const test::UartDecode tx = test::decode_uart(test::parse_vcd(out.str()).changes.at("PTA2_UART0_TX"), kBitNs);
  EXPECT_EQ(tx.bytes, "B");
  EXPECT_EQ(tx.framing_errors, 1U);
}

}  // namespace
}  // namespace quillop::sim

namespace quillop::sim {
namespace {

struct I2cEdge {
  double time_ns;
  bool scl;
  bool level;
  bool operator==(const I2cEdge&) const = default;
};

I2cBusEvent I2cAt(I2cBusEvent::Kind kind, std::uint8_t byte = 0, bool ack = false) {
  I2cBusEvent event;
  event.kind = kind;
  event.scl_seconds = 1e-6;  // T = 1000 ns
  event.byte = byte;
  event.ack = ack;
  return event;
}

// I2C: data changes only while SCL is low, START and STOP are SDA's edges
// while SCL is high. A STOP that comes before the byte's nine clocks are
// out waits for them.
TEST(I2cWaveform, StartByteAndALateStopEdgeByEdge) {
  std::vector<I2cEdge> edges;
  I2cWaveform wave([&](double t, bool scl, bool level) { edges.push_back({t, scl, level}); });
  wave.add(I2cAt(I2cBusEvent::Kind::kStart), 0);
  wave.add(I2cAt(I2cBusEvent::Kind::kByte, 0x80, true), 100);  // 1, seven 0s, ACK
  wave.add(I2cAt(I2cBusEvent::Kind::kStop), 5000);
  std::vector<I2cEdge> want = {{0, false, false}};
  for (unsigned bit = 0; bit < 9; ++bit) {
    const double cell = 100 + 1000.0 * bit;
    want.push_back({cell, true, false});
    if (bit == 0) want.push_back({cell + 250, false, true});
    if (bit == 1) want.push_back({cell + 250, false, false});
    want.push_back({cell + 500, true, true});
  }
  want.push_back({9100, true, false});  // after the ACK SCL stays low
  want.push_back({9350, true, true});   // the STOP, where the byte ended: SDA is already low
  want.push_back({9600, false, true});
  EXPECT_EQ(edges, want);
}

// A repeated START releases SDA, then SCL, then pulls SDA low; a STOP
// straight after a START (SCL never fell) is SDA rising alone. Decoded as
// a logic analyser's I2C decoder reads them; an address nobody answers
// reads as NAK.
TEST(I2cWaveform, RepeatedStartAndAnEmptyTransferDecode) {
  std::vector<test::VcdChange> scl{{0, '1'}};
  std::vector<test::VcdChange> sda{{0, '1'}};
  I2cWaveform wave([&](double t, bool is_scl, bool level) {
    (is_scl ? scl : sda).push_back({static_cast<std::uint64_t>(t), level ? '1' : '0'});
  });
  wave.add(I2cAt(I2cBusEvent::Kind::kStart), 0);
  wave.add(I2cAt(I2cBusEvent::Kind::kByte, 0x3A, true), 10);
  wave.add(I2cAt(I2cBusEvent::Kind::kRepeatedStart), 12000);
  wave.add(I2cAt(I2cBusEvent::Kind::kByte, 0x3B, true), 12100);  // waits for the repeated START
  wave.add(I2cAt(I2cBusEvent::Kind::kByte, 0x1A, false), 30000);
  wave.add(I2cAt(I2cBusEvent::Kind::kStop), 40000);
  wave.add(I2cAt(I2cBusEvent::Kind::kStart), 50000);
  wave.add(I2cAt(I2cBusEvent::Kind::kByte, 0x74, false), 50010);
  wave.add(I2cAt(I2cBusEvent::Kind::kStop), 60000);
  wave.add(I2cAt(I2cBusEvent::Kind::kStart), 70000);
  wave.add(I2cAt(I2cBusEvent::Kind::kStop), 70100);
  const test::I2cDecode bus = test::decode_i2c(scl, sda);
  EXPECT_EQ(bus.items, (std::vector<std::string>{"S", "3A A", "Sr", "3B A", "1A N", "P", "S", "74 N", "P", "S",
                                                 "P"}));
  EXPECT_EQ(bus.scl_rises.at(9), 12000U + 750 + 500) << "the address after the repeated START's 750 ns";
}

}  // namespace
}  // namespace quillop::sim
