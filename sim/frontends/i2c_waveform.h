// An I2C bus's SCL and SDA lines, edge by edge, from the master's bus
// conditions and bytes (I2cBusEvent), as a logic analyser clipped to them
// would show them and an I2C decoder reads them.
//
// Both lines idle high (pulled up). A START pulls SDA low while SCL is
// high. A byte is nine SCL periods T from its start: in each, SCL falls at
// the period's start, SDA takes the bit a quarter period later, SCL rises
// at the half; after the ninth (the acknowledge: low for ACK) SCL falls and
// the master holds it low until the next byte or condition. A repeated
// START lets SDA go high, then SCL, then pulls SDA low (a quarter period
// apart); a STOP pulls SDA low, lets SCL go high, then SDA. Each step
// begins where the one before it ended if that is later than its own
// instant, so the lines never overlap two steps.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/peripheral.h"

namespace quillop::sim {

class I2cWaveform {
 public:
  // Told of each change of a line: the time in nanoseconds, SCL (true) or
  // SDA (false), the new level.
  using Edge = std::function<void(double time_ns, bool scl, bool level)>;
  explicit I2cWaveform(Edge edge) : edge_(std::move(edge)) {}

  // The event at `time_ns` (its `when` turned into nanoseconds).
  void add(const I2cBusEvent& event, double time_ns);

 private:
  void set(double time_ns, bool scl, bool level);
  void byte(double start, double period, std::uint8_t value, bool ack);

  Edge edge_;
  bool scl_ = true;
  bool sda_ = true;
  double free_from_ = 0;  // the end of the last step drawn
};

}  // namespace quillop::sim
