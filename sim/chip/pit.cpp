#include "sim/chip/pit.h"

#include <utility>

namespace quillop::sim {
namespace {
constexpr std::uint32_t kMcr = 0x000;
constexpr std::uint32_t kLtmr64h = 0x0E0;
constexpr std::uint32_t kLtmr64l = 0x0E4;
constexpr std::uint32_t kChannels = 0x100;
constexpr std::uint32_t kLdval = 0x0, kCval = 0x4, kTctrl = 0x8, kTflg = 0xC;
constexpr std::uint32_t kMcrReset = 0x02;
constexpr std::uint32_t kMdis = 0x02;
constexpr std::uint32_t kTen = 0x1, kTie = 0x2, kChn = 0x4;

constexpr const char* kChannelNames[2][4] = {
    {"PIT_LDVAL0", "PIT_CVAL0", "PIT_TCTRL0", "PIT_TFLG0"},
    {"PIT_LDVAL1", "PIT_CVAL1", "PIT_TCTRL1", "PIT_TFLG1"}};
}  // namespace

PitModel::PitModel(PeripheralContext& context, std::function<bool()> clock_on)
    : context_(context), clock_on_(std::move(clock_on)) {
  reset();
}

void PitModel::reset() {
  for (Channel& channel : channels_) {
    if (channel.event != 0) {
      context_.scheduler().cancel(channel.event);
    }
    channel = Channel{};
  }
  mcr_ = kMcrReset;
  ltmr64l_ = 0;
  bus_ = ClockRatio::between(context_.clocks().core_hz, context_.clocks().bus_hz);
  update();
}

bool PitModel::should_run(const Channel& channel) const {
  return (channel.tctrl & kTen) != 0 && (mcr_ & kMdis) == 0 && bus_.running();
}

bool PitModel::chained(const Channel& channel) const {
  return &channel == &channels_[1] && (channel.tctrl & kChn) != 0;
}

std::uint64_t PitModel::elapsed_now(const Channel& channel) const {
  if (!channel.running || chained(channel)) {
    return channel.elapsed;
  }
  return channel.elapsed + bus_.ticks_in(context_.scheduler().now() - channel.anchor);
}

std::uint32_t PitModel::cval(unsigned index) {
  const Channel& channel = channels_[index];
  const std::uint64_t elapsed = elapsed_now(channel);
  // At the reload instant itself the event may not have fired yet.
  return elapsed > channel.period_load ? channel.ldval
                                       : channel.period_load - static_cast<std::uint32_t>(elapsed);
}

void PitModel::start(Channel& channel) {
  if (channel.load_pending) {
    channel.load_pending = false;
    channel.period_load = channel.ldval;
    channel.elapsed = 0;
  }
  channel.anchor = context_.scheduler().now();
  channel.running = true;
  if (!chained(channel)) {
    schedule_reload(static_cast<unsigned>(&channel - channels_.data()));
  }
}

void PitModel::stop(Channel& channel) {
  channel.elapsed = elapsed_now(channel);
  channel.running = false;
  if (channel.event != 0) {
    context_.scheduler().cancel(channel.event);
    channel.event = 0;
  }
}

void PitModel::schedule_reload(unsigned index) {
  Channel& channel = channels_[index];
  if (channel.event != 0) {
    context_.scheduler().cancel(channel.event);
  }
  const std::uint64_t period = std::uint64_t{channel.period_load} + 1;
  const std::uint64_t left = period > channel.elapsed ? period - channel.elapsed : 0;
  const Cycles when = channel.anchor + bus_.core_cycles(left);
  channel.expiry = when;
  channel.event = context_.scheduler().schedule(when, [this, index] { reload(index); });
}

// The counter passed 0: TIF sets and the next period starts from LDVAL.
void PitModel::reload(unsigned index) {
  Channel& channel = channels_[index];
  channel.event = 0;
  channel.tif = true;
  channel.period_load = channel.ldval;
  channel.elapsed = 0;
  // The next period starts at the expiry itself, not when the event got to
  // run (a few cycles later, at the core's next block boundary): otherwise
  // every period would be that much too long.
  channel.anchor = channel.expiry;
  schedule_reload(index);
  const bool chain_expired = index == 0 && channels_[1].running && chained(channels_[1]) &&
                             channels_[1].elapsed >= channels_[1].period_load;
  if (index == 0) {
    count_chained_expiry();
  }
  update();
  if (on_trigger) {
    on_trigger(index);
    if (chain_expired) {
      on_trigger(1);
    }
  }
}

// Channel 0 expired: a running chained channel 1 counts one down, or, at 0,
// reloads with its TIF set.
void PitModel::count_chained_expiry() {
  Channel& channel = channels_[1];
  if (!channel.running || !chained(channel)) {
    return;
  }
  if (channel.elapsed >= channel.period_load) {
    channel.tif = true;
    channel.period_load = channel.ldval;
    channel.elapsed = 0;
  } else {
    ++channel.elapsed;
  }
}

void PitModel::expire_now(unsigned index) {
  Channel& channel = channels_[index];
  if (!channel.running) {
    return;
  }
  if (channel.event != 0) {
    context_.scheduler().cancel(channel.event);
  }
  channel.expiry = context_.scheduler().now();
  reload(index);
}

void PitModel::refresh_running() {
  for (Channel& channel : channels_) {
    const bool run = should_run(channel);
    if (run && !channel.running) {
      start(channel);
    } else if (!run && channel.running) {
      stop(channel);
    }
  }
}

void PitModel::on_clocks_changed() {
  // Settle the counts with the old ratio, then carry on with the new one.
  for (Channel& channel : channels_) {
    if (channel.running) {
      stop(channel);
    }
  }
  bus_ = ClockRatio::between(context_.clocks().core_hz, context_.clocks().bus_hz);
  refresh_running();
}

std::uint32_t PitModel::read(std::uint32_t offset, unsigned width) {
  const Lane lane = lane_of(offset, width);
  return read_lane(read_register(lane.reg), lane);
}

std::uint32_t PitModel::read_register(std::uint32_t reg) {
  if (reg == kMcr) {
    return mcr_;
  }
  if (reg == kLtmr64h) {
    ltmr64l_ = cval(0);
    return cval(1);
  }
  if (reg == kLtmr64l) {
    return ltmr64l_;
  }
  if (reg >= kChannels && reg < kChannels + 0x20) {
    const unsigned index = (reg - kChannels) / 0x10;
    const Channel& channel = channels_[index];
    switch (reg & 0xF) {
      case kLdval: return channel.ldval;
      case kCval: return cval(index);
      case kTctrl: return channel.tctrl;
      default: return channel.tif ? 1U : 0U;
    }
  }
  unmodelled_.report(context_, *this, reg, false);
  return 0;
}

void PitModel::write(std::uint32_t offset, unsigned width, std::uint32_t value) {
  const Lane lane = lane_of(offset, width);
  if (lane.reg == kLtmr64h || lane.reg == kLtmr64l) {
    return;  // read only (and a write latches nothing)
  }
  // TFLG is write-one-to-clear: the other lanes must not clear anything.
  const std::uint32_t current = (lane.reg & 0xF) == kTflg && lane.reg >= kChannels
                                    ? 0
                                    : read_register(lane.reg);
  write_register(lane.reg, merge_lane(current, lane, value));
}

void PitModel::write_register(std::uint32_t reg, std::uint32_t value) {
  if (reg == kMcr) {
    mcr_ = value & 0x3;
    refresh_running();
    return;
  }
  if (reg < kChannels || reg >= kChannels + 0x20) {
    unmodelled_.report(context_, *this, reg, true);
    return;
  }
  Channel& channel = channels_[(reg - kChannels) / 0x10];
  switch (reg & 0xF) {
    case kLdval:
      channel.ldval = value;  // used from the next reload on
      return;
    case kCval:
      return;  // read-only
    case kTctrl: {
      const bool was_enabled = (channel.tctrl & kTen) != 0;
      if (channel.running && ((channel.tctrl ^ value) & kChn) != 0) {
        stop(channel);  // settled in the old mode; refresh_running starts it in the new
      }
      channel.tctrl = value & 0x7;
      if (!was_enabled && (channel.tctrl & kTen) != 0) {
        channel.load_pending = true;  // enabling loads LDVAL
      }
      refresh_running();
      update();
      return;
    }
    default:
      if ((value & 1U) != 0) {
        channel.tif = false;
      }
      update();
      return;
  }
}

void PitModel::update() {
  bool level = false;
  for (const Channel& channel : channels_) {
    level = level || (channel.tif && (channel.tctrl & kTie) != 0);
  }
  context_.irqs().set_irq_level(kIrq, level);
}

std::string_view PitModel::register_name(std::uint32_t offset) const {
  const std::uint32_t reg = offset & ~3U;
  if (reg == kMcr) return "PIT_MCR";
  if (reg == kLtmr64h) return "PIT_LTMR64H";
  if (reg == kLtmr64l) return "PIT_LTMR64L";
  if (reg >= kChannels && reg < kChannels + 0x20) {
    return kChannelNames[(reg - kChannels) / 0x10][(reg & 0xF) / 4];
  }
  return {};
}

}  // namespace quillop::sim
