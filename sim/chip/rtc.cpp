#include "sim/chip/rtc.h"

#include <algorithm>
#include <utility>

namespace quillop::sim {
namespace {
constexpr std::uint32_t kTsr = 0x00, kTpr = 0x04, kTar = 0x08, kTcr = 0x0C;
constexpr std::uint32_t kCr = 0x10, kSr = 0x14, kLr = 0x18, kIer = 0x1C;

constexpr std::uint32_t kSwr = 0x01, kUm = 0x08;
constexpr std::uint32_t kCrFields = 0x3F0F;  // SWR, WPE, SUP, UM, OSCE, CLKO, SCxP
constexpr std::uint32_t kTce = 0x10;
constexpr std::uint32_t kTcl = 0x08, kCrl = 0x10, kSrl = 0x20, kLrl = 0x40;
constexpr std::uint32_t kLrLocks = kTcl | kCrl | kSrl | kLrl;
constexpr std::uint32_t kLrReset = 0xFF;
constexpr std::uint32_t kIerReset = 0x07;  // TIIE, TOIE, TAIE
constexpr std::uint32_t kIerFields = 0x97;
constexpr std::uint32_t kTiie = 0x01, kToie = 0x02, kTaie = 0x04, kTsie = 0x10;
constexpr std::uint64_t kCountsPerSecond = 0x8000;  // TPR bit 14 falls every 2^15 counts
}  // namespace

RtcModel::RtcModel(PeripheralContext& context, std::function<bool()> clock_on)
    : context_(context), clock_on_(std::move(clock_on)) {
  reset();
}

void RtcModel::reset() {
  software_reset();
  cr_ = 0;
}

// Only a change of ERCLK32K (or of the core clock) re-times the counter.
void RtcModel::on_clocks_changed() {
  if (ClockRatio::between(context_.clocks().core_hz, context_.clocks().erclk32k_hz) != ratio_) {
    rebase();
  }
}

void RtcModel::resume_after_reset() {
  rebase();
  update();
}

// Every register to its reset value, the time invalid; CR[SWR] is the
// caller's.
void RtcModel::software_reset() {
  context_.scheduler().cancel(second_event_);
  second_event_ = 0;
  tsr_ = tar_ = tcr_ = 0;
  tpr_ = 0;
  cr_ &= kSwr;
  lr_ = kLrReset;
  ier_ = kIerReset;
  tif_ = true;
  tof_ = taf_ = tce_ = false;
  counting_ = false;
  rebase();
  update();
}

// ---- the time counter

bool RtcModel::should_count() const { return tce_ && !tif_ && !tof_ && ratio_.running(); }

void RtcModel::settle() {
  if (!counting_) {
    return;
  }
  const std::uint64_t ticks = ratio_.ticks_in(context_.scheduler().now() - anchor_);
  if (ticks <= base_ticks_) {
    return;
  }
  const std::uint64_t counts = ticks - base_ticks_;
  base_ticks_ = ticks;
  const std::uint64_t increments = (tpr_ % kCountsPerSecond + counts) / kCountsPerSecond;
  tpr_ = static_cast<std::uint16_t>(tpr_ + counts);
  // TAF: one of these increments started from TAR.
  if (increments > 0 && ((std::uint64_t{tar_} - tsr_) & 0xFFFFFFFFU) < increments) {
    if (!taf_ && on_alarm) {
      on_alarm();
    }
    taf_ = true;
  }
  if (std::uint64_t{tsr_} + increments > 0xFFFFFFFFU) {
    // TSR overflowed: TOF, and the counter stops where it is.
    tof_ = true;
    tsr_ = 0;
    tpr_ = 0;
    counting_ = false;
    context_.scheduler().cancel(second_event_);
    second_event_ = 0;
    return;
  }
  tsr_ += static_cast<std::uint32_t>(increments);
}

// Folds the time counted into TSR and TPR and starts again from now with
// the present clock and state.
void RtcModel::rebase() {
  settle();
  const Cycles now = context_.scheduler().now();
  // The part of the prescaler count in progress that has passed.
  const double into_count = counting_ ? static_cast<double>(now - anchor_) /
                                                ratio_.core_cycles_per_tick() -
                                            static_cast<double>(base_ticks_)
                                      : 0.0;
  const double clock_hz = context_.clocks().erclk32k_hz;
  ratio_ = ClockRatio::between(context_.clocks().core_hz, clock_hz);
  counting_ = should_count();
  // Only the rate of virtual time changed: ERCLK32K goes on with its cycle.
  Cycles back = 0;
  if (counting_ && clock_hz == clock_hz_ && into_count > 0) {
    back = std::min<Cycles>(now, static_cast<Cycles>(into_count * ratio_.core_cycles_per_tick()));
  }
  clock_hz_ = clock_hz;
  anchor_ = now - back;
  base_ticks_ = 0;
  schedule_second();
}

void RtcModel::schedule_second() {
  context_.scheduler().cancel(second_event_);
  second_event_ = 0;
  if (!counting_) {
    return;
  }
  const std::uint64_t to_next = kCountsPerSecond - tpr_ % kCountsPerSecond;
  const Cycles when = anchor_ + ratio_.core_cycles(base_ticks_ + to_next);
  second_event_ = context_.scheduler().schedule(when, [this] { on_second(); });
}

void RtcModel::on_second() {
  second_event_ = 0;
  settle();
  if (!tof_ && on_seconds) {
    on_seconds();
  }
  if ((ier_ & kTsie) != 0 && !tof_) {
    // The seconds interrupt is an edge with no flag behind it.
    context_.irqs().set_irq_level(kSecondsIrq, true);
    context_.irqs().set_irq_level(kSecondsIrq, false);
  }
  update();
  schedule_second();
}

std::uint32_t RtcModel::seconds() {
  settle();
  return tif_ || tof_ ? 0 : tsr_;
}

std::uint32_t RtcModel::prescaler() {
  settle();
  return tif_ || tof_ ? 0 : tpr_;
}

// ---- registers

std::uint32_t RtcModel::sr() const {
  return (tif_ ? 0x1U : 0U) | (tof_ ? 0x2U : 0U) | (taf_ ? 0x4U : 0U) | (tce_ ? kTce : 0U);
}

std::uint32_t RtcModel::read(std::uint32_t offset, unsigned width) {
  const Lane lane = lane_of(offset, width);
  return read_lane(read_register(lane.reg), lane);
}

std::uint32_t RtcModel::read_register(std::uint32_t reg) {
  switch (reg) {
    case kTsr: return seconds();
    case kTpr: return prescaler();
    case kTar: return tar_;
    case kTcr: return tcr_;
    case kCr: return cr_;
    case kSr: settle(); return sr();
    case kLr: return lr_;
    case kIer: return ier_;
    default:
      unmodelled_.report(context_, *this, reg, false);
      return 0;
  }
}

void RtcModel::write(std::uint32_t offset, unsigned width, std::uint32_t value) {
  const Lane lane = lane_of(offset, width);
  if (lane.reg > kIer) {
    unmodelled_.report(context_, *this, lane.reg, true);
    return;
  }
  // TSR and TPR read 0 while the time is invalid, but a narrow write must
  // merge with what they hold.
  std::uint32_t current = 0;
  switch (lane.reg) {
    case kTsr: current = tsr_; break;
    case kTpr: current = tpr_; break;
    case kSr: current = sr(); break;
    default: current = read_register(lane.reg); break;
  }
  write_register(lane.reg, merge_lane(current, lane, value));
}

void RtcModel::write_register(std::uint32_t reg, std::uint32_t value) {
  settle();
  switch (reg) {
    case kTsr:
      if (tce_) {
        return;  // not writable while the time counter runs
      }
      tsr_ = value;
      tif_ = tof_ = false;
      break;
    case kTpr:
      if (tce_) {
        return;
      }
      tpr_ = static_cast<std::uint16_t>(value);
      break;
    case kTar:
      tar_ = value;
      taf_ = false;
      break;
    case kTcr:
      if (!locked(kTcl)) {
        tcr_ = value & 0xFFFFU;  // TCV and CIC are the counters' read-only fields
      }
      break;
    case kCr:
      if (locked(kCrl)) {
        return;
      }
      cr_ = value & kCrFields;
      if ((cr_ & kSwr) != 0) {
        software_reset();
        return;
      }
      break;
    case kSr: write_sr(value); break;
    case kLr: write_lr(value); break;
    default: ier_ = value & kIerFields; break;
  }
  rebase();
  update();
}

void RtcModel::write_sr(std::uint32_t value) {
  const bool update_mode = (cr_ & kUm) != 0 && (tif_ || tof_ || !tce_);
  if (locked(kSrl) && !update_mode) {
    return;
  }
  tce_ = (value & kTce) != 0;  // TIF, TOF and TAF are read-only
}

void RtcModel::write_lr(std::uint32_t value) {
  if (locked(kLrl)) {
    return;
  }
  lr_ &= value | ~kLrLocks;  // a lock, once cleared, stays until reset
  lr_ &= kLrReset;
}

void RtcModel::update() {
  const bool alarm = (tif_ && (ier_ & kTiie) != 0) || (tof_ && (ier_ & kToie) != 0) ||
                     (taf_ && (ier_ & kTaie) != 0);
  context_.irqs().set_irq_level(kAlarmIrq, alarm);
}

std::string_view RtcModel::register_name(std::uint32_t offset) const {
  switch (offset & ~3U) {
    case kTsr: return "RTC_TSR";
    case kTpr: return "RTC_TPR";
    case kTar: return "RTC_TAR";
    case kTcr: return "RTC_TCR";
    case kCr: return "RTC_CR";
    case kSr: return "RTC_SR";
    case kLr: return "RTC_LR";
    case kIer: return "RTC_IER";
    default: return {};
  }
}

}  // namespace quillop::sim
