#include "examples/tilt/i2c0_master.h"

#include "board/registers.h"
#include "board/registers_i2c.h"
#include "board/registers_port.h"

namespace {

constexpr uint32_t kScgc4I2c0 = 1UL << 6;
constexpr uint32_t kScgc5PortE = 1UL << 13;
constexpr uint32_t kPcrAlt5 = 0x00000500;  // MUX = 5: I2C0_SCL / I2C0_SDA
constexpr uint8_t kF100kHz = 0x1F;          // MULT 1, ICR 0x1F: SCL = 24 MHz / 240

constexpr uint8_t kC1Iicen = 1U << 7;
constexpr uint8_t kC1Mst = 1U << 5;
constexpr uint8_t kC1Tx = 1U << 4;
constexpr uint8_t kC1Txak = 1U << 3;
constexpr uint8_t kC1Rsta = 1U << 2;
constexpr uint8_t kSBusy = 1U << 5;
constexpr uint8_t kSIicif = 1U << 1;
constexpr uint8_t kSRxak = 1U << 0;

// A byte is 9 SCL periods, 90 us at 100 kHz; this bounds the wait far above.
constexpr uint32_t kPollLimit = 100000;

bool WaitForByte() {
  for (uint32_t n = 0; n < kPollLimit; ++n) {
    if ((kl46z::I2C0_S.read() & kSIicif) != 0U) {
      kl46z::I2C0_S.write(kSIicif);  // write one to clear
      return true;
    }
  }
  return false;
}

// Sends a byte in master transmit mode; true once the device acknowledged.
bool Send(uint8_t byte) {
  kl46z::I2C0_D.write(byte);
  return WaitForByte() && (kl46z::I2C0_S.read() & kSRxak) == 0U;
}

bool Start(uint8_t address_byte) {
  for (uint32_t n = 0; (kl46z::I2C0_S.read() & kSBusy) != 0U; ++n) {
    if (n == kPollLimit) {
      return false;
    }
  }
  kl46z::I2C0_C1.write(kC1Iicen | kC1Mst | kC1Tx);
  return Send(address_byte);
}

bool Stop() {
  kl46z::I2C0_C1.write(kC1Iicen);  // MST from 1 to 0: STOP
  return false;
}

}  // namespace

namespace i2c0 {

void Init() {
  using namespace kl46z;
  SIM_SCGC4.set(kScgc4I2c0);
  SIM_SCGC5.set(kScgc5PortE);
  PORTE_PCR24.write(kPcrAlt5);
  PORTE_PCR25.write(kPcrAlt5);
  I2C0_C1.write(0);
  I2C0_F.write(kF100kHz);
  I2C0_C1.write(kC1Iicen);
}

bool WriteRegister(uint8_t address, uint8_t reg, uint8_t value) {
  if (!Start(static_cast<uint8_t>(address << 1)) || !Send(reg) || !Send(value)) {
    return Stop();
  }
  Stop();
  return true;
}

bool ReadRegisters(uint8_t address, uint8_t reg, uint8_t* bytes, unsigned count) {
  if (count == 0U || !Start(static_cast<uint8_t>(address << 1)) || !Send(reg)) {
    return Stop();
  }
  kl46z::I2C0_C1.write(kC1Iicen | kC1Mst | kC1Tx | kC1Rsta);
  if (!Send(static_cast<uint8_t>(static_cast<unsigned>(address) << 1U | 1U))) {
    return Stop();
  }
  // Receive; the master NAKs the last byte (TXAK set before its transfer).
  kl46z::I2C0_C1.write(count == 1U ? kC1Iicen | kC1Mst | kC1Txak : kC1Iicen | kC1Mst);
  (void)kl46z::I2C0_D.read();  // the dummy read starts the first byte
  for (unsigned n = 0; n < count; ++n) {
    if (!WaitForByte()) {
      return Stop();
    }
    if (n + 1U == count) {
      Stop();  // before reading the last byte, so no further byte starts
    } else if (n + 2U == count) {
      kl46z::I2C0_C1.write(kC1Iicen | kC1Mst | kC1Txak);
    }
    bytes[n] = kl46z::I2C0_D.read();
  }
  return true;
}

}  // namespace i2c0
