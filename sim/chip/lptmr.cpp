#include "sim/chip/lptmr.h"

#include <algorithm>
#include <utility>

namespace quillop::sim {
namespace {
constexpr std::uint32_t kCsr = 0x0, kPsr = 0x4, kCmr = 0x8, kCnr = 0xC;
constexpr std::uint32_t kTen = 0x01, kTms = 0x02, kTie = 0x40, kTcf = 0x80;
constexpr std::uint32_t kCsrFields = 0x7F;  // TCF is kept apart
constexpr std::uint32_t kPsrFields = 0x7F;
}  // namespace

LptmrModel::LptmrModel(PeripheralContext& context, const PortModel& port_a,
                       const PortModel& port_c, std::function<bool()> clock_on)
    : context_(context), port_a_(port_a), port_c_(port_c), clock_on_(std::move(clock_on)) {
  reset();
}

void LptmrModel::reset() {
  context_.scheduler().cancel(compare_event_);
  context_.scheduler().cancel(filter_event_);
  compare_event_ = filter_event_ = 0;
  csr_ = psr_ = 0;
  cmr_ = latched_ = count_ = 0;
  tcf_ = false;
  counting_ = false;
  phase_ = 0;
  divisor_ = divisor();
  base_increments_ = 0;
  clock_hz_ = prescaler_clock_hz();
  ratio_ = ClockRatio::between(context_.clocks().core_hz, clock_hz_);
  anchor_ = context_.scheduler().now();
  input_ = filtered_ = false;
  update();
}

void LptmrModel::resume_after_reset() {
  context_.scheduler().cancel(filter_event_);
  filter_event_ = 0;
  rebase();
  input_changed();
  update();
}

std::int64_t LptmrModel::divisor() const {
  return bypass() ? 1 : std::int64_t{2} << prescale();
}

double LptmrModel::prescaler_clock_hz() const {
  const Clocks& clocks = context_.clocks();
  switch (psr_ & 3U) {
    case 0: return clocks.mcgirclk_hz;
    case 1: return clocks.lpo_hz;
    case 2: return clocks.erclk32k_hz;
    default: return clocks.oscer_hz;
  }
}

// ---- the time counter

std::uint64_t LptmrModel::increments_since_anchor() const {
  if (!counting_) {
    return base_increments_;
  }
  const auto ticks =
      static_cast<std::int64_t>(ratio_.ticks_in(context_.scheduler().now() - anchor_)) + phase_;
  return ticks <= 0 ? 0 : static_cast<std::uint64_t>(ticks / divisor_);
}

// CNR after more increments: the compare match is `to_match` increments
// away (through the wrap at 0xFFFF if CNR is past CMR); after it CNR goes
// back to 0 (TFC = 0) or runs on (TFC = 1).
void LptmrModel::advance(std::uint64_t increments) {
  const std::uint64_t to_match = ((std::uint64_t{cmr_} - count_) & 0xFFFFU) + 1;
  if (increments < to_match) {
    count_ = static_cast<std::uint16_t>(count_ + increments);
    return;
  }
  tcf_ = true;
  if (on_trigger) {
    on_trigger();
  }
  const std::uint64_t after = increments - to_match;
  if (free_running()) {
    count_ = static_cast<std::uint16_t>(std::uint64_t{cmr_} + 1 + after);
  } else {
    count_ = static_cast<std::uint16_t>(after % (std::uint64_t{cmr_} + 1));
  }
}

void LptmrModel::settle() {
  const std::uint64_t done = increments_since_anchor();
  if (done > base_increments_) {
    advance(done - base_increments_);
    base_increments_ = done;
  }
}

// Folds the time since the anchor into the count and the phase, and starts
// a new anchor now with the present clocks and prescaler.
void LptmrModel::rebase() {
  const Cycles now = context_.scheduler().now();
  double into_tick = 0;  // the part of the clock cycle in progress that has passed
  if (counting_) {
    settle();
    const Cycles elapsed = now - anchor_;
    const std::uint64_t whole = ratio_.ticks_in(elapsed);
    const auto ticks = static_cast<std::int64_t>(whole) + phase_;
    phase_ = ticks < 0 ? ticks : ticks - static_cast<std::int64_t>(base_increments_) * divisor_;
    into_tick = static_cast<double>(elapsed) / ratio_.core_cycles_per_tick() -
                static_cast<double>(whole);
  }
  divisor_ = divisor();
  if (phase_ >= divisor_) {
    phase_ %= divisor_;
  }
  const double clock_hz = prescaler_clock_hz();
  ratio_ = ClockRatio::between(context_.clocks().core_hz, clock_hz);
  // Only the rate of virtual time changed: the timer's own clock goes on
  // with its cycle in progress.
  Cycles back = 0;
  if (clock_hz == clock_hz_ && ratio_.running() && into_tick > 0) {
    back = std::min<Cycles>(now, static_cast<Cycles>(into_tick * ratio_.core_cycles_per_tick()));
  }
  clock_hz_ = clock_hz;
  anchor_ = now - back;
  base_increments_ = 0;
  counting_ = enabled() && !pulse_mode() && ratio_.running();
  schedule_compare();
}

void LptmrModel::set_triggers_wanted(bool wanted) {
  if (wanted == triggers_wanted_) {
    return;
  }
  triggers_wanted_ = wanted;
  settle();
  schedule_compare();
}

// One event at the next compare match, while TCF is clear or a module waits
// for the hardware trigger (otherwise a further match changes nothing but
// CNR, which is computed when read).
void LptmrModel::schedule_compare() {
  context_.scheduler().cancel(compare_event_);
  compare_event_ = 0;
  if (!counting_ || (tcf_ && !triggers_wanted_)) {
    return;
  }
  const std::uint64_t to_match = ((std::uint64_t{cmr_} - count_) & 0xFFFFU) + 1;
  const std::uint64_t increment = base_increments_ + to_match;
  const auto ticks = static_cast<std::uint64_t>(static_cast<std::int64_t>(increment) * divisor_ - phase_);
  compare_event_ = context_.scheduler().schedule(anchor_ + ratio_.core_cycles(ticks), [this] {
    compare_event_ = 0;
    settle();
    update();
    schedule_compare();
  });
}

void LptmrModel::start() {
  count_ = 0;
  tcf_ = false;
  counting_ = false;
  phase_ = -1;  // the first increment waits one clock cycle more
  base_increments_ = 0;
  input_ = input_asserted();
  filtered_ = true;
  rebase();
  input_changed();
}

// Only a change of this timer's own clock (or of the core clock, the rate of
// virtual time) re-times it: other clocks, stopping and starting as the
// power mode changes, must not drop the clock cycle in progress.
void LptmrModel::on_clocks_changed() {
  if (ClockRatio::between(context_.clocks().core_hz, prescaler_clock_hz()) != ratio_) {
    rebase();
  }
}

std::uint16_t LptmrModel::counter() {
  settle();
  return count_;
}

bool LptmrModel::tcf() {
  settle();
  return tcf_;
}

// ---- the pulse counter

bool LptmrModel::input_asserted() const {
  bool level = false;
  switch ((csr_ >> 4) & 3U) {
    case 1: level = port_a_.mux(kAlt1Pin) == kAlt1Mux && port_a_.input_level(kAlt1Pin); break;
    case 2: level = port_c_.mux(kAlt2Pin) == kAlt2Mux && port_c_.input_level(kAlt2Pin); break;
    default: level = false; break;  // CMP0's output, or no input
  }
  const bool active_low = (csr_ & 0x08U) != 0;
  return level != active_low;
}

void LptmrModel::on_pin_changed(char port, unsigned pin) {
  if ((port == 'A' && pin == kAlt1Pin) || (port == 'C' && pin == kAlt2Pin)) {
    input_changed();
  }
}

// The input is sampled at each change: bypassed, an assertion counts at
// once; through the glitch filter, the output follows at the
// 2^PRESCALE-th clock edge after the change if the input holds until then.
void LptmrModel::input_changed() {
  const bool was = input_;
  input_ = input_asserted();
  if (!enabled() || !pulse_mode()) {
    return;
  }
  if (bypass()) {
    if (input_ && !was) {
      advance(1);
      update();
    }
    return;
  }
  context_.scheduler().cancel(filter_event_);
  filter_event_ = 0;
  if (input_ == filtered_ || !ratio_.running()) {
    return;
  }
  const std::uint64_t first_edge = ratio_.ticks_in(context_.scheduler().now() - anchor_) + 1;
  const std::uint64_t edge = first_edge + (std::uint64_t{1} << prescale()) - 1;
  const bool target = input_;
  filter_event_ = context_.scheduler().schedule(anchor_ + ratio_.core_cycles(edge), [this, target] {
    filter_event_ = 0;
    filter_output(target);
  });
}

void LptmrModel::filter_output(bool asserted) {
  filtered_ = asserted;
  if (asserted) {
    advance(1);
    update();
  }
}

// ---- registers

std::uint32_t LptmrModel::read(std::uint32_t offset, unsigned width) {
  const Lane lane = lane_of(offset, width);
  return read_lane(read_register(lane.reg), lane);
}

std::uint32_t LptmrModel::read_register(std::uint32_t reg) {
  switch (reg) {
    case kCsr: return csr_ | (tcf() ? kTcf : 0U);
    case kPsr: return psr_;
    case kCmr: return cmr_;
    case kCnr: return latched_;
    default:
      unmodelled_.report(context_, *this, reg, false);
      return 0;
  }
}

void LptmrModel::write(std::uint32_t offset, unsigned width, std::uint32_t value) {
  const Lane lane = lane_of(offset, width);
  switch (lane.reg) {
    case kCsr: {
      // TCF is write one to clear: a lane that does not cover it clears nothing.
      const std::uint32_t merged = merge_lane(csr_, lane, value);
      write_csr((merged & kCsrFields) | (lane_bits(lane, value) & kTcf));
      return;
    }
    case kPsr: write_psr(merge_lane(psr_, lane, value)); return;
    case kCmr:
      settle();
      cmr_ = static_cast<std::uint16_t>(merge_lane(cmr_, lane, value));
      schedule_compare();
      return;
    case kCnr:
      latched_ = counter();  // the write latches CNR for the reads that follow
      return;
    default:
      unmodelled_.report(context_, *this, lane.reg, true);
  }
}

void LptmrModel::write_csr(std::uint32_t value) {
  settle();
  const bool was_enabled = enabled();
  const bool enabling = (value & kTen) != 0;
  const std::uint32_t old = csr_;
  csr_ = value & kCsrFields;
  if (!enabling) {
    // Disabled: CNR and TCF reset, nothing counts.
    count_ = 0;
    tcf_ = false;
    context_.scheduler().cancel(filter_event_);
    filter_event_ = 0;
    counting_ = false;
    rebase();
  } else if (!was_enabled) {
    start();
  } else {
    if ((value & kTcf) != 0) {
      tcf_ = false;
    }
    if (((old ^ csr_) & ~(kTen | kTie)) != 0) {
      if (((old ^ csr_) & kTms) != 0) {
        filtered_ = true;
      }
      rebase();
      input_changed();
    } else {
      schedule_compare();
    }
  }
  update();
}

void LptmrModel::write_psr(std::uint32_t value) {
  settle();
  psr_ = value & kPsrFields;
  rebase();
  input_changed();
}

void LptmrModel::update() { context_.irqs().set_irq_level(kIrq, tcf_ && (csr_ & kTie) != 0); }

std::string_view LptmrModel::register_name(std::uint32_t offset) const {
  switch (offset & ~3U) {
    case kCsr: return "LPTMR0_CSR";
    case kPsr: return "LPTMR0_PSR";
    case kCmr: return "LPTMR0_CMR";
    case kCnr: return "LPTMR0_CNR";
    default: return {};
  }
}

}  // namespace quillop::sim
