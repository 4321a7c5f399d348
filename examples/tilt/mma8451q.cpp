#include "examples/tilt/mma8451q.h"

#include "examples/tilt/i2c0_master.h"

namespace {

// Registers, by the data sheet's names.
constexpr uint8_t kStatus = 0x00;
constexpr uint8_t kWhoAmI = 0x0D;
constexpr uint8_t kXyzDataCfg = 0x0E;
constexpr uint8_t kCtrlReg1 = 0x2A;
constexpr uint8_t kCtrlReg3 = 0x2C;
constexpr uint8_t kCtrlReg4 = 0x2D;
constexpr uint8_t kCtrlReg5 = 0x2E;

constexpr uint8_t kFs2g = 0x00;                   // XYZ_DATA_CFG FS
constexpr uint8_t kDr50Hz = 4U << 3;              // CTRL_REG1 DR = 100
constexpr uint8_t kActive = 1U << 0;              // CTRL_REG1 ACTIVE
constexpr uint8_t kPushPullActiveLow = 0x00;      // CTRL_REG3 IPOL = 0, PP_OD = 0
constexpr uint8_t kIntEnDrdy = 1U << 0;           // CTRL_REG4
constexpr uint8_t kIntCfgDrdyOnInt1 = 1U << 0;    // CTRL_REG5

int16_t Counts(uint8_t msb, uint8_t lsb) {
  // Left-justified 14 bits: an arithmetic shift keeps the sign.
  return static_cast<int16_t>(static_cast<int16_t>(static_cast<uint16_t>(msb << 8 | lsb)) >> 2);
}

}  // namespace

namespace mma8451q {

uint8_t WhoAmI() {
  uint8_t id = 0;
  return i2c0::ReadRegisters(kAddress, kWhoAmI, &id, 1) ? id : 0;
}

bool StartDataReadyInterrupts() {
  // Most registers change only in standby.
  return i2c0::WriteRegister(kAddress, kCtrlReg1, 0) &&
         i2c0::WriteRegister(kAddress, kXyzDataCfg, kFs2g) &&
         i2c0::WriteRegister(kAddress, kCtrlReg3, kPushPullActiveLow) &&
         i2c0::WriteRegister(kAddress, kCtrlReg4, kIntEnDrdy) &&
         i2c0::WriteRegister(kAddress, kCtrlReg5, kIntCfgDrdyOnInt1) &&
         i2c0::WriteRegister(kAddress, kCtrlReg1, kDr50Hz | kActive);
}

bool ReadSample(Sample& sample) {
  uint8_t bytes[7];
  if (!i2c0::ReadRegisters(kAddress, kStatus, bytes, sizeof bytes)) {
    return false;
  }
  sample.x = Counts(bytes[1], bytes[2]);
  sample.y = Counts(bytes[3], bytes[4]);
  sample.z = Counts(bytes[5], bytes[6]);
  return true;
}

}  // namespace mma8451q
