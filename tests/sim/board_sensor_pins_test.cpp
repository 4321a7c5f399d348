// The sensors' interrupt pins through the whole board, with the accel_int
// image of ours: the MMA8451Q's INT1 on PTC5, its INT2 and the MAG3110's
// INT1 on PTD1, as the FRDM-KL46Z wires them, into the PORT pin interrupts
// (IRQ 31) that the image's handler counts and services over I2C0.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <sstream>
#include <string>

#include "sim/frontends/vcd_recorder.h"
#include "test_image.h"
#include "tests/sim/frontends/vcd_reader.h"

namespace quillop::sim {
namespace {

using testing::LoadImage;
using testing::ReadWord;
using testing::Symbol;
using testing::WriteWord;

constexpr std::uint32_t kMux1 = 0x100, kPullUp = 0x3;
constexpr std::uint32_t kIrqFalling = 0xAU << 16;
constexpr std::uint32_t kGpiocPdir = 0x400FF090, kGpiodPdir = 0x400FF0D0;
constexpr unsigned kServiceNone = 0, kServiceDataReady = 1, kServiceFifo = 2;

// A register write of the image's set-up list.
struct Write {
  std::uint8_t device, reg, value;
};
constexpr std::uint8_t kMma = 0x1D, kMag = 0x0E;
constexpr std::uint8_t kFSetup = 0x09, kCtrlReg1 = 0x2A, kCtrlReg3 = 0x2C, kCtrlReg4 = 0x2D,
                       kCtrlReg5 = 0x2E, kMagCtrlReg1 = 0x10;
constexpr std::uint8_t kActive100Hz = 0x19, kActive50Hz = 0x21, kActive1Hz56 = 0x39;

struct PinsBoard {
  void start(std::initializer_list<Write> writes, std::uint32_t pcr, unsigned service) {
    board = LoadImage("accel_int");
    ASSERT_NE(board, nullptr);
    board->set_acceleration(0.25, -0.5, 1.0);
    const std::uint32_t list = Symbol(*board, "sensor_setup");
    std::uint32_t at = list;
    for (const Write& w : writes) {
      write_word(at, static_cast<std::uint32_t>(w.device) << 16 | static_cast<std::uint32_t>(w.reg) << 8 | w.value);
      at += 4;
    }
    write_word(at, 0);
    WriteWord(*board, "pin_pcr", pcr);
    WriteWord(*board, "service", service);
    board->run_for(0.005);
    ASSERT_EQ(ReadWord(*board, "setup_done"), 1U);
  }
  void write_word(std::uint32_t address, std::uint32_t value) {
    const std::uint8_t bytes[4] = {static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8),
                                   static_cast<std::uint8_t>(value >> 16),
                                   static_cast<std::uint8_t>(value >> 24)};
    ASSERT_TRUE(board->write_memory(address, bytes));
  }
  std::uint32_t word(const char* name) { return ReadWord(*board, name); }
  bool level(std::uint32_t pdir, unsigned pin) { return ((board->read_word(pdir) >> pin) & 1U) != 0; }
  bool warned_of_ptd1() {
    const auto& warnings = board->warnings();
    return std::any_of(warnings.begin(), warnings.end(),
                       [](const std::string& warning) { return warning.rfind("PTD1:", 0) == 0; });
  }
  std::unique_ptr<Board> board;
};

// CTRL_REG4 INT_EN_DRDY, CTRL_REG5 INT_CFG_DRDY = 1: each sample at the ODR
// (100 Hz) asserts INT1 (low, the reset polarity) on PTC5 until the outputs
// are read; its falling edge sets PTC5's ISF, an interrupt on IRQ 31.
TEST(SensorPinsTest, DataReadyOnInt1InterruptsThroughPtc5) {
  PinsBoard pins;
  pins.start({{kMma, kCtrlReg4, 0x01}, {kMma, kCtrlReg5, 0x01}, {kMma, kCtrlReg1, kActive100Hz}},
             kMux1 | kIrqFalling, kServiceDataReady);
  pins.board->run_for(0.1);
  const std::uint32_t count = pins.word("ptc5_count");
  EXPECT_GE(count, 9U);
  EXPECT_LE(count, 11U);
  EXPECT_EQ(pins.word("ptd1_count"), 0U);
  EXPECT_EQ(pins.word("last_source"), 0x01U) << "INT_SOURCE: SRC_DRDY";
  EXPECT_EQ(pins.word("last_x"), 0x1000U) << "0.25 g: 1024 counts";
  EXPECT_TRUE(pins.level(kGpiocPdir, 5)) << "deasserted (high) after the read";
}

// The same data-ready pulses on INT1 as --vcd records PTC5: each falling
// edge in the dump is one the PORT saw (ISF, IRQ 31), and the line is back
// high once the handler has read the outputs.
TEST(SensorPinsTest, DataReadyPulsesOnPtc5ShowInTheVcd) {
  PinsBoard pins;
  pins.start({{kMma, kCtrlReg4, 0x01}, {kMma, kCtrlReg5, 0x01}, {kMma, kCtrlReg1, kActive100Hz}},
             kMux1 | kIrqFalling, kServiceDataReady);
  Board& board = *pins.board;
  std::ostringstream out;
  VcdRecorder recorder(out, board.clocks().core_hz, [&board] { return board.now(); });
  recorder.set_change_clock([&board] { return board.model_now(); });
  board.add_observer(recorder);
  const std::uint32_t before = pins.word("ptc5_count");
  board.run_for(0.1);
  recorder.finish();
  const test::VcdFile vcd = test::parse_vcd(out.str());
  ASSERT_EQ(vcd.error, "");
  const auto& int1 = vcd.changes.at("PTC5_accel_INT1");
  const auto falling = std::count_if(int1.begin(), int1.end(), [](const auto& c) { return c.value == '0'; });
  EXPECT_EQ(static_cast<std::uint32_t>(falling), pins.word("ptc5_count") - before);
  EXPECT_GE(falling, 9);
  EXPECT_EQ(int1.back().value, '1') << "deasserted after the read";
  EXPECT_EQ(vcd.changes.at("PTD1_accel_INT2_mag_INT1").size(), 1U) << "INT2 unused: PTD1 stays as it was";
}

// CTRL_REG5 0 routes data-ready to INT2, on PTD1, the trace the MAG3110's
// INT1 (push-pull, high while its data waits) shares: INT2's falling edges
// reach PTD1 only while the magnetometer drives it high (its first sample
// at 12.5 ms, before the accelerometer's at 20 ms, and nobody reads it);
// while it drives low (standby, no data) the trace stays low and the board
// warns of the two drivers' contention.
TEST(SensorPinsTest, DataReadyOnInt2SharesPtd1WithTheMagnetometer) {
  const struct {
    bool magnetometer_active;
    bool ptd1_interrupts;
  } cases[] = {{true, true}, {false, false}};
  for (const auto& c : cases) {
    PinsBoard pins;
    const std::uint8_t mag = c.magnetometer_active ? 0x01 : 0x00;  // CTRL_REG1 AC at 80 Hz
    pins.start({{kMag, kMagCtrlReg1, mag}, {kMma, kCtrlReg4, 0x01}, {kMma, kCtrlReg5, 0x00},
                {kMma, kCtrlReg1, kActive50Hz}},
               kMux1 | kIrqFalling, kServiceDataReady);
    pins.board->run_for(0.1);
    EXPECT_EQ(pins.word("ptc5_count"), 0U) << "INT1 stays deasserted";
    if (c.ptd1_interrupts) {
      EXPECT_GE(pins.word("ptd1_count"), 4U);
      EXPECT_EQ(pins.word("last_source"), 0x01U);
    } else {
      EXPECT_EQ(pins.word("ptd1_count"), 0U);
    }
    EXPECT_TRUE(pins.warned_of_ptd1()) << "the idle INT2 drives high against the MAG3110's low";
  }
}

// CTRL_REG3 IPOL chooses the asserted level; PP_OD 1 makes INT1 open drain,
// released at its high level, so that PTC5 reads high there only with the
// PORT's pull-up. Before the first sample (1.56 Hz: 0.64 s) the pin is
// idle, after it asserted (nothing reads the data).
TEST(SensorPinsTest, PolarityAndOpenDrainSetThePinLevels) {
  const struct {
    std::uint8_t ctrl3;
    std::uint32_t pull;
    bool idle, asserted;
  } cases[] = {{0x00, 0, true, false},       {0x02, 0, false, true}, {0x01, kPullUp, true, false},
               {0x01, 0, false, false},      {0x03, kPullUp, false, true}};
  for (const auto& c : cases) {
    PinsBoard pins;
    pins.start({{kMma, kCtrlReg3, c.ctrl3}, {kMma, kCtrlReg4, 0x01}, {kMma, kCtrlReg5, 0x01},
                {kMma, kCtrlReg1, kActive1Hz56}},
               kMux1 | c.pull, kServiceNone);
    EXPECT_EQ(pins.level(kGpiocPdir, 5), c.idle) << "CTRL_REG3 " << int{c.ctrl3} << ", pull " << c.pull;
    pins.board->run_for(0.7);
    EXPECT_EQ(pins.level(kGpiocPdir, 5), c.asserted) << "CTRL_REG3 " << int{c.ctrl3} << ", pull " << c.pull;
  }
}

// INT_EN_FIFO routed to INT1 at 100 Hz: in circular mode with F_WMRK 10
// every tenth sample raises F_WMRK_FLAG; in fill mode without a watermark
// the 32nd raises F_OVF. Either is the FIFO interrupt on PTC5; the handler
// reads F_STATUS (clearing SRC_FIFO) and F_CNT samples in one burst from
// OUT_X_MSB, so nothing is lost.
TEST(SensorPinsTest, FifoWatermarkAndOverflowInterruptsLetTheFirmwareReadBursts) {
  const struct {
    std::uint8_t f_setup;
    double seconds;
    std::uint32_t interrupts, samples, f_status;
  } cases[] = {{0x4A, 0.5, 5, 50, 0x4A}, {0x80, 0.7, 2, 64, 0xA0}};
  for (const auto& c : cases) {
    PinsBoard pins;
    pins.start({{kMma, kFSetup, c.f_setup}, {kMma, kCtrlReg4, 0x40}, {kMma, kCtrlReg5, 0x40},
                {kMma, kCtrlReg1, kActive100Hz}},
               kMux1 | kIrqFalling, kServiceFifo);
    pins.board->run_for(c.seconds);
    const auto where = ::testing::Message() << "F_SETUP " << std::hex << int{c.f_setup};
    EXPECT_EQ(pins.word("ptc5_count"), c.interrupts) << where;
    EXPECT_EQ(pins.word("fifo_samples"), c.samples) << where;
    EXPECT_EQ(pins.word("last_source"), c.f_status) << where << ": F_STATUS at the interrupt";
    EXPECT_EQ(pins.word("last_x"), 0x1000U) << where;
  }
}

// The sensors are outside the chip: a chip reset leaves the magnetometer
// sampling, and its INT1 rises on PTD1 at its first sample though nobody
// addresses it after the reset.
TEST(SensorPinsTest, MagnetometerKeepsSamplingOverAChipReset) {
  PinsBoard pins;
  pins.start({{kMag, kMagCtrlReg1, 0x01}}, kMux1, kServiceNone);  // 80 Hz: first sample at 12.5 ms
  pins.board->reset();
  pins.write_word(Symbol(*pins.board, "sensor_setup"), 0);  // no writes this time
  WriteWord(*pins.board, "pin_pcr", kMux1);
  WriteWord(*pins.board, "service", kServiceNone);
  pins.board->run_for(0.001);
  EXPECT_FALSE(pins.level(kGpiodPdir, 1)) << "the MAG3110's INT1 low, no data yet";
  pins.board->run_for(0.01);
  EXPECT_TRUE(pins.level(kGpiodPdir, 1)) << "ZYXDR: INT1 high";
}

}  // namespace
}  // namespace quillop::sim
