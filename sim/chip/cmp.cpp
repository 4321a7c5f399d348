#include "sim/chip/cmp.h"

#include <utility>

namespace quillop::sim {
namespace {
constexpr std::uint32_t kCr0 = 0, kCr1 = 1, kFpr = 2, kScr = 3, kDaccr = 4, kMuxcr = 5;
constexpr std::uint8_t kCr1En = 0x01, kCr1Inv = 0x08;
constexpr std::uint8_t kScrDmaen = 0x40, kScrIer = 0x10, kScrIef = 0x08, kScrCfr = 0x04,
                       kScrCff = 0x02, kScrCout = 0x01;
constexpr std::uint8_t kScrWritable = 0x58;  // DMAEN, IER, IEF
constexpr std::uint8_t kDaccrEn = 0x80, kDaccrVosel = 0x3F;
constexpr std::uint8_t kCr0Writable = 0x73, kMuxcrWritable = 0xBF;

struct Pin {
  char port;
  unsigned pin;
};
constexpr Pin kInputPins[6] = {{'C', 6}, {'C', 7}, {'C', 8}, {'C', 9}, {'E', 30}, {'E', 29}};
constexpr unsigned kBandgapInput = 6, kDacInput = 7;

const char* const kNames[] = {"CMP0_CR0", "CMP0_CR1", "CMP0_FPR",
                              "CMP0_SCR", "CMP0_DACCR", "CMP0_MUXCR"};
}  // namespace

CmpModel::CmpModel(PeripheralContext& context, const AnalogInputs& inputs,
                   std::function<bool()> clock_on)
    : context_(context), inputs_(inputs), clock_on_(std::move(clock_on)) {
  reset();
}

void CmpModel::reset() {
  cr0_ = cr1_ = fpr_ = scr_ = daccr_ = muxcr_ = 0;
  cout_ = false;
  update_irq();
}

double CmpModel::input_volts(unsigned input) const {
  if (input == kBandgapInput) {
    return AnalogInputs::kBandgap;
  }
  if (input == kDacInput) {
    return (daccr_ & kDaccrEn) != 0
               ? AnalogInputs::kVrefh * ((daccr_ & kDaccrVosel) + 1U) / 64.0
               : 0.0;
  }
  return inputs_.pin_volts(kInputPins[input].port, kInputPins[input].pin);
}

void CmpModel::evaluate() {
  bool next = false;
  if ((cr1_ & kCr1En) != 0) {
    const double plus = input_volts((muxcr_ >> 3) & 7U);
    const double minus = input_volts(muxcr_ & 7U);
    next = (plus > minus) != ((cr1_ & kCr1Inv) != 0);
  }
  if (next != cout_ && (cr1_ & kCr1En) != 0) {
    const std::uint8_t flag = next ? kScrCfr : kScrCff;
    const std::uint8_t enable = next ? kScrIer : kScrIef;
    scr_ |= flag;
    if ((scr_ & enable) != 0 && (scr_ & kScrDmaen) != 0 && on_dma_request) {
      on_dma_request();
    }
  }
  const bool rose = next && !cout_;
  cout_ = next;
  update_irq();
  if (rose && on_rising_output) {
    on_rising_output();
  }
}

std::uint32_t CmpModel::read(std::uint32_t offset, unsigned width) {
  return read_bytes(offset, width, [this](std::uint32_t at) { return read_byte(at); });
}

void CmpModel::write(std::uint32_t offset, unsigned width, std::uint32_t value) {
  write_bytes(offset, width, value, [this](std::uint32_t at, std::uint8_t b) { write_byte(at, b); });
  evaluate();
}

std::uint8_t CmpModel::read_byte(std::uint32_t offset) {
  switch (offset) {
    case kCr0: return cr0_;
    case kCr1: return cr1_;
    case kFpr: return fpr_;
    case kScr: return static_cast<std::uint8_t>(scr_ | (cout_ ? kScrCout : 0U));
    case kDaccr: return daccr_;
    case kMuxcr: return muxcr_;
    default: unmodelled_.report(context_, *this, offset, false); return 0;
  }
}

void CmpModel::write_byte(std::uint32_t offset, std::uint8_t value) {
  switch (offset) {
    case kCr0: cr0_ = value & kCr0Writable; return;
    case kCr1: cr1_ = value; return;
    case kFpr: fpr_ = value; return;
    case kScr: {
      const std::uint8_t flags = scr_ & (kScrCfr | kScrCff) & static_cast<std::uint8_t>(~value);
      scr_ = static_cast<std::uint8_t>((value & kScrWritable) | flags);
      return;
    }
    case kDaccr: daccr_ = value; return;
    case kMuxcr: muxcr_ = value & kMuxcrWritable; return;
    default: unmodelled_.report(context_, *this, offset, true); return;
  }
}

void CmpModel::update_irq() {
  const bool level = ((scr_ & kScrCfr) != 0 && (scr_ & kScrIer) != 0) ||
                     ((scr_ & kScrCff) != 0 && (scr_ & kScrIef) != 0);
  context_.irqs().set_irq_level(kIrq, level);
}

std::string_view CmpModel::register_name(std::uint32_t offset) const {
  return offset < std::size(kNames) ? kNames[offset] : std::string_view{};
}

}  // namespace quillop::sim
