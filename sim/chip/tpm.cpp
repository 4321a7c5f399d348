#include "sim/chip/tpm.h"

#include <algorithm>
#include <utility>

namespace quillop::sim {
namespace {
constexpr std::uint32_t kSc = 0x00, kCnt = 0x04, kMod = 0x08, kStatus = 0x50, kConf = 0x84;
constexpr std::uint32_t kChannelBase = 0x0C;  // CnSC at 0x0C + 8n, CnV at 0x10 + 8n

constexpr std::uint32_t kScDma = 0x100, kScTof = 0x80, kScToie = 0x40, kScCpwms = 0x20;
constexpr std::uint32_t kScPs = 0x07;
constexpr std::uint32_t kScWritable = 0x17F;  // DMA, TOIE, CPWMS, CMOD, PS
constexpr std::uint32_t kCnscChf = 0x80, kCnscChie = 0x40, kCnscDma = 0x01;
constexpr std::uint32_t kCnscWritable = 0x7D;  // CHIE, MSB, MSA, ELSB, ELSA, DMA
constexpr std::uint32_t kStatusTof = 0x100;
// DOZEEN, DBGMODE, GTBEEN, CSOT, CSOO, CROT, TRGSEL.
constexpr std::uint32_t kConfWritable = 0x0F0702E0;
constexpr std::uint32_t kConfUnmodelled = 0x00070200;  // GTBEEN, CSOT, CSOO, CROT

constexpr unsigned kNameSc = 0, kNameCnt = 1, kNameMod = 2, kNameStatus = 3, kNameConf = 4;
constexpr unsigned kNameChannels = 5;
}  // namespace

TpmModel::TpmModel(PeripheralContext& context, unsigned index, std::function<bool()> clock_on)
    : context_(context), index_(index), channels_(index == 0 ? 6 : 2),
      clock_on_(std::move(clock_on)), name_("TPM" + std::to_string(index)) {
  const std::string prefix = name_ + "_";
  register_names_[kNameSc] = prefix + "SC";
  register_names_[kNameCnt] = prefix + "CNT";
  register_names_[kNameMod] = prefix + "MOD";
  register_names_[kNameStatus] = prefix + "STATUS";
  register_names_[kNameConf] = prefix + "CONF";
  for (unsigned n = 0; n < kMaxChannels; ++n) {
    register_names_[kNameChannels + 2 * n] = prefix + "C" + std::to_string(n) + "SC";
    register_names_[kNameChannels + 2 * n + 1] = prefix + "C" + std::to_string(n) + "V";
  }
  reset();
}

void TpmModel::reset() {
  if (event_ != 0) {
    context_.scheduler().cancel(event_);
    event_ = 0;
  }
  sc_ = 0;
  tof_ = false;
  mod_ = 0xFFFF;
  pending_mod_.reset();
  conf_ = 0;
  for (Channel& channel : channel_) {
    Channel fresh;
    fresh.published_driven = channel.published_driven;
    fresh.published_level = channel.published_level;
    fresh.published_pwm = channel.published_pwm;
    channel = fresh;
  }
  count_ = 0;
  down_ = false;
  prescaler_ = 0;
  landed_by_wrap_ = false;
  running_ = false;
  anchor_tick_ = 0;
  clock_ = ClockRatio::between(context_.clocks().core_hz, context_.clocks().tpm_hz);
  after_change();
}

TpmChannelConfig TpmModel::config(unsigned channel) const {
  return TpmChannelConfig::decode(up_down(), channel_[channel].csc);
}

// --- The counter's cycle -------------------------------------------------
//
// The phase counts from 0 at the bottom of the cycle: up counting has the
// phases 0..MOD (the count itself); up-down counting 0..2 x MOD - 1, the
// count going up over 0..MOD and down over MOD + 1.. (count 2 x MOD - phase).

std::uint32_t TpmModel::cycle_length() const {
  return up_down() ? 2U * mod_ : mod_ + 1U;
}

std::uint32_t TpmModel::phase() const {
  return up_down() && down_ && count_ != 0 ? 2U * mod_ - count_ : count_;
}

void TpmModel::set_phase(std::uint32_t phase) {
  if (up_down() && phase > mod_) {
    count_ = 2U * mod_ - phase;
    down_ = true;
  } else {
    count_ = phase;
    down_ = false;
  }
}

void TpmModel::advance_counts(std::uint64_t counts) {
  if (counts == 0) {
    return;
  }
  landed_by_wrap_ = false;
  if (stuck()) {
    return;  // up-down counting with MOD = 0 is not supported
  }
  if (overrun()) {
    const std::uint64_t to_wrap = 0x10000U - count_;
    if (counts < to_wrap) {
      count_ += static_cast<std::uint32_t>(counts);
      return;
    }
    counts -= to_wrap;
    count_ = 0;
    down_ = false;
    landed_by_wrap_ = counts == 0;
    if (counts == 0) {
      return;
    }
  }
  set_phase(static_cast<std::uint32_t>((phase() + counts) % cycle_length()));
}

// --- Time ----------------------------------------------------------------

std::uint64_t TpmModel::ticks_now() const {
  return running_ ? clock_.ticks_in(context_.scheduler().now() - origin_) : anchor_tick_;
}

// Moves the counter to `tick` across counts where nothing happens.
void TpmModel::settle_to(std::uint64_t tick) {
  if (!running_ || tick <= anchor_tick_) {
    return;
  }
  const std::uint64_t total = prescaler_ + (tick - anchor_tick_);
  advance_counts(total / prescale());
  prescaler_ = static_cast<std::uint32_t>(total % prescale());
  anchor_tick_ = tick;
}

// Visits, in order, every count up to `tick` at which something happens.
void TpmModel::catch_up(std::uint64_t tick) {
  if (!running_) {
    return;
  }
  for (;;) {
    const std::optional<std::uint64_t> counts = counts_to_next_point();
    if (!counts) {
      break;
    }
    const std::uint64_t point = anchor_tick_ + *counts * prescale() - prescaler_;
    if (point > tick) {
      break;
    }
    settle_to(point);
    process_count();
  }
  settle_to(tick);
}

void TpmModel::start() {
  origin_ = context_.scheduler().now();
  anchor_tick_ = 0;
  running_ = true;
}

void TpmModel::stop() {
  sync();
  running_ = false;
}

void TpmModel::on_clocks_changed() {
  // Settle with the old clock, then carry on from the same count.
  if (running_) {
    stop();
  }
  clock_ = ClockRatio::between(context_.clocks().core_hz, context_.clocks().tpm_hz);
  if (should_run()) {
    start();
  }
  after_change();
}

std::uint64_t TpmModel::counts_to_phase(std::uint32_t target) const {
  const std::uint64_t length = cycle_length();
  return (target + length - phase() - 1) % length + 1;
}

std::optional<std::uint64_t> TpmModel::counts_to_match(const Channel& channel,
                                                       const TpmChannelConfig& config) const {
  const std::uint32_t v = channel.cnv;
  const std::uint32_t m = mod_;
  if (overrun()) {
    if (config.is_compare() && v > count_) {
      return v - count_;
    }
    return std::nullopt;
  }
  switch (config.mode) {
    case TpmChannelMode::kSoftwareCompare:
    case TpmChannelMode::kOutputCompare:
    case TpmChannelMode::kPulse: {
      if (v > m) {
        return std::nullopt;
      }
      std::uint64_t counts = counts_to_phase(v);
      if (up_down() && v > 0 && v < m) {
        counts = std::min(counts, counts_to_phase(2 * m - v));  // passing v going down
      }
      return counts;
    }
    case TpmChannelMode::kEdgePwm:
      if (v > m) {
        return std::nullopt;  // 100 %: never a match
      }
      return counts_to_phase(v);
    case TpmChannelMode::kCentrePwm:
      if (v == 0) {
        return counts_to_phase(0);
      }
      if (v >= m) {
        return counts_to_phase(m);
      }
      return std::min(counts_to_phase(v), counts_to_phase(2 * m - v));
    default:
      return std::nullopt;
  }
}

// The nearest count at which something would change; counts at which a flag
// that is already set would set again, and nothing else, are skipped.
std::optional<std::uint64_t> TpmModel::counts_to_next_point() const {
  if (stuck()) {
    return std::nullopt;
  }
  std::optional<std::uint64_t> best;
  const auto consider = [&best](std::uint64_t counts) {
    if (!best || counts < *best) {
      best = counts;
    }
  };
  bool update_needed = !tof_ || pending_mod_.has_value() || triggers_wanted_;
  for (unsigned n = 0; n < channels_; ++n) {
    const Channel& channel = channel_[n];
    const TpmChannelConfig mode = config(n);
    if (channel.pulse_active || (channel.pending_cnv && mode.is_compare())) {
      consider(1);
    }
    if ((channel.pending_cnv && !mode.is_compare()) ||
        (mode.mode == TpmChannelMode::kEdgePwm && mode.drives_pin())) {
      update_needed = true;
    }
    if (!channel.chf || mode.drives_pin() || triggers_wanted_) {
      if (const std::optional<std::uint64_t> counts = counts_to_match(channel, mode)) {
        consider(*counts);
      }
    }
  }
  if (overrun()) {
    consider(0x10000U - count_);
  } else if (update_needed) {
    consider(counts_to_phase(up_down() ? (mod_ + 1U) % cycle_length() : 0));
  }
  return best;
}

void TpmModel::reschedule() {
  if (event_ != 0) {
    context_.scheduler().cancel(event_);
    event_ = 0;
  }
  if (!running_) {
    return;
  }
  const std::optional<std::uint64_t> counts = counts_to_next_point();
  if (!counts) {
    return;
  }
  event_tick_ = anchor_tick_ + *counts * prescale() - prescaler_;
  const Cycles when = origin_ + clock_.core_cycles(event_tick_);
  event_ = context_.scheduler().schedule(when, [this, tick = event_tick_] {
    event_ = 0;
    on_event(tick);
  });
}

void TpmModel::on_event(std::uint64_t tick) {
  // Rounding to whole core cycles never lets an event see less than its tick.
  catch_up(std::max(tick, ticks_now()));
  after_change();
}

// --- What happens at a count -------------------------------------------------

bool TpmModel::at_update_point() const {
  if (landed_by_wrap_ || overrun()) {
    return false;
  }
  return up_down() ? phase() == (mod_ + 1U) % cycle_length() : count_ == 0;
}

// TOF's moment: MOD to 0 (up) or MOD to MOD - 1 (up-down).
void TpmModel::apply_update_point() {
  set_flag(tof_, kOverflow, (sc_ & kScDma) != 0);
  if (triggers_wanted_ && on_trigger) {
    on_trigger(kOverflow);
  }
  if (pending_mod_) {
    mod_ = *pending_mod_;
    pending_mod_.reset();
  }
  for (unsigned n = 0; n < channels_; ++n) {
    Channel& channel = channel_[n];
    const TpmChannelConfig mode = config(n);
    if (channel.pending_cnv && !mode.is_compare()) {
      channel.cnv = *channel.pending_cnv;
      channel.pending_cnv.reset();
    }
    // An edge-aligned period begins: the output goes to its pulse level.
    if (mode.mode == TpmChannelMode::kEdgePwm && !up_down()) {
      channel.output = mode.pwm_active_level();
    }
  }
}

void TpmModel::process_count() {
  for (unsigned n = 0; n < channels_; ++n) {
    Channel& channel = channel_[n];
    const TpmChannelConfig mode = config(n);
    if (channel.pending_cnv && mode.is_compare()) {
      channel.cnv = *channel.pending_cnv;  // output compare: at the next count
      channel.pending_cnv.reset();
    }
    if (channel.pulse_active) {
      channel.pulse_active = false;  // a pulse lasts one count
      channel.output = !mode.pulse_level();
    }
  }
  if (at_update_point()) {
    apply_update_point();
  }
  for (unsigned n = 0; n < channels_; ++n) {
    match(n, config(n));
  }
}

void TpmModel::match(unsigned n, const TpmChannelConfig& mode) {
  Channel& channel = channel_[n];
  const std::uint32_t v = channel.cnv;
  const std::uint32_t m = mod_;
  switch (mode.mode) {
    case TpmChannelMode::kSoftwareCompare:
    case TpmChannelMode::kOutputCompare:
    case TpmChannelMode::kPulse:
      if (count_ != v) {
        return;
      }
      matched(n);
      if (mode.mode == TpmChannelMode::kPulse) {
        channel.output = mode.pulse_level();
        channel.pulse_active = true;
      } else if (mode.mode == TpmChannelMode::kOutputCompare) {
        channel.output = mode.els == 1 ? !channel.output : mode.els == 3;
      }
      return;
    case TpmChannelMode::kEdgePwm:
      if (count_ != v || overrun()) {
        return;
      }
      matched(n);
      channel.output = !mode.pwm_active_level();  // the end of the pulse
      return;
    case TpmChannelMode::kCentrePwm: {
      if (overrun()) {
        return;
      }
      const std::uint32_t q = phase();
      const bool inside = v > 0 && v < m;
      // Counting up to CnV ends the pulse, counting down to CnV starts it;
      // CnV = 0 never starts one, CnV >= MOD starts it at the turn.
      const bool ends = (v == 0 && q == 0) || (inside && q == v);
      const bool starts = (v >= m && q == m) || (inside && q == 2 * m - v);
      if (!ends && !starts) {
        return;
      }
      matched(n);
      channel.output = starts == mode.pwm_active_level();
      return;
    }
    default:
      return;
  }
}

void TpmModel::matched(unsigned n) {
  Channel& channel = channel_[n];
  set_flag(channel.chf, n, (channel.csc & kCnscDma) != 0);
  if (triggers_wanted_ && on_trigger) {
    on_trigger(n);
  }
}

void TpmModel::set_flag(bool& flag, unsigned dma_source, bool dma_enabled) {
  if (flag) {
    return;
  }
  flag = true;
  if (dma_enabled && on_dma_request) {
    on_dma_request(dma_source);
  }
}

// --- Registers -------------------------------------------------------------

std::uint32_t TpmModel::status() const {
  std::uint32_t bits = tof_ ? kStatusTof : 0U;
  for (unsigned n = 0; n < channels_; ++n) {
    if (channel_[n].chf) {
      bits |= 1U << n;
    }
  }
  return bits;
}

std::uint32_t TpmModel::read(std::uint32_t offset, unsigned width) {
  const Lane lane = lane_of(offset, width);
  sync();
  return read_lane(read_register(lane.reg), lane);
}

std::uint32_t TpmModel::read_register(std::uint32_t reg) {
  switch (reg) {
    case kSc: return sc_ | (tof_ ? kScTof : 0U);
    case kCnt: return count_;
    case kMod: return mod_;
    case kStatus: return status();
    case kConf: return conf_;
    default: break;
  }
  if (reg >= kChannelBase && reg < kChannelBase + 8 * channels_) {
    const Channel& channel = channel_[(reg - kChannelBase) / 8];
    if ((reg - kChannelBase) % 8 == 0) {
      return channel.csc | (channel.chf ? kCnscChf : 0U);
    }
    return channel.cnv;
  }
  unmodelled_.report(context_, *this, reg, false);
  return 0;
}

void TpmModel::write(std::uint32_t offset, unsigned width, std::uint32_t value) {
  const Lane lane = lane_of(offset, width);
  sync();
  write_register(lane.reg, lane, value);
  after_change();
}

void TpmModel::write_register(std::uint32_t reg, const Lane& lane, std::uint32_t value) {
  const std::uint32_t bits = lane_bits(lane, value);
  switch (reg) {
    case kSc: write_sc(merge_lane(sc_, lane, value), bits & kScTof); return;
    case kCnt: write_cnt(); return;
    case kMod:
      write_mod(static_cast<std::uint16_t>(merge_lane(pending_mod_.value_or(mod_), lane, value)));
      return;
    case kStatus: clear_flags(bits); return;
    case kConf:
      conf_ = merge_lane(conf_, lane, value) & kConfWritable;
      if ((conf_ & kConfUnmodelled) != 0 && !warned_conf_) {
        warned_conf_ = true;
        context_.observer().on_warning(
            name_ + ": CONF's global time base and trigger options are not modelled");
      }
      return;
    default: break;
  }
  if (reg >= kChannelBase && reg < kChannelBase + 8 * channels_) {
    const unsigned n = (reg - kChannelBase) / 8;
    Channel& channel = channel_[n];
    if ((reg - kChannelBase) % 8 == 0) {
      write_cnsc(n, merge_lane(channel.csc, lane, value), bits & kCnscChf);
    } else {
      write_cnv(n, static_cast<std::uint16_t>(
                           merge_lane(channel.pending_cnv.value_or(channel.cnv), lane, value)));
    }
    return;
  }
  unmodelled_.report(context_, *this, reg, true);
}

void TpmModel::write_sc(std::uint32_t value, std::uint32_t clear) {
  if (clear != 0) {
    tof_ = false;
  }
  std::uint32_t next = value & kScWritable;
  if (cmod() != 0) {
    // PS and CPWMS are write-protected while the counter is enabled.
    next = (next & ~(kScPs | kScCpwms)) | (sc_ & (kScPs | kScCpwms));
  }
  if (((next ^ sc_) & kScCpwms) != 0) {
    down_ = false;
  }
  sc_ = next;
  if (cmod() == 2 && !warned_external_clock_) {
    warned_external_clock_ = true;
    context_.observer().on_warning(name_ +
                                   ": the external clock (CMOD = 10) is not modelled; the "
                                   "counter stands still");
  }
  const bool run = should_run();
  if (run && !running_) {
    start();
  } else if (!run && running_) {
    running_ = false;  // already settled by write()
  }
}

// Any write clears the counter and the prescaler, and sets the outputs of
// the channels not in output compare back to their initial (low) level.
void TpmModel::write_cnt() {
  count_ = 0;
  down_ = false;
  prescaler_ = 0;
  landed_by_wrap_ = false;
  if (running_) {
    start();
  }
  for (unsigned n = 0; n < channels_; ++n) {
    if (!config(n).is_compare()) {
      channel_[n].output = false;
      channel_[n].pulse_active = false;
    }
  }
}

void TpmModel::write_mod(std::uint16_t value) {
  if (cmod() == 0) {
    mod_ = value;
    pending_mod_.reset();
  } else {
    pending_mod_ = value;  // loads at TOF's moment
  }
}

void TpmModel::write_cnsc(unsigned n, std::uint32_t value, std::uint32_t clear) {
  Channel& channel = channel_[n];
  if (clear != 0) {
    channel.chf = false;
  }
  channel.csc = static_cast<std::uint8_t>(value & kCnscWritable);
  if (config(n).mode != TpmChannelMode::kPulse) {
    channel.pulse_active = false;
  }
  // A new mode holds the output's previous level until its first event.
}

void TpmModel::write_cnv(unsigned n, std::uint16_t value) {
  Channel& channel = channel_[n];
  const TpmChannelConfig mode = config(n);
  if (mode.mode == TpmChannelMode::kInputCapture) {
    return;  // CnV holds the captured count
  }
  if (cmod() == 0 || mode.mode == TpmChannelMode::kDisabled) {
    channel.cnv = value;
    channel.pending_cnv.reset();
  } else {
    channel.pending_cnv = value;
  }
}

void TpmModel::clear_flags(std::uint32_t status_bits) {
  if ((status_bits & kStatusTof) != 0) {
    tof_ = false;
  }
  for (unsigned n = 0; n < channels_; ++n) {
    if ((status_bits & (1U << n)) != 0) {
      channel_[n].chf = false;
    }
  }
}

// --- Outside world -----------------------------------------------------------

std::uint16_t TpmModel::count() {
  sync();
  return static_cast<std::uint16_t>(count_);
}

std::optional<PwmShape> TpmModel::pwm(unsigned channel) const {
  const double count_hz = cmod() == 1 ? context_.clocks().tpm_hz / prescale() : 0.0;
  return pwm_shape(config(channel), mod_, channel_[channel].cnv, count_hz);
}

void TpmModel::set_input(unsigned n, bool level) {
  if (n >= channels_ || channel_[n].input == level) {
    return;
  }
  Channel& channel = channel_[n];
  sync();
  channel.input = level;
  const TpmChannelConfig mode = config(n);
  if (mode.mode == TpmChannelMode::kInputCapture && mode.captures_edge(level)) {
    channel.cnv = static_cast<std::uint16_t>(count_);
    matched(n);
  }
  after_change();
}

bool TpmModel::dma_request(unsigned source) const {
  if (source == kOverflow) {
    return tof_ && (sc_ & kScDma) != 0;
  }
  return source < channels_ && channel_[source].chf && (channel_[source].csc & kCnscDma) != 0;
}

void TpmModel::acknowledge_dma(unsigned source) {
  sync();
  if (source == kOverflow) {
    tof_ = false;
  } else if (source < channels_) {
    channel_[source].chf = false;
  }
  after_change();
}

void TpmModel::set_triggers_wanted(bool wanted) {
  sync();
  triggers_wanted_ = wanted;
  after_change();
}

void TpmModel::after_change() {
  reschedule();
  update_irq();
  publish();
}

void TpmModel::update_irq() {
  bool level = tof_ && (sc_ & kScToie) != 0;
  for (unsigned n = 0; n < channels_; ++n) {
    level = level || (channel_[n].chf && (channel_[n].csc & kCnscChie) != 0);
  }
  context_.irqs().set_irq_level(irq(), level);
}

void TpmModel::publish() {
  for (unsigned n = 0; n < channels_; ++n) {
    Channel& channel = channel_[n];
    const bool driven = drives_pin(n);
    if (driven != channel.published_driven || channel.output != channel.published_level) {
      channel.published_driven = driven;
      channel.published_level = channel.output;
      if (on_output_changed) {
        on_output_changed(n, driven, channel.output);
      }
    }
    const std::optional<PwmShape> shape = pwm(n);
    if (shape != channel.published_pwm) {
      channel.published_pwm = shape;
      if (on_pwm_changed) {
        on_pwm_changed(n, shape);
      }
    }
  }
}

std::string_view TpmModel::register_name(std::uint32_t offset) const {
  const std::uint32_t reg = offset & ~3U;
  switch (reg) {
    case kSc: return register_names_[kNameSc];
    case kCnt: return register_names_[kNameCnt];
    case kMod: return register_names_[kNameMod];
    case kStatus: return register_names_[kNameStatus];
    case kConf: return register_names_[kNameConf];
    default: break;
  }
  if (reg >= kChannelBase && reg < kChannelBase + 8 * channels_) {
    return register_names_[kNameChannels + (reg - kChannelBase) / 4];
  }
  return {};
}

}  // namespace quillop::sim
