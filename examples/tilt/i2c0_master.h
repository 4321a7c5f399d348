// A polled I2C0 master for the on-board sensors (PTE24 SCL, PTE25 SDA at
// ALT5): register writes and burst reads of devices with a register pointer,
// as the MMA8451Q and MAG3110 are. 100 kHz from the 24 MHz bus clock.
//
// Each call returns false if a device does not acknowledge or a byte does
// not complete in time (the bus then gets its STOP).
#pragma once

#include <stdint.h>

namespace i2c0 {

void Init();

// START, address + W, reg, value, STOP.
bool WriteRegister(uint8_t address, uint8_t reg, uint8_t value);
// START, address + W, reg, repeated START, address + R, `count` bytes
// (the last one NAKed), STOP.
bool ReadRegisters(uint8_t address, uint8_t reg, uint8_t* bytes, unsigned count);

}  // namespace i2c0
