// The FRDM-KL46Z's MMA8451Q accelerometer (I2C0 address 0x1D) set up for
// data-ready interrupts on its INT1 pin, which the board wires to PTC5:
// +-2 g full scale (4096 counts per g), 50 Hz output data rate, INT1
// push-pull and asserted low while a sample waits (until the outputs are
// read).
#pragma once

#include <stdint.h>

namespace mma8451q {

constexpr uint8_t kAddress = 0x1D;
constexpr uint8_t kWhoAmIValue = 0x1A;
constexpr int32_t kCountsPerG = 4096;

struct Sample {
  int16_t x, y, z;  // counts, 14 bits signed
};

// WHO_AM_I, or 0 if the device does not answer.
uint8_t WhoAmI();
// Standby, the configuration, then ACTIVE; false on a bus error.
bool StartDataReadyInterrupts();
// STATUS and the six output registers in one burst (which deasserts INT1).
bool ReadSample(Sample& sample);

}  // namespace mma8451q
