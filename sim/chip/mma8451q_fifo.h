// The MMA8451Q's 32-sample FIFO, as its data sheet gives F_SETUP (0x09)
// and F_STATUS (0x00 while the FIFO is on).
//
// F_SETUP F_MODE (bits 7:6): 00 off, 01 circular (when full, a new sample
// replaces the oldest), 10 fill (when full, new samples are dropped),
// 11 trigger (circular over the F_WMRK most recent samples until a trigger
// event; no embedded function here raises one, so it stays so). F_WMRK
// (bits 5:0) is the watermark; 0 turns the watermark flag off.
// F_STATUS: F_OVF (bit 7) while the FIFO holds 32 samples (circular and
// fill modes), F_WMRK_FLAG (bit 6) while F_CNT >= F_WMRK > 0 (circular and
// fill modes; in trigger mode it tells a trigger, never here), F_CNT
// (bits 5:0) the samples held. Turning the FIFO off empties it.
#pragma once

#include <array>
#include <cstdint>
#include <deque>

namespace quillop::sim {

class Mma8451qFifo {
 public:
  static constexpr unsigned kDepth = 32;
  using Sample = std::array<std::uint8_t, 6>;  // OUT_X_MSB .. OUT_Z_LSB

  // A write of F_SETUP.
  void setup(std::uint8_t value);
  bool enabled() const { return mode_ != 0; }
  void flush() { samples_.clear(); }

  // A new sample while the FIFO is on. True when it raised F_OVF or
  // F_WMRK_FLAG from clear: a FIFO interrupt event.
  bool push(const Sample& sample);
  std::uint8_t status() const;
  bool empty() const { return samples_.empty(); }
  const Sample& head() const { return samples_.front(); }
  // The firmware read the head sample's last byte.
  void pop();

 private:
  unsigned capacity() const;
  bool overflowed() const;
  bool watermark_reached() const;

  unsigned mode_ = 0;
  unsigned watermark_ = 0;
  std::deque<Sample> samples_;
};

}  // namespace quillop::sim
