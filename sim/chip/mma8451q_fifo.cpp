#include "sim/chip/mma8451q_fifo.h"

namespace quillop::sim {
namespace {
constexpr unsigned kCircular = 1, kFill = 2, kTrigger = 3;
}  // namespace

void Mma8451qFifo::setup(std::uint8_t value) {
  mode_ = value >> 6;
  watermark_ = value & 0x3FU;
  if (mode_ == 0) {
    flush();
  }
  while (samples_.size() > capacity()) {  // trigger mode keeps the F_WMRK newest
    samples_.pop_front();
  }
}

unsigned Mma8451qFifo::capacity() const { return mode_ == kTrigger ? watermark_ : kDepth; }

bool Mma8451qFifo::overflowed() const {
  return (mode_ == kCircular || mode_ == kFill) && samples_.size() == kDepth;
}

bool Mma8451qFifo::watermark_reached() const {
  return (mode_ == kCircular || mode_ == kFill) && watermark_ != 0 &&
         samples_.size() >= watermark_;
}

bool Mma8451qFifo::push(const Sample& sample) {
  if (mode_ == 0) {
    return false;
  }
  const bool overflow_before = overflowed(), watermark_before = watermark_reached();
  if (samples_.size() >= capacity()) {
    if (mode_ == kFill || capacity() == 0) {
      return false;  // dropped
    }
    samples_.pop_front();
  }
  samples_.push_back(sample);
  return (overflowed() && !overflow_before) || (watermark_reached() && !watermark_before);
}

std::uint8_t Mma8451qFifo::status() const {
  return static_cast<std::uint8_t>((overflowed() ? 0x80U : 0U) | (watermark_reached() ? 0x40U : 0U) |
                                   samples_.size());
}

void Mma8451qFifo::pop() {
  if (!samples_.empty()) {
    samples_.pop_front();
  }
}

}  // namespace quillop::sim
