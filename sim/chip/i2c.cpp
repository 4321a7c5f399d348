#include "sim/chip/i2c.h"

#include <utility>

namespace quillop::sim {
namespace {
constexpr std::uint32_t kA1 = 0x0, kF = 0x1, kC1 = 0x2, kS = 0x3, kD = 0x4, kC2 = 0x5;
constexpr std::uint32_t kFlt = 0x6, kRa = 0x7, kSmb = 0x8, kA2 = 0x9, kSlth = 0xA, kSltl = 0xB;

// C1
constexpr std::uint8_t kIicen = 0x80, kIicie = 0x40, kMst = 0x20, kTx = 0x10, kTxak = 0x08,
                       kRsta = 0x04, kDmaen = 0x01;
// S
constexpr std::uint8_t kTcf = 0x80, kBusy = 0x20, kArbl = 0x10, kIicif = 0x02, kRxak = 0x01;
// FLT
constexpr std::uint8_t kStopf = 0x40, kStopie = 0x20;

// The SCL divider for each ICR value (F bits 5:0).
constexpr std::array<std::uint16_t, 64> kSclDivider = {
    20,   22,   24,   26,   28,   30,   34,   40,   28,   32,   36,   40,   44,
    48,   56,   68,   48,   56,   64,   72,   80,   88,   104,  128,  80,   96,
    112,  128,  144,  160,  192,  240,  160,  192,  224,  256,  288,  320,  384,
    480,  320,  384,  448,  512,  576,  640,  768,  960,  640,  768,  896,  1024,
    1152, 1280, 1536, 1920, 1280, 1536, 1792, 2048, 2304, 2560, 3072, 3840};

constexpr unsigned kBitsPerByte = 9;  // eight data bits and the acknowledge
}  // namespace

const I2cInstance kI2c0{"I2C0", 0x40066000, 8, 0};
const I2cInstance kI2c1{"I2C1", 0x40067000, 9, 1};

I2cModel::I2cModel(PeripheralContext& context, const I2cInstance& instance, I2cBus& bus,
                   std::function<bool()> clock_on)
    : context_(context), instance_(instance), bus_(bus), clock_on_(std::move(clock_on)) {
  const char* names[] = {"A1", "F", "C1", "S", "D", "C2", "FLT", "RA", "SMB", "A2", "SLTH", "SLTL"};
  for (std::size_t n = 0; n < register_names_.size(); ++n) {
    register_names_[n] = std::string(instance_.name) + "_" + names[n];
  }
  reset();
}

void I2cModel::reset() {
  if (transfer_end_ != 0) {
    context_.scheduler().cancel(transfer_end_);
    transfer_end_ = 0;
  }
  a1_ = f_ = c1_ = d_ = c2_ = flt_ = ra_ = smb_ = slth_ = sltl_ = 0;
  a2_ = 0xC2;
  tcf_ = true;
  busy_ = arbl_ = iicif_ = rxak_ = false;
  expect_address_ = false;
  addressed_ = nullptr;
  master_reads_ = transmitting_ = pending_ack_ = false;
  pending_byte_ = 0;
  dma_pending_ = false;
  update();
}

unsigned I2cModel::scl_divider() const {
  static constexpr unsigned kMult[] = {1, 2, 4, 4};  // MULT 3 is reserved
  return kMult[f_ >> 6] * kSclDivider[f_ & 0x3FU];
}

// ---- bus conditions

void I2cModel::report(I2cBusEvent::Kind kind, std::uint8_t byte, bool from_master, bool ack) {
  const double bus_hz = context_.clocks().bus_hz;
  I2cBusEvent event;
  event.kind = kind;
  event.module = instance_.index;
  event.when = context_.scheduler().now();
  event.scl_seconds = bus_hz > 0 ? scl_divider() / bus_hz : 0.0;
  event.byte = byte;
  event.from_master = from_master;
  event.ack = ack;
  context_.observer().on_i2c(event);
}

void I2cModel::start_condition() {
  report(busy_ ? I2cBusEvent::Kind::kRepeatedStart : I2cBusEvent::Kind::kStart);
  busy_ = true;
  expect_address_ = true;
}

void I2cModel::stop_condition() {
  if (addressed_ != nullptr) {
    addressed_->stop();
  }
  idle_bus();
  flt_ |= kStopf;
  report(I2cBusEvent::Kind::kStop);
}

void I2cModel::idle_bus() {
  if (transfer_end_ != 0) {
    context_.scheduler().cancel(transfer_end_);
    transfer_end_ = 0;
    tcf_ = true;
  }
  busy_ = false;
  expect_address_ = false;
  addressed_ = nullptr;
}

// The module drops to slave mode and lets go of the bus.
void I2cModel::lose_arbitration() {
  if (addressed_ != nullptr) {
    addressed_->stop();
  }
  idle_bus();
  arbl_ = true;
  iicif_ = true;
  c1_ = static_cast<std::uint8_t>(c1_ & ~kMst);
}

// ---- byte transfers

bool I2cModel::start_transfer() {
  const double bus_hz = context_.clocks().bus_hz;
  tcf_ = false;
  dma_pending_ = false;
  if (bus_hz <= 0) {
    return false;  // no clock: the byte never completes
  }
  const double core_per_bus = context_.clocks().core_hz / bus_hz;
  const double cycles = kBitsPerByte * scl_divider() * core_per_bus;
  const Cycles when = context_.scheduler().now() + static_cast<Cycles>(cycles + 0.999999);
  transfer_end_ = context_.scheduler().schedule(when, [this] { transfer_done(); });
  return true;
}

void I2cModel::transfer_done() {
  transfer_end_ = 0;
  tcf_ = true;
  iicif_ = true;
  dma_pending_ = true;
  if (transmitting_) {
    rxak_ = !pending_ack_;
  } else {
    d_ = pending_byte_;
  }
  update();
}

void I2cModel::write_data(std::uint8_t value) {
  d_ = value;
  dma_pending_ = false;
  const bool master_transmit = (c1_ & (kIicen | kMst | kTx)) == (kIicen | kMst | kTx);
  if (!master_transmit || transfer_end_ != 0) {
    return;
  }
  transmitting_ = true;
  if (expect_address_) {
    expect_address_ = false;
    master_reads_ = (value & 1U) != 0;
    I2cDevice* device = bus_.at(static_cast<std::uint8_t>(value >> 1));
    pending_ack_ = device != nullptr && device->start(master_reads_);
    addressed_ = pending_ack_ ? device : nullptr;
  } else {
    pending_ack_ = addressed_ != nullptr && !master_reads_ && addressed_->write(value);
  }
  if (start_transfer()) {
    report(I2cBusEvent::Kind::kByte, value, true, pending_ack_);
  }
}

// Reading D in master receive mode starts the next byte; the value read is
// the one received before.
std::uint8_t I2cModel::read_data() {
  const std::uint8_t value = d_;
  dma_pending_ = false;
  const bool master_receive = (c1_ & (kIicen | kMst | kTx)) == (kIicen | kMst);
  if (master_receive && transfer_end_ == 0) {
    transmitting_ = false;
    pending_byte_ = addressed_ != nullptr && master_reads_ ? addressed_->read() : 0xFF;
    if (start_transfer()) {
      report(I2cBusEvent::Kind::kByte, pending_byte_, false, (c1_ & kTxak) == 0);
    }
  }
  update();
  return value;
}

// ---- registers

std::uint8_t I2cModel::status() const {
  return static_cast<std::uint8_t>((tcf_ ? kTcf : 0) | (busy_ ? kBusy : 0) | (arbl_ ? kArbl : 0) |
                                   (iicif_ ? kIicif : 0) | (rxak_ ? kRxak : 0));
}

bool I2cModel::dma_request() const { return (c1_ & kDmaen) != 0 && dma_pending_; }

std::uint32_t I2cModel::read(std::uint32_t offset, unsigned width) {
  return read_bytes(offset, width, [this](std::uint32_t at) { return read_byte(at); });
}

void I2cModel::write(std::uint32_t offset, unsigned width, std::uint32_t value) {
  write_bytes(offset, width, value,
              [this](std::uint32_t at, std::uint8_t byte) { write_byte(at, byte); });
  update();
}

std::uint8_t I2cModel::read_byte(std::uint32_t offset) {
  switch (offset) {
    case kA1: return a1_;
    case kF: return f_;
    case kC1: return c1_;
    case kS: return status();
    case kD: return read_data();
    case kC2: return c2_;
    case kFlt: return flt_;
    case kRa: return ra_;
    case kSmb: return smb_;
    case kA2: return a2_;
    case kSlth: return slth_;
    case kSltl: return sltl_;
    default:
      unmodelled_.report(context_, *this, offset, false);
      return 0;
  }
}

void I2cModel::write_c1(std::uint8_t value) {
  const std::uint8_t was = c1_;
  c1_ = static_cast<std::uint8_t>(value & ~kRsta);
  if ((c1_ & kIicen) == 0) {
    idle_bus();  // a disabled module lets go of the bus
    return;
  }
  const bool was_master = (was & (kIicen | kMst)) == (kIicen | kMst);
  if (!was_master && (c1_ & kMst) != 0) {
    if (busy_) {
      lose_arbitration();
      return;
    }
    start_condition();
  } else if (was_master && (c1_ & kMst) == 0) {
    stop_condition();
  }
  if ((value & kRsta) != 0) {
    if (was_master && (c1_ & kMst) != 0 && transfer_end_ == 0) {
      start_condition();  // the device keeps its state for the next address
    } else {
      lose_arbitration();
    }
  }
}

void I2cModel::write_byte(std::uint32_t offset, std::uint8_t value) {
  switch (offset) {
    case kA1: a1_ = value & 0xFEU; break;
    case kF: f_ = value; break;
    case kC1: write_c1(value); break;
    case kS:
      if ((value & kArbl) != 0) {
        arbl_ = false;
      }
      if ((value & kIicif) != 0) {
        iicif_ = false;
      }
      break;
    case kD: write_data(value); break;
    case kC2: c2_ = value; break;
    case kFlt:
      flt_ = static_cast<std::uint8_t>((flt_ & kStopf & ~(value & kStopf)) | (value & ~kStopf));
      break;
    case kRa: ra_ = value & 0xFEU; break;
    case kSmb: smb_ = value; break;
    case kA2: a2_ = value & 0xFEU; break;
    case kSlth: slth_ = value; break;
    case kSltl: sltl_ = value; break;
    default: unmodelled_.report(context_, *this, offset, true); break;
  }
}

void I2cModel::update() {
  const bool enabled = (c1_ & kIicie) != 0;
  const bool stop = (flt_ & kStopie) != 0 && (flt_ & kStopf) != 0;
  context_.irqs().set_irq_level(instance_.irq, enabled && (iicif_ || stop));
  const bool dma = dma_request();
  if (dma != dma_level_) {
    dma_level_ = dma;
    if (on_dma_request_changed) {
      on_dma_request_changed();
    }
  }
}

std::string_view I2cModel::register_name(std::uint32_t offset) const {
  return offset < register_names_.size() ? std::string_view(register_names_[offset])
                                         : std::string_view{};
}

}  // namespace quillop::sim
