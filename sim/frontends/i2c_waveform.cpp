#include "sim/frontends/i2c_waveform.h"

#include <algorithm>

namespace quillop::sim {

void I2cWaveform::set(double time_ns, bool scl, bool level) {
  bool& line = scl ? scl_ : sda_;
  if (line == level) return;
  line = level;
  edge_(time_ns, scl, level);
}

void I2cWaveform::add(const I2cBusEvent& event, double time_ns) {
  const double period = event.scl_seconds * 1e9;
  const double quarter = period / 4;
  const double t = std::max(time_ns, free_from_);
  switch (event.kind) {
    case I2cBusEvent::Kind::kStart:
    case I2cBusEvent::Kind::kRepeatedStart:
      if (!scl_ || !sda_) {
        // SCL is held low after a byte: release SDA, then SCL.
        set(t, false, true);
        set(t + quarter, true, true);
        set(t + 2 * quarter, false, false);
        free_from_ = t + 3 * quarter;
      } else {
        set(t, false, false);
        free_from_ = t + 1;  // SCL falls after SDA
      }
      break;
    case I2cBusEvent::Kind::kStop:
      if (scl_) {
        set(t, false, true);  // SCL never fell: SDA rises while it is high
        free_from_ = t + 1;
      } else {
        set(t, false, false);
        set(t + quarter, true, true);
        set(t + 2 * quarter, false, true);
        free_from_ = t + 2 * quarter + 1;
      }
      break;
    case I2cBusEvent::Kind::kByte:
      byte(t, period, event.byte, event.ack);
      free_from_ = t + 9 * period;
      break;
  }
}

void I2cWaveform::byte(double start, double period, std::uint8_t value, bool ack) {
  for (unsigned bit = 0; bit < 9; ++bit) {
    const double cell = start + bit * period;
    const bool level = bit < 8 ? ((static_cast<unsigned>(value) >> (7U - bit)) & 1U) != 0 : !ack;
    set(cell, true, false);
    set(cell + period / 4, false, level);
    set(cell + period / 2, true, true);
  }
  set(start + 9 * period, true, false);
}

}  // namespace quillop::sim
