// The sensors' interrupt traces into PORTC and PORTD without a CPU: the
// wake-ups at the sensors' samples follow virtual seconds across a change
// of the core clock, and the shared PTD1 trace's contention warning.
#include "sim/chip/sensor_lines.h"

#include <gtest/gtest.h>

#include "tests/sim/chip/fake_context.h"

namespace quillop::sim {
namespace {

using testing::FakeContext;

void WriteRegister(I2cDevice& device, std::uint8_t reg, std::uint8_t value) {
  device.start(false);
  device.write(reg);
  device.write(value);
  device.stop();
}

constexpr std::uint32_t kMux1 = 0x100;
constexpr std::uint8_t kMagCtrlReg1 = 0x10;

// The board's seconds: piecewise over the core clock's changes.
struct Lines {
  Lines() {
    context.set_running_clocks();
    accelerometer.set_clock([this] { return seconds(); });
    magnetometer.set_clock([this] { return seconds(); });
  }
  double seconds() const {
    return seconds_at_change +
           static_cast<double>(context.scheduler().now() - cycle_at_change) / context.clocks_.core_hz;
  }
  void set_core_hz(double hz) {
    seconds_at_change = seconds();
    cycle_at_change = context.scheduler().now();
    context.clocks_.core_hz = hz;
    lines.on_clocks_changed();
  }
  // Runs until `s` seconds of virtual time.
  void run_to(double s) {
    const auto ahead = static_cast<Cycles>((s - seconds()) * context.clocks_.core_hz);
    context.run_for(ahead);
  }
  bool ptd1() const { return port_d.input_level(SensorLines::kSharedPin); }

  mutable FakeContext context;
  double seconds_at_change = 0;
  Cycles cycle_at_change = 0;
  Mma8451q accelerometer;
  Mag3110 magnetometer;
  PortModel port_c{context, 'C', [] { return true; }};
  PortModel port_d{context, 'D', [] { return true; }};
  SensorLines lines{context, accelerometer, magnetometer, port_c, port_d};
};

// The MAG3110's first sample at 80 Hz comes 12.5 ms after it went active,
// whatever the core clock does meanwhile: halving it at 5 ms moves the
// wake-up (in cycles) so that INT1 still rises at 12.5 ms.
TEST(SensorLinesTest, WakeUpFollowsVirtualSecondsAcrossACoreClockChange) {
  Lines board;
  board.port_d.write(4 * SensorLines::kSharedPin, 4, kMux1);
  WriteRegister(board.magnetometer, kMagCtrlReg1, 0x01);
  board.run_to(0.005);
  board.set_core_hz(24e6);
  board.run_to(0.0124);
  EXPECT_FALSE(board.ptd1()) << "no sample yet: INT1 low";
  board.run_to(0.0126);
  EXPECT_TRUE(board.ptd1()) << "ZYXDR: INT1 high (and the idle INT2 high too)";
}

// PTD1 carries the accelerometer's INT2 (at reset push-pull, idle high) and
// the magnetometer's INT1 (low without data): they fight, the pin reads
// low, and the board warns once, when the pin is first in a digital MUX.
TEST(SensorLinesTest, ContentionOnPtd1WarnsOnceWhileThePinIsDigital) {
  Lines board;
  EXPECT_TRUE(board.context.warnings.empty()) << "PTD1 in MUX 0: nobody looks";
  board.port_d.write(4 * SensorLines::kSharedPin, 4, kMux1);
  board.lines.on_mux_changed('D', SensorLines::kSharedPin);
  ASSERT_EQ(board.context.warnings.size(), 1U);
  EXPECT_EQ(board.context.warnings.front().rfind("PTD1:", 0), 0U) << board.context.warnings.front();
  EXPECT_FALSE(board.ptd1());
  board.port_d.write(4 * SensorLines::kSharedPin, 4, 0);
  board.port_d.write(4 * SensorLines::kSharedPin, 4, kMux1);
  board.lines.on_mux_changed('D', SensorLines::kSharedPin);
  EXPECT_EQ(board.context.warnings.size(), 1U);
}

}  // namespace
}  // namespace quillop::sim
