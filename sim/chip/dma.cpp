#include "sim/chip/dma.h"

#include <algorithm>
#include <utility>

namespace quillop::sim {
namespace {
constexpr std::uint32_t kFirstChannel = 0x100, kChannelStride = 0x10;
constexpr std::uint32_t kSar = 0x0, kDar = 0x4, kDsrBcr = 0x8;  // DCR at 0xC

// DCR
constexpr std::uint32_t kEint = 1U << 31, kErq = 1U << 30, kCs = 1U << 29, kSinc = 1U << 22,
                        kDinc = 1U << 19, kStart = 1U << 16, kDreq = 1U << 7;
constexpr std::uint32_t kDcrStored = 0xF0FEFFBF;  // START is write-only; reserved bits read 0
constexpr std::uint32_t kBcrMask = 0x00FFFFFF;
constexpr std::uint32_t kDoneBit = 1U << 24;  // DSR bit 0 in DSR_BCR

unsigned ssize(std::uint32_t dcr) { return (dcr >> 20) & 3U; }
unsigned dsize(std::uint32_t dcr) { return (dcr >> 17) & 3U; }
unsigned smod(std::uint32_t dcr) { return (dcr >> 12) & 0xFU; }
unsigned dmod(std::uint32_t dcr) { return (dcr >> 8) & 0xFU; }
unsigned linkcc(std::uint32_t dcr) { return (dcr >> 4) & 3U; }
unsigned lch1(std::uint32_t dcr) { return (dcr >> 2) & 3U; }
unsigned lch2(std::uint32_t dcr) { return dcr & 3U; }

// SSIZE/DSIZE: 0 is 32 bits, 1 is 8, 2 is 16; 3 is reserved (0 here).
unsigned bytes_of(unsigned size) {
  static constexpr unsigned kBytes[] = {4, 1, 2, 0};
  return kBytes[size];
}

// The next address: within a circular buffer of 16 × 2^(mod - 1) bytes
// where mod is set.
std::uint32_t advance(std::uint32_t address, unsigned step, unsigned mod) {
  if (mod == 0) {
    return address + step;
  }
  const std::uint32_t size = 16U << (mod - 1);
  return (address & ~(size - 1)) | ((address + step) & (size - 1));
}
}  // namespace

DmaModel::DmaModel(PeripheralContext& context, std::function<bool()> clock_on)
    : context_(context), clock_on_(std::move(clock_on)) {
  const char* names[] = {"SAR", "DAR", "DSR_BCR", "DCR"};
  for (std::size_t n = 0; n < register_names_.size(); ++n) {
    register_names_[n] = std::string("DMA_") + names[n % 4] + std::to_string(n / 4);
  }
  reset();
}

void DmaModel::reset() {
  channels_ = {};
  pending_ = {};
  update();
}

// ---- requests and transfers

bool DmaModel::peripheral_request(unsigned n) const {
  const Channel& c = channels_[n];
  return (c.dcr & kErq) != 0 && !c.done && source_request && source_request(n);
}

void DmaModel::request(unsigned n) {
  ++pending_[n];
  run_pending();
}

void DmaModel::on_source_changed(unsigned n) {
  if (peripheral_request(n)) {
    run_pending();
  }
}

// Serves every request until none is left; a transfer that makes a model
// raise another request (or links) adds to the work instead of recursing.
void DmaModel::run_pending() {
  if (running_) {
    return;
  }
  running_ = true;
  for (bool progress = true; progress;) {
    progress = false;
    for (unsigned n = 0; n < kChannels; ++n) {
      if (pending_[n] > 0) {
        --pending_[n];
        serve(n, false);
        progress = true;
      } else if (peripheral_request(n)) {
        serve(n, true);
        progress = true;
      }
    }
  }
  running_ = false;
  update();
}

bool DmaModel::config_error(const Channel& channel) const {
  const unsigned source = bytes_of(ssize(channel.dcr));
  const unsigned destination = bytes_of(dsize(channel.dcr));
  if (source == 0 || destination == 0) {
    return true;
  }
  const unsigned unit = std::max(source, destination);
  return channel.bcr == 0 || channel.sar % source != 0 || channel.dar % destination != 0 ||
         channel.bcr % unit != 0;
}

// for_source: the request is the DMAMUX source's, acknowledged once served.
void DmaModel::serve(unsigned n, bool for_source) {
  Channel& c = channels_[n];
  if (config_error(c)) {
    c.ce = true;
    finish(n);
    return;
  }
  c.busy = true;
  const bool cycle_steal = (c.dcr & kCs) != 0;
  do {
    if (!transfer(n)) {
      finish(n);
      return;
    }
    if (cycle_steal && (linkcc(c.dcr) == 1 || linkcc(c.dcr) == 2)) {
      link(n, lch1(c.dcr));
    }
  } while (!cycle_steal && c.bcr > 0);
  if (for_source && source_served) {
    source_served(n);
  }
  if (c.bcr > 0) {
    return;  // cycle steal: the next request moves the next unit
  }
  if ((c.dcr & kDreq) != 0) {
    c.dcr &= ~kErq;
  }
  finish(n);
  if (linkcc(c.dcr) == 1) {
    link(n, lch2(c.dcr));
  } else if (linkcc(c.dcr) == 3) {
    link(n, lch1(c.dcr));
  }
}

// One unit: reads of SSIZE, then writes of DSIZE, of the larger size.
bool DmaModel::transfer(unsigned n) {
  Channel& c = channels_[n];
  const unsigned source = bytes_of(ssize(c.dcr));
  const unsigned destination = bytes_of(dsize(c.dcr));
  const unsigned unit = std::max(source, destination);
  std::uint32_t data = 0;
  for (unsigned at = 0; at < unit; at += source) {
    std::uint32_t value = 0;
    if (bus_ == nullptr || !bus_->read(c.sar, source, value)) {
      c.bes = true;
      return false;
    }
    data |= (source == 4 ? value : value & ((1U << (8 * source)) - 1U)) << (8 * at);
    if ((c.dcr & kSinc) != 0) {
      c.sar = advance(c.sar, source, smod(c.dcr));
    }
  }
  for (unsigned at = 0; at < unit; at += destination) {
    const std::uint32_t value = data >> (8 * at);
    const std::uint32_t mask = destination == 4 ? 0xFFFFFFFFU : (1U << (8 * destination)) - 1U;
    if (bus_ == nullptr || !bus_->write(c.dar, destination, value & mask)) {
      c.bed = true;
      return false;
    }
    if ((c.dcr & kDinc) != 0) {
      c.dar = advance(c.dar, destination, dmod(c.dcr));
    }
    c.bcr -= destination;
  }
  return true;
}

void DmaModel::finish(unsigned n) {
  channels_[n].done = true;
  channels_[n].busy = false;
}

void DmaModel::link(unsigned /*n*/, unsigned lch) { ++pending_[lch]; }

// ---- registers

std::uint32_t DmaModel::dsr_bcr(unsigned n) const {
  const Channel& c = channels_[n];
  const std::uint32_t dsr = (c.ce ? 0x40U : 0) | (c.bes ? 0x20U : 0) | (c.bed ? 0x10U : 0) |
                            (peripheral_request(n) ? 0x04U : 0) | (c.busy ? 0x02U : 0) |
                            (c.done ? 0x01U : 0);
  return (dsr << 24) | c.bcr;
}

std::uint32_t DmaModel::read(std::uint32_t offset, unsigned width) {
  const Lane lane = lane_of(offset, width);
  if (lane.reg < kFirstChannel || lane.reg >= kFirstChannel + kChannels * kChannelStride) {
    unmodelled_.report(context_, *this, lane.reg, false);
    return 0;
  }
  const unsigned n = (lane.reg - kFirstChannel) / kChannelStride;
  const Channel& c = channels_[n];
  switch ((lane.reg - kFirstChannel) % kChannelStride) {
    case kSar: return read_lane(c.sar, lane);
    case kDar: return read_lane(c.dar, lane);
    case kDsrBcr: return read_lane(dsr_bcr(n), lane);
    default: return read_lane(c.dcr, lane);
  }
}

void DmaModel::write(std::uint32_t offset, unsigned width, std::uint32_t value) {
  const Lane lane = lane_of(offset, width);
  if (lane.reg < kFirstChannel || lane.reg >= kFirstChannel + kChannels * kChannelStride) {
    unmodelled_.report(context_, *this, lane.reg, true);
    return;
  }
  const unsigned n = (lane.reg - kFirstChannel) / kChannelStride;
  write_register(n, (lane.reg - kFirstChannel) % kChannelStride, lane, value);
  run_pending();
}

void DmaModel::write_register(unsigned n, std::uint32_t reg, const Lane& lane,
                              std::uint32_t value) {
  Channel& c = channels_[n];
  switch (reg) {
    case kSar: c.sar = merge_lane(c.sar, lane, value); break;
    case kDar: c.dar = merge_lane(c.dar, lane, value); break;
    case kDsrBcr: {
      const std::uint32_t bits = lane_bits(lane, value);
      c.bcr = merge_lane(c.bcr, Lane{lane.reg, lane.shift, lane.mask & kBcrMask}, value);
      if ((bits & kDoneBit) != 0) {
        c.done = c.ce = c.bes = c.bed = false;  // writing DONE clears the status
      }
      break;
    }
    default: {
      const std::uint32_t bits = lane_bits(lane, value);
      c.dcr = (c.dcr & ~(lane.mask & kDcrStored)) | (bits & kDcrStored);
      if ((bits & kStart) != 0) {
        ++pending_[n];
      }
      break;
    }
  }
}

void DmaModel::update() {
  for (unsigned n = 0; n < kChannels; ++n) {
    const Channel& c = channels_[n];
    context_.irqs().set_irq_level(n, (c.dcr & kEint) != 0 && c.done);
  }
}

std::string_view DmaModel::register_name(std::uint32_t offset) const {
  if (offset < kFirstChannel || offset >= kFirstChannel + kChannels * kChannelStride) {
    return {};
  }
  return register_names_[(offset - kFirstChannel) / 4];
}

// ---- DMAMUX

DmamuxModel::DmamuxModel(PeripheralContext& context, DmaModel& dma,
                         std::function<bool()> clock_on)
    : context_(context), dma_(dma), clock_on_(std::move(clock_on)) {
  dma_.source_request = [this](unsigned channel) { return request(channel); };
  dma_.source_served = [this](unsigned channel) {
    const unsigned source = chcfg_[channel] & 0x3FU;
    if (source < 60 && served_[source]) {
      served_[source]();
    }
  };
  reset();
}

void DmamuxModel::reset() { chcfg_ = {}; }

void DmamuxModel::add_source(unsigned source, std::function<bool()> level,
                             std::function<void()> served) {
  sources_[source % kSources] = std::move(level);
  served_[source % kSources] = std::move(served);
}

bool DmamuxModel::request(unsigned channel) const {
  const std::uint8_t chcfg = chcfg_[channel];
  const unsigned source = chcfg & 0x3FU;
  if ((chcfg & 0x80U) == 0 || source == 0) {
    return false;
  }
  if (source >= 60) {
    return true;  // always enabled
  }
  return sources_[source] && sources_[source]();
}

void DmamuxModel::on_source_changed(unsigned source) {
  for (unsigned channel = 0; channel < DmaModel::kChannels; ++channel) {
    if ((chcfg_[channel] & 0x80U) != 0 && (chcfg_[channel] & 0x3FU) == source) {
      dma_.on_source_changed(channel);
    }
  }
}

std::uint32_t DmamuxModel::read(std::uint32_t offset, unsigned width) {
  return read_bytes(offset, width, [this](std::uint32_t at) -> std::uint8_t {
    if (at < chcfg_.size()) {
      return chcfg_[at];
    }
    unmodelled_.report(context_, *this, at, false);
    return 0;
  });
}

void DmamuxModel::write(std::uint32_t offset, unsigned width, std::uint32_t value) {
  write_bytes(offset, width, value, [this](std::uint32_t at, std::uint8_t byte) {
    if (at >= chcfg_.size()) {
      unmodelled_.report(context_, *this, at, true);
      return;
    }
    chcfg_[at] = byte;
    dma_.on_source_changed(at);
  });
}

std::string_view DmamuxModel::register_name(std::uint32_t offset) const {
  static constexpr const char* kNames[] = {"DMAMUX0_CHCFG0", "DMAMUX0_CHCFG1", "DMAMUX0_CHCFG2",
                                           "DMAMUX0_CHCFG3"};
  return offset < 4 ? std::string_view(kNames[offset]) : std::string_view{};
}

}  // namespace quillop::sim
