#include "sim/chip/sensor_lines.h"

#include <algorithm>
#include <cmath>

namespace quillop::sim {

SensorLines::SensorLines(PeripheralContext& context, Mma8451q& accelerometer, Mag3110& magnetometer,
                         PortModel& port_c, PortModel& port_d)
    : context_(context),
      accelerometer_(accelerometer),
      magnetometer_(magnetometer),
      port_c_(port_c),
      port_d_(port_d),
      accelerometer_wake_{&accelerometer},
      magnetometer_wake_{&magnetometer} {
  accelerometer_.on_change = [this] {
    drive_pins();
    arm(accelerometer_wake_, false);
  };
  magnetometer_.on_change = [this] {
    drive_pins();
    arm(magnetometer_wake_, false);
  };
  drive_pins();
}

void SensorLines::after_chip_reset() {
  accelerometer_wake_.armed = false;
  magnetometer_wake_.armed = false;
  arm(accelerometer_wake_, true);
  arm(magnetometer_wake_, true);
}

void SensorLines::on_clocks_changed() {
  arm(accelerometer_wake_, true);
  arm(magnetometer_wake_, true);
}

void SensorLines::on_mux_changed(char port, unsigned pin) {
  if (port == 'D' && pin == kSharedPin) {
    warn_of_contention();
  }
}

// An event at the sensor's next sample; at least one cycle ahead, so that
// a sample that rounding leaves one cycle short is taken on the next try.
void SensorLines::arm(Wake& wake, bool retime) {
  const std::optional<double> at = wake.sensor->next_event();
  if (!retime && wake.armed && at && *at == wake.at) {
    return;
  }
  Scheduler& scheduler = context_.scheduler();
  if (wake.armed) {
    scheduler.cancel(wake.event);
    wake.armed = false;
  }
  const double hz = context_.clocks().core_hz;
  if (!at || hz <= 0) {
    return;
  }
  const double ahead = std::max(0.0, (*at - wake.sensor->now()) * hz);
  const auto cycles = std::max<Cycles>(1, static_cast<Cycles>(std::ceil(ahead)));
  wake.at = *at;
  wake.armed = true;
  wake.event = scheduler.schedule(scheduler.now() + cycles, [&wake] {
    wake.armed = false;
    wake.sensor->update();  // its on_change arms the next one
  });
}

void SensorLines::drive_pins() {
  port_c_.drive_input(kAccelInt1Pin, accelerometer_.int1());
  const PinDrive a = accelerometer_.int2(), b = magnetometer_.int1();
  contention_ = a && b && *a != *b;
  port_d_.drive_input(kSharedPin, contention_ ? PinDrive(false) : a ? a : b);
  warn_of_contention();
}

void SensorLines::warn_of_contention() {
  if (!contention_ || warned_ || port_d_.mux(kSharedPin) == 0) {
    return;
  }
  warned_ = true;
  context_.observer().on_warning(
      "PTD1: the accelerometer's INT2 and the magnetometer's INT1 drive opposite levels (read as low)");
}

}  // namespace quillop::sim
