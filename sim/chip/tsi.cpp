#include "sim/chip/tsi.h"

#include <algorithm>
#include <cmath>

namespace quillop::sim {
namespace {
constexpr std::uint32_t kGencs = 0x00, kData = 0x04, kTshd = 0x08;
// GENCS
constexpr std::uint32_t kOutrgf = 1U << 31, kEsor = 1U << 28, kTsien = 1U << 7, kTsiien = 1U << 6;
constexpr std::uint32_t kStpe = 1U << 5, kStm = 1U << 4, kScnip = 1U << 3, kEosf = 1U << 2;
constexpr std::uint32_t kW1c = kOutrgf | kEosf;
// DATA
constexpr std::uint32_t kSwts = 1U << 22, kTsicnt = 0xFFFF;

constexpr double kCountsPerPeriod = 40;
constexpr double kTouchGain = 0.25;
constexpr double kPeriodSeconds = 1e-6;

unsigned Periods(std::uint32_t gencs) {
  const unsigned nscn = (gencs >> 8) & 0x1FU;
  const unsigned ps = (gencs >> 13) & 0x7U;
  return (nscn + 1) << ps;
}
}  // namespace

void TsiModel::reset() {
  cancel_scan();
  stopped_ = false;
  gencs_ = data_ = tshd_ = 0;
  notify_trigger_mode();
  update_irq();
}

void TsiModel::cancel_scan() {
  if (scanning_ && !held_) {
    context_.scheduler().cancel(scan_);
  }
  scanning_ = held_ = false;
}

bool TsiModel::hardware_mode() const { return (gencs_ & kTsien) != 0 && (gencs_ & kStm) != 0; }

bool TsiModel::disabled_by_stop() const { return stopped_ && (gencs_ & kStpe) == 0; }

void TsiModel::notify_trigger_mode() {
  if (hardware_mode() != waiting_for_trigger_) {
    waiting_for_trigger_ = hardware_mode();
    if (on_trigger_mode_changed) {
      on_trigger_mode_changed(waiting_for_trigger_);
    }
  }
}

std::string_view TsiModel::register_name(std::uint32_t offset) const {
  switch (offset & ~3U) {
    case kGencs: return "TSI0_GENCS";
    case kData: return "TSI0_DATA";
    case kTshd: return "TSI0_TSHD";
    default: return {};
  }
}

std::uint32_t TsiModel::read(std::uint32_t offset, unsigned width) {
  std::uint32_t word = 0;
  switch (offset & ~3U) {
    case kGencs: word = gencs_ | (scanning_ ? kScnip : 0U); break;
    case kData: word = data_ & ~kSwts; break;
    case kTshd: word = tshd_; break;
    default: break;
  }
  const unsigned shift = (offset & 3U) * 8;
  const std::uint32_t mask = width >= 4 ? 0xFFFFFFFFU : ((1U << (width * 8)) - 1);
  return (word >> shift) & mask;
}

void TsiModel::write(std::uint32_t offset, unsigned width, std::uint32_t value) {
  const unsigned shift = (offset & 3U) * 8;
  const std::uint32_t mask = (width >= 4 ? 0xFFFFFFFFU : ((1U << (width * 8)) - 1)) << shift;
  const std::uint32_t bits = (value << shift) & mask;
  switch (offset & ~3U) {
    case kGencs: {
      const std::uint32_t cleared = bits & kW1c;
      gencs_ = ((gencs_ & ~mask) | (bits & ~kW1c & ~kScnip)) & ~cleared;
      if ((gencs_ & kTsien) == 0) {  // disabling stops a scan
        cancel_scan();
      }
      hold_or_resume();
      notify_trigger_mode();
      update_irq();
      break;
    }
    case kData:
      // TSICH and DMAEN are writable; TSICNT is the result, SWTS a trigger.
      data_ = (data_ & ~(mask & 0xF0800000U)) | (bits & 0xF0800000U);
      if ((bits & kSwts) != 0) {
        start_scan(false);
      }
      break;
    case kTshd:
      tshd_ = (tshd_ & ~mask) | bits;
      break;
    default:
      break;
  }
}

void TsiModel::set_touch(unsigned channel, double share) {
  touch_[channel & 0xFU] = std::clamp(share, 0.0, 1.0);
}

std::uint16_t TsiModel::count(unsigned channel) const {
  const int refchrg = static_cast<int>((gencs_ >> 21) & 7U);
  const int extchrg = static_cast<int>((gencs_ >> 16) & 7U);
  const double per_period =
      kCountsPerPeriod * std::ldexp(1.0, refchrg - extchrg) * (1.0 + kTouchGain * touch_[channel & 0xFU]);
  const double counts = std::round(per_period * Periods(gencs_));
  return static_cast<std::uint16_t>(std::min(counts, 65535.0));
}

void TsiModel::hardware_trigger() { start_scan(true); }

void TsiModel::start_scan(bool hardware) {
  // A trigger while a scan runs, while disabled, of the other mode's kind,
  // or in a stop mode with STPE clear is ignored.
  if (scanning_ || (gencs_ & kTsien) == 0 || ((gencs_ & kStm) != 0) != hardware || disabled_by_stop()) {
    return;
  }
  scanning_ = true;
  const double seconds = Periods(gencs_) * kPeriodSeconds;
  const auto cycles = static_cast<Cycles>(std::llround(seconds * context_.clocks().core_hz));
  scan_end_ = context_.scheduler().now() + std::max<Cycles>(cycles, 1);
  scan_ = context_.scheduler().schedule(scan_end_, [this] { end_scan(); });
}

void TsiModel::set_stop_mode(bool stopped) {
  stopped_ = stopped;
  hold_or_resume();
}

// A scan holds while the module is disabled by a stop mode and goes on,
// for the rest of its time, once it is not.
void TsiModel::hold_or_resume() {
  if (!scanning_) {
    return;
  }
  Scheduler& scheduler = context_.scheduler();
  if (disabled_by_stop() && !held_) {
    scheduler.cancel(scan_);
    held_remaining_ = scan_end_ > scheduler.now() ? scan_end_ - scheduler.now() : 1;
    held_ = true;
  } else if (!disabled_by_stop() && held_) {
    held_ = false;
    scan_end_ = scheduler.now() + held_remaining_;
    scan_ = scheduler.schedule(scan_end_, [this] { end_scan(); });
  }
}

void TsiModel::end_scan() {
  scanning_ = false;
  const std::uint16_t result = count(data_ >> 28);
  data_ = (data_ & ~kTsicnt) | result;
  gencs_ |= kEosf;
  const std::uint32_t low = tshd_ & 0xFFFFU, high = tshd_ >> 16;
  if (result < low || result > high) {
    gencs_ |= kOutrgf;
  }
  update_irq();
}

void TsiModel::update_irq() {
  const bool flag = (gencs_ & kEsor) != 0 ? (gencs_ & kEosf) != 0 : (gencs_ & kOutrgf) != 0;
  context_.irqs().set_irq_level(kIrq, (gencs_ & kTsiien) != 0 && flag);
}

}  // namespace quillop::sim
