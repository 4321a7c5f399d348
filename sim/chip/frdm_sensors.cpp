#include "sim/chip/frdm_sensors.h"

#include <algorithm>
#include <cmath>

namespace quillop::sim {
namespace {
constexpr std::uint8_t kStatus = 0x00, kOutXMsb = 0x01, kOutZMsb = 0x05;
// MMA8451Q
constexpr std::uint8_t kMmaWhoAmI = 0x0D, kMmaOutZLsb = 0x06, kMmaCtrlReg1 = 0x2A;
constexpr std::uint8_t kMmaSysmod = 0x0B, kXyzDataCfg = 0x0E;
constexpr std::uint8_t kFSetup = 0x09, kIntSource = 0x0C;
constexpr std::uint8_t kMmaCtrlReg2 = 0x2B, kMmaCtrlReg3 = 0x2C, kMmaCtrlReg4 = 0x2D, kMmaCtrlReg5 = 0x2E;
constexpr std::uint8_t kFRead = 0x02;  // CTRL_REG1: 8-bit fast read
constexpr std::uint8_t kActive = 0x01;
constexpr std::uint8_t kRst = 0x40;                  // CTRL_REG2: software reset
constexpr std::uint8_t kIpol = 0x02, kPpOd = 0x01;   // CTRL_REG3
constexpr std::uint8_t kSrcDrdy = 0x01, kSrcFifo = 0x40;  // INT_SOURCE, CTRL_REG4, CTRL_REG5
constexpr double kMmaRates[8] = {800, 400, 200, 100, 50, 12.5, 6.25, 1.5625};  // CTRL_REG1 DR
// MAG3110
constexpr std::uint8_t kMagWhoAmI = 0x07, kMagOutZLsb = 0x06, kMagCtrlReg1 = 0x10;
constexpr std::uint8_t kMagSysmod = 0x08, kMagDieTemp = 0x0F, kMagCtrlReg2 = 0x11;
constexpr std::uint8_t kZyxdr = 0x08;  // DR_STATUS
constexpr std::int8_t kDieCelsius = 25;
constexpr std::uint8_t kFr = 0x04;  // CTRL_REG1: fast read
constexpr std::uint8_t kTm = 0x02, kAc = 0x01;    // CTRL_REG1
constexpr std::uint8_t kRaw = 0x20, kMagRst = 0x10;  // CTRL_REG2

// An OUT_MSB register of axis 0..2, or -1.
int AxisOfMsb(std::uint8_t reg) {
  return reg >= kOutXMsb && reg <= kOutZMsb && (reg & 1U) != 0 ? (reg - kOutXMsb) / 2 : -1;
}

long Counts(double value, double per_unit, long low, long high) {
  return std::clamp(std::lround(value * per_unit), low, high);
}

bool mma_writable(std::uint8_t reg) {
  // F_SETUP, TRIG_CFG; XYZ_DATA_CFG, HP_FILTER_CUTOFF; PL_CFG..P_L_THS;
  // FF_MT_CFG; FF_MT_THS, FF_MT_COUNT; TRANSIENT_CFG; TRANSIENT_THS..
  // ASLP_COUNT except PULSE_SRC; CTRL_REG1..OFF_Z.
  switch (reg) {
    case 0x09: case 0x0A: case 0x0E: case 0x0F: case 0x11: case 0x12: case 0x13: case 0x14:
    case 0x15: case 0x17: case 0x18: case 0x1D: case 0x1F: case 0x20: case 0x21: case 0x23:
    case 0x24: case 0x25: case 0x26: case 0x27: case 0x28: case 0x29:
      return true;
    default:
      return reg >= kMmaCtrlReg1 && reg <= 0x31;
  }
}
// Both sensors' read auto-increment: through the output registers and back
// to the status register at 0x00 after `last_out`; in fast-read mode the
// LSB registers (0x02, 0x04, 0x06) are skipped.
std::uint8_t NextRegister(std::uint8_t reg, bool fast, std::uint8_t last_out, std::size_t count) {
  if (fast && reg >= 0x01 && reg <= 0x05) {
    return reg == 0x05 ? 0x00 : static_cast<std::uint8_t>(reg + 2);
  }
  if (reg == last_out) {
    return 0x00;
  }
  return reg + 1U < count ? static_cast<std::uint8_t>(reg + 1) : 0x00;
}

}  // namespace

std::uint64_t SampledAxes::new_samples() {
  if (hz_ <= 0) {
    return 0;
  }
  const double elapsed = now() - since_;
  if (elapsed <= 0) {
    return 0;
  }
  const auto done = static_cast<std::uint64_t>(std::floor(elapsed * hz_));
  if (done <= taken_) {
    return 0;
  }
  const std::uint64_t count = done - taken_;
  taken_ = done;
  return count;
}

std::uint8_t SampledAxes::sampled(std::uint8_t status, std::uint64_t count) {
  if (count == 0) {
    return status;
  }
  // An axis still unread, or any axis when two samples came unread, lost one.
  const unsigned lost = ((status >> 4) & 7U) | (status & 7U) | (count > 1 ? 7U : 0U);
  return static_cast<std::uint8_t>(0x0FU | (lost << 4) | (lost != 0 ? 0x80U : 0U));
}

std::uint8_t SampledAxes::read_axis(std::uint8_t status, unsigned axis) {
  unsigned bits = status & ~((1U << axis) | (0x10U << axis));
  if ((bits & 0x07U) == 0) bits &= ~0x08U;
  if ((bits & 0x70U) == 0) bits &= ~0x80U;
  return static_cast<std::uint8_t>(bits);
}

void Mma8451q::reset() {
  samples_.stop();
  regs_.fill(0);
  regs_[kMmaWhoAmI] = 0x1A;
  regs_[0x11] = 0x80;  // PL_CFG
  regs_[0x13] = 0x44;  // PL_BF_ZCOMP
  regs_[0x14] = 0x84;  // P_L_THS_REG
  fifo_.setup(0);
  src_fifo_ = false;
  changed();
}

// The samples before a change of the motion carry the old one.
void Mma8451q::set_acceleration(double x, double y, double z) {
  take_samples();
  g_ = {x, y, z};
}

std::optional<double> Mma8451q::next_event() const {
  if (!samples_.running() || (regs_[kMmaCtrlReg4] & (kSrcDrdy | kSrcFifo)) == 0) {
    return std::nullopt;
  }
  return samples_.next_sample_at();
}

void Mma8451q::update() {
  take_samples();
  changed();
}

std::uint8_t Mma8451q::load(std::uint8_t reg) {
  if (reg >= regs_.size()) {
    return 0;
  }
  take_samples();
  std::uint8_t value = regs_[reg];
  if (reg == kStatus && fifo_.enabled()) {
    value = fifo_.status();
    src_fifo_ = false;
  } else if (reg == kIntSource) {
    value = int_source();
  } else if (reg >= kOutXMsb && reg <= kMmaOutZLsb) {
    value = read_output(reg);
  }
  changed();
  return value;
}

// With the FIFO on, the outputs show its oldest sample, and reading that
// sample's last byte takes it out.
std::uint8_t Mma8451q::read_output(std::uint8_t reg) {
  std::uint8_t value = regs_[reg];
  if (fifo_.enabled() && !fifo_.empty()) {
    value = fifo_.head()[reg - kOutXMsb];
    if (reg == (fast_read() ? kOutZMsb : kMmaOutZLsb)) {
      fifo_.pop();
    }
  }
  if (const int axis = AxisOfMsb(reg); axis >= 0) {
    regs_[kStatus] = SampledAxes::read_axis(regs_[kStatus], static_cast<unsigned>(axis));
  }
  return value;
}

void Mma8451q::store(std::uint8_t reg, std::uint8_t value) {
  if (reg >= regs_.size() || !mma_writable(reg)) {
    return;
  }
  take_samples();  // what came under the old settings
  if (reg == kMmaCtrlReg2 && (value & kRst) != 0) {
    reset();
    return;
  }
  const std::uint8_t before = regs_[reg];
  regs_[reg] = value;
  if (reg == kFSetup) {
    fifo_.setup(value);
    if (!fifo_.enabled()) {
      src_fifo_ = false;
    }
  } else if (reg == kMmaCtrlReg1) {
    write_ctrl_reg1(before, value);
  }
  changed();
}

void Mma8451q::write_ctrl_reg1(std::uint8_t before, std::uint8_t value) {
  const bool active = (value & kActive) != 0;
  regs_[kMmaSysmod] = active ? 0x01 : 0x00;  // WAKE or STANDBY
  if (!active) {
    samples_.stop();
    return;
  }
  if ((before & kActive) == 0) {
    fifo_.flush();
  }
  if ((before & kActive) == 0 || ((before ^ value) & 0x38U) != 0) {
    samples_.start(kMmaRates[(value >> 3) & 7U]);
  }
}

void Mma8451q::take_samples() {
  const std::uint64_t count = samples_.new_samples();
  if (count == 0) {
    return;
  }
  regs_[kStatus] = SampledAxes::sampled(regs_[kStatus], count);
  latch();
  Mma8451qFifo::Sample sample{};
  std::copy_n(regs_.begin() + kOutXMsb, sample.size(), sample.begin());
  // Past a full FIFO's worth, more samples of the same motion change nothing.
  const std::uint64_t pushes = std::min<std::uint64_t>(count, Mma8451qFifo::kDepth + 1);
  for (std::uint64_t n = 0; n < pushes; ++n) {
    if (fifo_.push(sample) && (regs_[kMmaCtrlReg4] & kSrcFifo) != 0) {
      src_fifo_ = true;
    }
  }
}

// 14 bits, left-justified: OUT_MSB holds bits 13..6, OUT_LSB bits 5..0 in
// its upper six bits.
void Mma8451q::latch() {
  const unsigned fs = std::min(regs_[kXyzDataCfg] & 3U, 2U);
  const double per_g = 4096.0 / static_cast<double>(1U << fs);
  for (unsigned axis = 0; axis < 3; ++axis) {
    const auto word = static_cast<std::uint16_t>(Counts(g_[axis], per_g, -8192, 8191) * 4);
    regs_[kOutXMsb + 2 * axis] = static_cast<std::uint8_t>(word >> 8);
    regs_[kOutXMsb + 2 * axis + 1] = static_cast<std::uint8_t>(word & 0xFCU);
  }
}

std::uint8_t Mma8451q::int_source() const {
  const std::uint8_t enabled = regs_[kMmaCtrlReg4];
  unsigned source = 0;
  if ((enabled & kSrcDrdy) != 0 && (regs_[kStatus] & 0x88U) != 0) {  // ZYXDR or ZYXOW
    source |= kSrcDrdy;
  }
  if (src_fifo_) {
    source |= kSrcFifo;
  }
  return static_cast<std::uint8_t>(source);
}

bool Mma8451q::asserted(bool int1) const {
  const std::uint8_t routed = int1 ? regs_[kMmaCtrlReg5] : static_cast<std::uint8_t>(~regs_[kMmaCtrlReg5]);
  return (int_source() & regs_[kMmaCtrlReg4] & routed) != 0;
}

PinDrive Mma8451q::drive(bool asserted) const {
  const bool level = asserted == ((regs_[kMmaCtrlReg3] & kIpol) != 0);
  if ((regs_[kMmaCtrlReg3] & kPpOd) != 0 && level) {
    return std::nullopt;  // open drain: released
  }
  return level;
}

bool Mma8451q::fast_read() const { return (regs_[kMmaCtrlReg1] & kFRead) != 0; }

// Reads run through the output registers and back to STATUS, with the FIFO
// on back to OUT_X_MSB; with F_READ they skip the LSB registers.
std::uint8_t Mma8451q::next(std::uint8_t reg) const {
  const std::uint8_t after = NextRegister(reg, fast_read(), kMmaOutZLsb, regs_.size());
  const bool wraps = reg == (fast_read() ? kOutZMsb : kMmaOutZLsb);
  return fifo_.enabled() && wraps ? kOutXMsb : after;
}

void Mag3110::reset() {
  samples_.stop();
  regs_.fill(0);
  regs_[kMagWhoAmI] = 0xC4;
  changed();
}

void Mag3110::set_field(double x, double y, double z) {
  take_samples();
  ut_ = {x, y, z};
}

// Push-pull, active high: high while new data waits.
PinDrive Mag3110::int1() const { return (regs_[kStatus] & kZyxdr) != 0; }

std::optional<double> Mag3110::next_event() const {
  return samples_.running() ? std::optional<double>(samples_.next_sample_at()) : std::nullopt;
}

void Mag3110::update() {
  take_samples();
  changed();
}

std::uint8_t Mag3110::load(std::uint8_t reg) {
  if (reg >= regs_.size()) {
    return 0;
  }
  take_samples();
  const std::uint8_t value = regs_[reg];
  if (const int axis = AxisOfMsb(reg); axis >= 0) {
    regs_[kStatus] = SampledAxes::read_axis(regs_[kStatus], static_cast<unsigned>(axis));
  }
  changed();
  return value;
}

void Mag3110::store(std::uint8_t reg, std::uint8_t value) {
  // OFF_X..OFF_Z (0x09..0x0E) and CTRL_REG1/2 are writable.
  if (!((reg >= 0x09 && reg <= 0x0E) || reg == kMagCtrlReg1 || reg == kMagCtrlReg2)) {
    return;
  }
  take_samples();
  const std::uint8_t before = regs_[reg];
  // TM and Mag_RST are one-shot: they read back 0.
  regs_[reg] = reg == kMagCtrlReg1 ? static_cast<std::uint8_t>(value & ~kTm)
               : reg == kMagCtrlReg2 ? static_cast<std::uint8_t>(value & ~kMagRst)
                                     : value;
  const bool active = (regs_[kMagCtrlReg1] & kAc) != 0;
  regs_[kMagSysmod] = !active ? 0x00 : (regs_[kMagCtrlReg2] & kRaw) != 0 ? 0x01 : 0x02;
  if (reg == kMagCtrlReg1) {
    write_ctrl_reg1(before, value);
  }
  changed();
}

void Mag3110::write_ctrl_reg1(std::uint8_t before, std::uint8_t value) {
  const std::uint8_t ctrl1 = regs_[kMagCtrlReg1];
  if ((ctrl1 & kAc) == 0) {
    samples_.stop();
    if ((value & kTm) != 0) {  // a triggered measurement in standby
      regs_[kStatus] = SampledAxes::sampled(regs_[kStatus], 1);
      latch();
    }
  } else if ((before & kAc) == 0 || ((before ^ ctrl1) & 0xF8U) != 0) {
    const unsigned halvings = (ctrl1 >> 5) + ((ctrl1 >> 3) & 3U);  // DR + OS
    samples_.start(80.0 / static_cast<double>(1U << halvings));
  }
}

void Mag3110::take_samples() {
  const std::uint64_t count = samples_.new_samples();
  if (count != 0) {
    regs_[kStatus] = SampledAxes::sampled(regs_[kStatus], count);
    latch();
  }
}

// 0.1 uT per count, 16-bit two's complement, MSB first; the die
// temperature with each measurement.
void Mag3110::latch() {
  regs_[kMagDieTemp] = static_cast<std::uint8_t>(kDieCelsius);
  for (unsigned axis = 0; axis < 3; ++axis) {
    const auto word = static_cast<std::uint16_t>(Counts(ut_[axis], 10.0, -10000, 10000));
    regs_[kOutXMsb + 2 * axis] = static_cast<std::uint8_t>(word >> 8);
    regs_[kOutXMsb + 2 * axis + 1] = static_cast<std::uint8_t>(word & 0xFFU);
  }
}

// Reads run through the output registers and back to DR_STATUS; with FR
// they skip the LSB registers.
std::uint8_t Mag3110::next(std::uint8_t reg) const {
  return NextRegister(reg, (regs_[kMagCtrlReg1] & kFr) != 0, kMagOutZLsb, regs_.size());
}

}  // namespace quillop::sim
