// The FRDM-KL46Z's interrupt traces from the I2C sensors to the chip's
// pins, as its schematic has them: the MMA8451Q's INT1 to PTC5, its INT2
// and the MAG3110's INT1 together to PTD1.
//
// Each trace carries what its sensors drive onto it (see PinDrive) into
// the PORT pin as a level from outside the chip; a trace nobody drives is
// left to the pin's own pull. Where the two sensors on PTD1 drive opposite
// levels the pin reads low, and while PTD1 is in a digital MUX the board
// warns of it once.
//
// Time: each sensor is updated at its next_event() in virtual seconds, an
// event on the scheduler re-timed when the core clock changes and set anew
// after a chip reset clears the scheduler (the sensors are outside the
// chip and keep running).
#pragma once

#include <optional>

#include "sim/chip/frdm_sensors.h"
#include "sim/chip/port.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class SensorLines {
 public:
  static constexpr unsigned kAccelInt1Pin = 5;  // PTC5
  static constexpr unsigned kSharedPin = 1;     // PTD1: accelerometer INT2, magnetometer INT1

  SensorLines(PeripheralContext& context, Mma8451q& accelerometer, Mag3110& magnetometer,
              PortModel& port_c, PortModel& port_d);
  SensorLines(const SensorLines&) = delete;
  SensorLines& operator=(const SensorLines&) = delete;

  // The scheduler was cleared (chip reset): every wake-up is gone.
  void after_chip_reset();
  void on_clocks_changed();
  // A pin's MUX changed.
  void on_mux_changed(char port, unsigned pin);

 private:
  struct Wake {
    TimedSensor* sensor;
    Scheduler::EventId event = 0;
    bool armed = false;
    double at = 0;
  };
  void arm(Wake& wake, bool retime);
  void drive_pins();
  void warn_of_contention();

  PeripheralContext& context_;
  Mma8451q& accelerometer_;
  Mag3110& magnetometer_;
  PortModel& port_c_;
  PortModel& port_d_;
  Wake accelerometer_wake_;
  Wake magnetometer_wake_;
  bool contention_ = false;
  bool warned_ = false;
};

}  // namespace quillop::sim
