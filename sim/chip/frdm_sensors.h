// The FRDM-KL46Z's two I2C sensors on I2C0, with their data sheets'
// registers: the MMA8451Q accelerometer at 0x1D (WHO_AM_I 0x0D reads 0x1A)
// and the MAG3110 magnetometer at 0x0E (WHO_AM_I 0x07 reads 0xC4).
// Writable control registers keep what is written; read-only registers
// ignore writes.
//
// Measurements: the board sets the acceleration (g) and the field (uT)
// along each sensor's own axes. While active (CTRL_REG1 ACTIVE / AC) a
// sensor takes a sample every 1/ODR seconds of virtual time (the first one
// 1/ODR after it went active) into its OUT registers and sets the data-ready
// flags of STATUS / DR_STATUS (XDR, YDR, ZDR, ZYXDR); a sample that comes
// while an axis is still unread sets its overwrite flag (XOW.. ZYXOW).
// Reading an axis's OUT_MSB clears its flags, ZYXDR and ZYXOW once all three
// are read. In standby no sample is taken and the outputs hold.
//   MMA8451Q: 14-bit two's complement, left-justified in OUT_MSB:OUT_LSB,
//   4096 / 2048 / 1024 counts per g for XYZ_DATA_CFG FS = 2 g / 4 g / 8 g
//   (the reserved FS = 3 as 8 g), held to the range; ODR from CTRL_REG1 DR
//   (800 Hz .. 1.56 Hz). CTRL_REG2 RST resets every register.
//   FIFO (F_SETUP, see mma8451q_fifo.h): while F_MODE > 0, register 0x00
//   reads F_STATUS, and OUT_X_MSB .. OUT_Z_LSB read the oldest sample held
//   (the newest sample while it is empty); reading its last byte (OUT_Z_LSB,
//   OUT_Z_MSB with F_READ) removes it, and the read auto-increment wraps
//   from there to OUT_X_MSB, so one burst reads many samples. Going ACTIVE
//   from standby empties the FIFO.
//   Interrupts: INT_SOURCE SRC_DRDY while CTRL_REG4 INT_EN_DRDY and STATUS
//   ZYXDR or ZYXOW (it clears as the outputs are read); SRC_FIFO set by a
//   sample that raises F_OVF or F_WMRK_FLAG while INT_EN_FIFO, cleared by
//   reading F_STATUS. CTRL_REG5 routes each source to INT1 (1) or INT2 (0).
//   A pin is asserted while any source routed to it is; CTRL_REG3 IPOL
//   gives the asserted level (0 low, the reset value), PP_OD open drain (1:
//   the pin is released at its high level, for a pull-up to pull).
//   The other sources' enables (auto-sleep, transient, orientation, pulse,
//   freefall/motion), TRIG_CFG, CTRL_REG3's wake bits and FIFO_GATE are
//   registers only: no embedded function runs, so they never assert.
//   MAG3110: 16-bit two's complement, 0.1 uT per count, held to +-1000 uT;
//   ODR 80 Hz / 2^(DR + OS); CTRL_REG1 TM in standby takes one sample at
//   once. INT1 (push-pull, active high) follows DR_STATUS ZYXDR. DIE_TEMP
//   reads the die at 25 degrees C from the first measurement on.
// Not modelled: the embedded functions (orientation, motion, pulse,
// transient), auto-sleep, the high-pass filter, self-test, the offset
// registers' correction.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <utility>

#include "sim/chip/i2c_bus.h"
#include "sim/chip/mma8451q_fifo.h"

namespace quillop::sim {

// The data-ready and overwrite flags of three axes (bits 0-2 XDR YDR ZDR,
// 3 ZYXDR, 4-6 XOW YOW ZOW, 7 ZYXOW) and the samples that set them.
class SampledAxes {
 public:
  // Virtual seconds since power-on; without one no sample is ever taken.
  void set_clock(std::function<double()> seconds) { seconds_ = std::move(seconds); }
  double now() const { return seconds_ ? seconds_() : 0.0; }

  void start(double hz) { since_ = now(); hz_ = hz; taken_ = 0; }
  void stop() { hz_ = 0; }
  bool running() const { return hz_ > 0; }
  // The samples completed since the last call (0 while stopped).
  std::uint64_t new_samples();
  // When the next sample completes, in virtual seconds (while running).
  double next_sample_at() const { return since_ + static_cast<double>(taken_ + 1) / hz_; }
  // `count` new samples arrived: the flags they set.
  static std::uint8_t sampled(std::uint8_t status, std::uint64_t count);
  // The firmware read axis 0..2's MSB: the flags it clears.
  static std::uint8_t read_axis(std::uint8_t status, unsigned axis);

 private:
  std::function<double()> seconds_;
  double since_ = 0;
  double hz_ = 0;
  std::uint64_t taken_ = 0;
};

// What the board does with a sensor's interrupt pin: drive it low or
// high, or leave it (nullopt: open drain, released).
using PinDrive = std::optional<bool>;

// A sensor that samples in virtual time and drives interrupt pins. Its
// owner calls update() at next_event() (or later), and hears of every
// change of the pins or of next_event() through on_change.
class TimedSensor : public I2cRegisterDevice {
 public:
  void set_clock(std::function<double()> seconds) { samples_.set_clock(std::move(seconds)); }
  double now() const { return samples_.now(); }
  // The virtual second of the next sample that can move a pin, or nullopt.
  virtual std::optional<double> next_event() const = 0;
  // Takes the samples due by now.
  virtual void update() = 0;

  std::function<void()> on_change;

 protected:
  void changed() const {
    if (on_change) on_change();
  }
  SampledAxes samples_;
};

class Mma8451q final : public TimedSensor {
 public:
  static constexpr std::uint8_t kAddress = 0x1D;
  Mma8451q() { reset(); }
  void reset();
  // In g; kept over resets (it is the board's motion, not a register).
  void set_acceleration(double x, double y, double z);
  PinDrive int1() const { return drive(asserted(true)); }
  PinDrive int2() const { return drive(asserted(false)); }
  std::optional<double> next_event() const override;
  void update() override;

 protected:
  std::uint8_t load(std::uint8_t reg) override;
  void store(std::uint8_t reg, std::uint8_t value) override;
  std::uint8_t next(std::uint8_t reg) const override;

 private:
  void take_samples();
  void latch();
  std::uint8_t read_output(std::uint8_t reg);
  void write_ctrl_reg1(std::uint8_t before, std::uint8_t value);
  std::uint8_t int_source() const;
  bool asserted(bool int1) const;
  PinDrive drive(bool asserted) const;
  bool fast_read() const;

  std::array<std::uint8_t, 0x32> regs_{};
  std::array<double, 3> g_{};
  Mma8451qFifo fifo_;
  bool src_fifo_ = false;
};

class Mag3110 final : public TimedSensor {
 public:
  static constexpr std::uint8_t kAddress = 0x0E;
  Mag3110() { reset(); }
  void reset();
  // In microtesla; kept over resets.
  void set_field(double x, double y, double z);
  PinDrive int1() const;
  std::optional<double> next_event() const override;
  void update() override;

 protected:
  std::uint8_t load(std::uint8_t reg) override;
  void store(std::uint8_t reg, std::uint8_t value) override;
  std::uint8_t next(std::uint8_t reg) const override;

 private:
  void take_samples();
  void latch();
  void write_ctrl_reg1(std::uint8_t before, std::uint8_t value);

  std::array<std::uint8_t, 0x12> regs_{};
  std::array<double, 3> ut_{};
};

}  // namespace quillop::sim
