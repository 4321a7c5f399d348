// The board's I2C sensors: the data sheets' reset values and WHO_AM_I,
// read-only registers, the register pointer's auto-increment through the
// output registers, and the measurements: sampling at the output data rate
// while active, the data formats and scales, and the data-ready and
// overwrite flags; the MMA8451Q's FIFO and interrupt pins, the MAG3110's
// data-ready pin and die temperature.
#include "sim/chip/frdm_sensors.h"

#include <gtest/gtest.h>

#include <vector>

namespace quillop::sim {
namespace {

// Reads `count` registers from `first` as a master does (pointer write,
// repeated START, reads).
std::vector<std::uint8_t> ReadRegisters(I2cDevice& device, std::uint8_t first, unsigned count) {
  device.start(false);
  device.write(first);
  device.start(true);
  std::vector<std::uint8_t> bytes;
  for (unsigned n = 0; n < count; ++n) {
    bytes.push_back(device.read());
  }
  device.stop();
  return bytes;
}

void WriteRegister(I2cDevice& device, std::uint8_t reg, std::uint8_t value) {
  device.start(false);
  device.write(reg);
  device.write(value);
  device.stop();
}

TEST(Mma8451qTest, ResetValues) {
  Mma8451q accelerometer;
  const struct {
    std::uint8_t reg, value;
  } cases[] = {{0x00, 0x00}, {0x0D, 0x1A}, {0x11, 0x80}, {0x13, 0x44},
               {0x14, 0x84}, {0x2A, 0x00}, {0x31, 0x00}};
  for (const auto& c : cases) {
    EXPECT_EQ(ReadRegisters(accelerometer, c.reg, 1).front(), c.value) << int{c.reg};
  }
}

TEST(Mma8451qTest, ControlRegistersKeepWritesAndWhoAmIIsReadOnly) {
  Mma8451q accelerometer;
  WriteRegister(accelerometer, 0x2A, 0x01);  // CTRL_REG1: ACTIVE
  WriteRegister(accelerometer, 0x0D, 0x00);
  EXPECT_EQ(ReadRegisters(accelerometer, 0x2A, 1).front(), 0x01);
  EXPECT_EQ(ReadRegisters(accelerometer, 0x0D, 1).front(), 0x1A);
  accelerometer.reset();
  EXPECT_EQ(ReadRegisters(accelerometer, 0x2A, 1).front(), 0x00);
}

// A burst read runs from STATUS through OUT_Z_LSB and wraps to STATUS;
// with F_READ it skips the LSB registers.
TEST(Mma8451qTest, BurstReadWrapsAfterTheOutputs) {
  Mma8451q accelerometer;
  ReadRegisters(accelerometer, 0x00, 7);
  EXPECT_EQ(accelerometer.pointer(), 0x00);
  WriteRegister(accelerometer, 0x2A, 0x02);  // F_READ
  ReadRegisters(accelerometer, 0x01, 2);
  EXPECT_EQ(accelerometer.pointer(), 0x05);
  ReadRegisters(accelerometer, 0x01, 3);
  EXPECT_EQ(accelerometer.pointer(), 0x00);
}

TEST(Mag3110Test, ResetValuesAndWritableRegisters) {
  Mag3110 magnetometer;
  EXPECT_EQ(ReadRegisters(magnetometer, 0x07, 1).front(), 0xC4);
  EXPECT_EQ(ReadRegisters(magnetometer, 0x10, 2), (std::vector<std::uint8_t>{0x00, 0x00}));
  WriteRegister(magnetometer, 0x10, 0x01);  // CTRL_REG1: active
  WriteRegister(magnetometer, 0x07, 0x00);
  WriteRegister(magnetometer, 0x09, 0x12);  // OFF_X_MSB
  EXPECT_EQ(ReadRegisters(magnetometer, 0x07, 1).front(), 0xC4);
  EXPECT_EQ(ReadRegisters(magnetometer, 0x09, 1).front(), 0x12);
  EXPECT_EQ(ReadRegisters(magnetometer, 0x10, 1).front(), 0x01);
  ReadRegisters(magnetometer, 0x01, 6);
  EXPECT_EQ(magnetometer.pointer(), 0x00);
}

// A sensor on a clock the test moves, in seconds.
template <typename Sensor>
struct Clocked {
  Clocked() { sensor.set_clock([this] { return seconds; }); }
  std::uint8_t reg(std::uint8_t r) { return ReadRegisters(sensor, r, 1).front(); }
  void at(double s) { seconds = s; }
  Sensor sensor;
  double seconds = 0;
};

constexpr std::uint8_t kStatus = 0x00, kMmaCtrlReg1 = 0x2A, kXyzDataCfg = 0x0E;

// 14-bit two's complement, left-justified; 4096, 2048, 1024 counts per g
// at FS 2 g, 4 g, 8 g; beyond the range the output saturates.
TEST(Mma8451qTest, OutputIsFourteenBitsLeftJustifiedAtTheFullScaleSensitivity) {
  const struct {
    double g;
    std::uint8_t fs, msb, lsb;
  } cases[] = {{1.0, 0, 0x40, 0x00},  {-1.0, 0, 0xC0, 0x00},   {1.0, 1, 0x20, 0x00},
               {1.0, 2, 0x10, 0x00},  {0.25, 0, 0x10, 0x00},   {1.0 / 4096, 0, 0x00, 0x04},
               {-1.0 / 4096, 0, 0xFF, 0xFC}, {3.0, 0, 0x7F, 0xFC}, {-3.0, 0, 0x80, 0x00},
               {7.9990234375, 2, 0x7F, 0xFC}};
  for (const auto& c : cases) {
    Clocked<Mma8451q> board;
    board.sensor.set_acceleration(c.g, 0, -c.g);
    WriteRegister(board.sensor, kXyzDataCfg, c.fs);
    WriteRegister(board.sensor, kMmaCtrlReg1, 0x01);  // ACTIVE at 800 Hz
    board.at(0.002);
    const auto out = ReadRegisters(board.sensor, 0x01, 6);
    EXPECT_EQ(out[0], c.msb) << "FS " << int{c.fs} << ", " << c.g << " g";
    EXPECT_EQ(out[1], c.lsb) << "FS " << int{c.fs} << ", " << c.g << " g";
    EXPECT_EQ(out[2], 0x00);
    EXPECT_EQ(out[3], 0x00);
  }
}

// A sample every 1/ODR while ACTIVE (DR 000 = 800 Hz, 101 = 12.5 Hz): STATUS
// shows XDR, YDR, ZDR and ZYXDR; in standby nothing is sampled.
TEST(Mma8451qTest, SamplesAtTheOutputDataRateOnlyWhileActive) {
  Clocked<Mma8451q> board;
  board.sensor.set_acceleration(0, 0, 1);
  board.at(1.0);
  EXPECT_EQ(board.reg(kStatus), 0x00) << "standby after reset";
  EXPECT_EQ(board.reg(0x05), 0x00);
  WriteRegister(board.sensor, kMmaCtrlReg1, 0x01);
  EXPECT_EQ(board.reg(0x0B), 0x01) << "SYSMOD: WAKE";
  board.at(1.0 + 0.0012);
  EXPECT_EQ(board.reg(kStatus), 0x00) << "before 1/800 s";
  board.at(1.0 + 0.0013);
  EXPECT_EQ(board.reg(kStatus), 0x0F);
  EXPECT_EQ(ReadRegisters(board.sensor, 0x01, 6)[4], 0x40);

  WriteRegister(board.sensor, kMmaCtrlReg1, 0x00);  // standby: outputs hold
  EXPECT_EQ(board.reg(0x0B), 0x00);
  board.sensor.set_acceleration(0, 0, -1);
  board.at(2.0);
  EXPECT_EQ(board.reg(kStatus), 0x00);
  EXPECT_EQ(ReadRegisters(board.sensor, 0x01, 6)[4], 0x40);

  WriteRegister(board.sensor, kMmaCtrlReg1, 0x29);  // DR 101: 12.5 Hz, ACTIVE
  board.at(2.079);
  EXPECT_EQ(board.reg(kStatus), 0x00);
  board.at(2.081);
  EXPECT_EQ(board.reg(kStatus), 0x0F);
  EXPECT_EQ(ReadRegisters(board.sensor, 0x01, 6)[4], 0xC0);
}

// Reading an axis's OUT_MSB clears its XDR/YDR/ZDR and overwrite flag;
// ZYXDR and ZYXOW clear once all three are read. A sample that comes while
// an axis is unread sets that axis's overwrite flag and ZYXOW.
TEST(Mma8451qTest, DataReadyAndOverwriteFlagsFollowTheReadsOfTheMsbRegisters) {
  Clocked<Mma8451q> board;
  WriteRegister(board.sensor, kMmaCtrlReg1, 0x01);
  board.at(0.0013);
  EXPECT_EQ(board.reg(0x01), 0x00);  // OUT_X_MSB
  EXPECT_EQ(board.reg(kStatus), 0x0E) << "XDR clear, ZYXDR still set";
  board.at(0.0026);  // the next sample, Y and Z unread
  EXPECT_EQ(board.reg(kStatus), 0xEF) << "YOW, ZOW, ZYXOW";
  ReadRegisters(board.sensor, 0x01, 6);
  EXPECT_EQ(board.reg(kStatus), 0x00);
  board.at(0.0064);  // three more samples: every axis lost one
  EXPECT_EQ(board.reg(kStatus), 0xFF);
}

// F_READ: a burst from OUT_X_MSB reads the three MSBs and clears STATUS.
TEST(Mma8451qTest, FastReadBurstReadsTheThreeMsbs) {
  Clocked<Mma8451q> board;
  board.sensor.set_acceleration(0.5, -0.5, 1.0);
  WriteRegister(board.sensor, kMmaCtrlReg1, 0x03);  // F_READ, ACTIVE
  board.at(0.0013);
  EXPECT_EQ(ReadRegisters(board.sensor, 0x01, 3), (std::vector<std::uint8_t>{0x20, 0xE0, 0x40}));
  EXPECT_EQ(board.reg(kStatus), 0x00);
}

constexpr std::uint8_t kMagCtrlReg1 = 0x10, kMagCtrlReg2 = 0x11;

// 16-bit two's complement at 0.1 uT per count, saturating at +-1000 uT.
TEST(Mag3110Test, OutputIsSixteenBitsAtATenthOfAMicrotesla) {
  const struct {
    double ut;
    std::uint8_t msb, lsb;
  } cases[] = {{50, 0x01, 0xF4}, {-0.1, 0xFF, 0xFF}, {0.04, 0x00, 0x00},
               {1000, 0x27, 0x10}, {2000, 0x27, 0x10}, {-2000, 0xD8, 0xF0}};
  for (const auto& c : cases) {
    Clocked<Mag3110> board;
    board.sensor.set_field(0, c.ut, 0);
    WriteRegister(board.sensor, kMagCtrlReg1, 0x01);  // AC at 80 Hz
    board.at(0.02);
    const auto out = ReadRegisters(board.sensor, 0x01, 6);
    EXPECT_EQ(out[2], c.msb) << c.ut << " uT";
    EXPECT_EQ(out[3], c.lsb) << c.ut << " uT";
    EXPECT_EQ(out[0], 0x00);
  }
}

// The output data rate is 80 Hz halved for each step of DR and of OS.
TEST(Mag3110Test, SamplesAtTheRateThatDrAndOsSelect) {
  const struct {
    std::uint8_t ctrl;
    double period;
  } cases[] = {{0x01, 1.0 / 80}, {0x29, 1.0 / 20}, {0x19, 1.0 / 10}, {0xF9, 12.8}};
  for (const auto& c : cases) {
    Clocked<Mag3110> board;
    WriteRegister(board.sensor, kMagCtrlReg1, c.ctrl);
    board.at(c.period * 0.98);
    EXPECT_EQ(board.reg(kStatus), 0x00) << std::hex << int{c.ctrl};
    board.at(c.period * 1.02);
    EXPECT_EQ(board.reg(kStatus), 0x0F) << std::hex << int{c.ctrl};
  }
}

// TM in standby takes one measurement and reads back 0; SYSMOD tells
// standby, active RAW and active corrected; DR_STATUS clears as the MSBs
// are read, with FR a burst of three.
TEST(Mag3110Test, TriggeredMeasurementSysmodAndDataReady) {
  Clocked<Mag3110> board;
  board.sensor.set_field(-25.6, 0, 12.8);
  WriteRegister(board.sensor, kMagCtrlReg1, 0x02);  // TM
  EXPECT_EQ(board.reg(kMagCtrlReg1), 0x00);
  EXPECT_EQ(board.reg(kStatus), 0x0F);
  EXPECT_EQ(ReadRegisters(board.sensor, 0x01, 2), (std::vector<std::uint8_t>{0xFF, 0x00}));
  EXPECT_EQ(board.reg(0x08), 0x00) << "SYSMOD: standby";
  board.at(5);
  EXPECT_EQ(board.reg(kStatus), 0x0E) << "no sample in standby";

  WriteRegister(board.sensor, kMagCtrlReg2, 0x20);  // RAW
  WriteRegister(board.sensor, kMagCtrlReg1, 0x05);  // FR, AC
  EXPECT_EQ(board.reg(0x08), 0x01) << "SYSMOD: active, RAW";
  board.at(5.0126);
  EXPECT_EQ(board.reg(kStatus), 0xEF) << "Y and Z were unread";
  EXPECT_EQ(ReadRegisters(board.sensor, 0x01, 3), (std::vector<std::uint8_t>{0xFF, 0x00, 0x00}));
  EXPECT_EQ(board.reg(kStatus), 0x00);
  WriteRegister(board.sensor, kMagCtrlReg2, 0x00);
  EXPECT_EQ(board.reg(0x08), 0x02) << "SYSMOD: active, corrected";
}

constexpr std::uint8_t kFSetup = 0x09, kIntSource = 0x0C;
constexpr std::uint8_t kCtrlReg2 = 0x2B, kCtrlReg3 = 0x2C, kCtrlReg4 = 0x2D, kCtrlReg5 = 0x2E;
constexpr double kOdr800 = 1.0 / 800;

// At 800 Hz, sample k (1, 2, ...) carries x = k counts (k / 4096 g), so a
// FIFO's contents tell which samples it kept.
void RunCountingSamples(Clocked<Mma8451q>& board, unsigned samples) {
  WriteRegister(board.sensor, kMmaCtrlReg1, 0x01);
  for (unsigned k = 1; k <= samples; ++k) {
    board.at((k - 0.5) * kOdr800);
    board.sensor.set_acceleration(k / 4096.0, 0, 1);
  }
  board.at((samples + 0.5) * kOdr800);
}

unsigned XCounts(const std::vector<std::uint8_t>& bytes, std::size_t sample) {
  const auto word = static_cast<std::uint16_t>(bytes[6 * sample] << 8 | bytes[6 * sample + 1]);
  return static_cast<unsigned>(static_cast<std::int16_t>(word) / 4);
}

// F_STATUS (0x00 while F_MODE > 0): F_CNT counts the samples held, up to
// 32; F_WMRK_FLAG while F_CNT >= F_WMRK (F_WMRK 0: never); F_OVF once 32
// are held, in circular and fill mode alike; trigger mode keeps the F_WMRK
// newest and raises neither flag without a trigger event.
TEST(Mma8451qFifoTest, StatusCountsSamplesAndRaisesWatermarkAndOverflow) {
  const struct {
    unsigned samples;
    std::uint8_t f_setup, f_status;
  } cases[] = {{4, 0x45, 0x04},  {5, 0x45, 0x45},  {31, 0x45, 0x5F}, {32, 0x45, 0xE0},
               {40, 0x45, 0xE0}, {31, 0x80, 0x1F}, {32, 0x80, 0xA0}, {50, 0x80, 0xA0},
               {31, 0x9F, 0x5F}, {40, 0xC8, 0x08}, {40, 0xC0, 0x00}};
  for (const auto& c : cases) {
    Clocked<Mma8451q> board;
    WriteRegister(board.sensor, kFSetup, c.f_setup);
    RunCountingSamples(board, c.samples);
    EXPECT_EQ(board.reg(kStatus), c.f_status)
        << "F_SETUP " << std::hex << int{c.f_setup} << std::dec << ", " << c.samples << " samples";
  }
}

// When full, circular mode (F_MODE 01) drops the oldest sample for the new
// one; fill mode (10) stops accepting new samples. One burst from
// OUT_X_MSB reads sample after sample (the pointer wraps from OUT_Z_LSB to
// OUT_X_MSB), each taken out with its last byte.
TEST(Mma8451qFifoTest, CircularKeepsTheNewestAndFillKeepsTheFirst) {
  const struct {
    std::uint8_t f_setup;
    unsigned first;
  } cases[] = {{0x40, 9}, {0x80, 1}};
  for (const auto& c : cases) {
    Clocked<Mma8451q> board;
    WriteRegister(board.sensor, kFSetup, c.f_setup);
    RunCountingSamples(board, 40);
    const std::vector<std::uint8_t> bytes = ReadRegisters(board.sensor, 0x01, 32 * 6);
    for (unsigned n = 0; n < 32; ++n) {
      ASSERT_EQ(XCounts(bytes, n), c.first + n) << "F_SETUP " << std::hex << int{c.f_setup};
    }
    EXPECT_EQ(board.sensor.pointer(), 0x01);
    EXPECT_EQ(board.reg(kStatus), 0x00) << "emptied: F_CNT 0, F_OVF clear";
  }
}

// A burst shorter than a sample leaves it in the FIFO; with F_READ the
// sample is the three MSBs and OUT_Z_MSB is its last byte. Turning the FIFO
// off (F_MODE 00) empties it and 0x00 reads STATUS again.
TEST(Mma8451qFifoTest, PartialReadsFastReadAndDisabling) {
  Clocked<Mma8451q> board;
  WriteRegister(board.sensor, kFSetup, 0x40);
  RunCountingSamples(board, 3);
  ReadRegisters(board.sensor, 0x01, 5);
  EXPECT_EQ(board.reg(kStatus), 0x03) << "the head sample's OUT_Z_LSB is unread";
  ReadRegisters(board.sensor, 0x01, 6);
  EXPECT_EQ(board.reg(kStatus), 0x02);
  WriteRegister(board.sensor, kMmaCtrlReg1, 0x03);  // F_READ, ACTIVE
  board.at(4 * kOdr800 * 0.999);
  ReadRegisters(board.sensor, 0x01, 3);
  EXPECT_EQ(board.reg(kStatus), 0x01);
  WriteRegister(board.sensor, kFSetup, 0x00);
  board.at(5.5 * kOdr800);
  EXPECT_EQ(board.reg(kStatus) & 0x08, 0x08) << "STATUS: ZYXDR";
  WriteRegister(board.sensor, kFSetup, 0x40);
  EXPECT_EQ(board.reg(kStatus), 0x00);
}

// Going ACTIVE from standby starts with an empty FIFO.
TEST(Mma8451qFifoTest, GoingActiveEmptiesTheFifo) {
  Clocked<Mma8451q> board;
  WriteRegister(board.sensor, kFSetup, 0x40);
  RunCountingSamples(board, 5);
  WriteRegister(board.sensor, kMmaCtrlReg1, 0x00);
  EXPECT_EQ(board.reg(kStatus), 0x05) << "standby: the samples stay readable";
  WriteRegister(board.sensor, kMmaCtrlReg1, 0x01);
  EXPECT_EQ(board.reg(kStatus), 0x00);
}

// CTRL_REG3 IPOL: 0 asserted low (the reset value), 1 asserted high; PP_OD
// 1 open drain, released (nullopt) at the high level. CTRL_REG5 routes a
// source to INT1 (1) or INT2 (0); a source not enabled in CTRL_REG4 asserts
// nothing. The data-ready source stays asserted until the outputs are read.
TEST(Mma8451qInterruptTest, DataReadyDrivesThePinThatControlRegistersChoose) {
  const PinDrive kLow = false, kHigh = true, kReleased = std::nullopt;
  const struct {
    std::uint8_t ctrl3, ctrl4, ctrl5;
    PinDrive int1_idle, int1_asserted, int2_idle, int2_asserted;
  } cases[] = {
      {0x00, 0x01, 0x01, kHigh, kLow, kHigh, kHigh},
      {0x00, 0x01, 0x00, kHigh, kHigh, kHigh, kLow},
      {0x02, 0x01, 0x01, kLow, kHigh, kLow, kLow},
      {0x01, 0x01, 0x01, kReleased, kLow, kReleased, kReleased},
      {0x03, 0x01, 0x00, kLow, kLow, kLow, kReleased},
      {0x00, 0x00, 0x01, kHigh, kHigh, kHigh, kHigh},
  };
  for (const auto& c : cases) {
    Clocked<Mma8451q> board;
    WriteRegister(board.sensor, kCtrlReg3, c.ctrl3);
    WriteRegister(board.sensor, kCtrlReg4, c.ctrl4);
    WriteRegister(board.sensor, kCtrlReg5, c.ctrl5);
    WriteRegister(board.sensor, kMmaCtrlReg1, 0x01);
    const auto where = ::testing::Message() << "CTRL_REG3/4/5 " << std::hex << int{c.ctrl3} << " "
                                            << int{c.ctrl4} << " " << int{c.ctrl5};
    EXPECT_EQ(board.sensor.int1(), c.int1_idle) << where;
    EXPECT_EQ(board.sensor.int2(), c.int2_idle) << where;
    board.at(1.5 * kOdr800);
    board.sensor.update();
    EXPECT_EQ(board.sensor.int1(), c.int1_asserted) << where;
    EXPECT_EQ(board.sensor.int2(), c.int2_asserted) << where;
    EXPECT_EQ(board.reg(kIntSource), c.ctrl4 & 0x01) << where;
    ReadRegisters(board.sensor, 0x00, 7);
    EXPECT_EQ(board.sensor.int1(), c.int1_idle) << where;
    EXPECT_EQ(board.sensor.int2(), c.int2_idle) << where;
  }
}

// SRC_FIFO: a sample that raises F_WMRK_FLAG or F_OVF sets it (with
// INT_EN_FIFO); reading F_STATUS clears it though the flag holds, and only
// a new rise of a flag sets it again.
TEST(Mma8451qInterruptTest, FifoSourceSetsOnAFlagsRiseAndClearsOnReadingFStatus) {
  Clocked<Mma8451q> board;
  WriteRegister(board.sensor, kFSetup, 0x43);    // circular, F_WMRK 3
  WriteRegister(board.sensor, kCtrlReg4, 0x40);  // INT_EN_FIFO
  WriteRegister(board.sensor, kCtrlReg5, 0x40);  // to INT1
  RunCountingSamples(board, 2);
  EXPECT_EQ(board.reg(kIntSource), 0x00);
  EXPECT_EQ(board.sensor.int1(), PinDrive(true));
  RunCountingSamples(board, 3);
  EXPECT_EQ(board.reg(kIntSource), 0x40);
  EXPECT_EQ(board.sensor.int1(), PinDrive(false));
  EXPECT_EQ(board.reg(kStatus), 0x43);
  EXPECT_EQ(board.reg(kIntSource), 0x00) << "cleared by reading F_STATUS";
  EXPECT_EQ(board.sensor.int1(), PinDrive(true));
  RunCountingSamples(board, 4);
  EXPECT_EQ(board.reg(kIntSource), 0x00) << "F_WMRK_FLAG held: no new event";
  ReadRegisters(board.sensor, 0x01, 12);  // down to 2, below the watermark
  RunCountingSamples(board, 5);
  EXPECT_EQ(board.reg(kIntSource), 0x40);
}

// The owner is told when to update: at the next sample while an interrupt
// it models is enabled and the sensor active, else never.
TEST(Mma8451qInterruptTest, NextEventIsTheNextSampleWhileAnInterruptIsEnabled) {
  Clocked<Mma8451q> board;
  int changes = 0;
  board.sensor.on_change = [&changes] { ++changes; };
  WriteRegister(board.sensor, kMmaCtrlReg1, 0x01);
  EXPECT_FALSE(board.sensor.next_event().has_value()) << "no interrupt enabled";
  WriteRegister(board.sensor, kCtrlReg4, 0x01);
  ASSERT_TRUE(board.sensor.next_event().has_value());
  EXPECT_DOUBLE_EQ(*board.sensor.next_event(), kOdr800);
  board.at(1.2 * kOdr800);
  board.sensor.update();
  EXPECT_DOUBLE_EQ(*board.sensor.next_event(), 2 * kOdr800);
  EXPECT_GE(changes, 3);
  WriteRegister(board.sensor, kMmaCtrlReg1, 0x00);
  EXPECT_FALSE(board.sensor.next_event().has_value()) << "standby";
}

// CTRL_REG2 RST resets every register to its reset value.
TEST(Mma8451qTest, SoftwareResetRestoresTheResetValues) {
  Mma8451q accelerometer;
  WriteRegister(accelerometer, kCtrlReg4, 0x41);
  WriteRegister(accelerometer, kFSetup, 0x45);
  WriteRegister(accelerometer, 0x11, 0x00);
  WriteRegister(accelerometer, kCtrlReg2, 0x40);
  EXPECT_EQ(ReadRegisters(accelerometer, kCtrlReg4, 1).front(), 0x00);
  EXPECT_EQ(ReadRegisters(accelerometer, kFSetup, 1).front(), 0x00);
  EXPECT_EQ(ReadRegisters(accelerometer, 0x11, 1).front(), 0x80);
  EXPECT_EQ(ReadRegisters(accelerometer, kCtrlReg2, 1).front(), 0x00);
}

// MAG3110 INT1: push-pull, high while DR_STATUS ZYXDR is set, low once the
// three MSBs are read; DIE_TEMP reads the die's temperature in degrees C.
TEST(Mag3110Test, Int1FollowsDataReadyAndDieTemperatureIsMeasured) {
  Clocked<Mag3110> board;
  EXPECT_EQ(board.sensor.int1(), PinDrive(false));
  EXPECT_FALSE(board.sensor.next_event().has_value());
  WriteRegister(board.sensor, kMagCtrlReg1, 0x01);
  ASSERT_TRUE(board.sensor.next_event().has_value());
  EXPECT_DOUBLE_EQ(*board.sensor.next_event(), 1.0 / 80);
  board.at(0.013);
  board.sensor.update();
  EXPECT_EQ(board.sensor.int1(), PinDrive(true));
  EXPECT_EQ(board.reg(0x0F), 25);
  ReadRegisters(board.sensor, 0x01, 6);
  EXPECT_EQ(board.sensor.int1(), PinDrive(false));
}

}  // namespace
}  // namespace quillop::sim
