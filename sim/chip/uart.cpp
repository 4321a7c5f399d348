#include "sim/chip/uart.h"

#include <utility>

namespace quillop::sim {
namespace {
constexpr std::uint32_t kBdh = 0x0, kBdl = 0x1, kC1 = 0x2, kC2 = 0x3, kS1 = 0x4, kS2 = 0x5;
constexpr std::uint32_t kC3 = 0x6, kD = 0x7, kC4 = 0x8;

// S1
constexpr std::uint8_t kTdre = 0x80, kTc = 0x40, kRdrf = 0x20, kIdle = 0x10, kOr = 0x08;
constexpr std::uint8_t kFe = 0x02, kPf = 0x01;
constexpr std::uint8_t kReceiveFlags = 0x1F;  // IDLE, OR, NF, FE, PF
// S2
constexpr std::uint8_t kLbkdif = 0x80, kRxedgif = 0x40, kRaf = 0x01;
constexpr std::uint8_t kS2Stored = 0x1E;  // RXINV, RWUID, BRK13, LBKDE
// BDH
constexpr std::uint8_t kLbkdie = 0x80, kRxedgie = 0x40, kBdhStored = 0xDF;
// C1
constexpr std::uint8_t kLoops = 0x80, kRsrc = 0x20, kM = 0x10, kIlt = 0x04, kPe = 0x02,
                       kPt = 0x01;
// C2
constexpr std::uint8_t kTie = 0x80, kTcie = 0x40, kRie = 0x20, kIlie = 0x10, kTe = 0x08,
                       kRe = 0x04;
// C3: ORIE, NEIE, FEIE, PEIE line up with OR, NF, FE, PF in S1; R8 is read-only.
constexpr std::uint8_t kErrorEnables = 0x0F, kR8 = 0x80, kT8 = 0x40;
// C4
constexpr std::uint8_t kTdmas = 0x80, kRdmas = 0x20, kC4Stored = 0xA0;

bool odd_ones(unsigned value) {
  bool odd = false;
  for (; value != 0; value &= value - 1) {
    odd = !odd;
  }
  return odd;
}
}  // namespace

const UartInstance kUart1{"UART1",
                          1,
                          0x4006B000,
                          13,
                          {{{'A', 19, 3}, {'C', 4, 3}, {'E', 0, 3}, {0, 0, 0}}},
                          {{{'A', 18, 3}, {'C', 3, 3}, {'E', 1, 3}, {0, 0, 0}}}};
const UartInstance kUart2{"UART2",
                          2,
                          0x4006C000,
                          14,
                          {{{'D', 3, 3}, {'D', 5, 3}, {'E', 16, 3}, {'E', 22, 4}}},
                          {{{'D', 2, 3}, {'D', 4, 3}, {'E', 17, 3}, {'E', 23, 4}}}};

UartModel::UartModel(PeripheralContext& context, const UartInstance& instance, PinMux pin_mux,
                     SerialLine& tx_line, SerialLine& rx_line, std::function<bool()> clock_on)
    : context_(context), instance_(instance), pin_mux_(std::move(pin_mux)), tx_line_(tx_line),
      clock_on_(std::move(clock_on)), loop_line_(quiet_, true),
      receiver_(
          context.scheduler(), rx_line,
          [this] {
            const bool listening = (c2_ & kRe) != 0 && !loop_mode() && routed(instance_.rx_pins);
            return FrameReceiver::Format{listening ? bit_period() : 0.0, data_bits()};
          },
          [this](std::uint16_t data, bool framing_error, double stop_sample) {
            frame_received(data, framing_error, stop_sample);
          }),
      loop_receiver_(
          context.scheduler(), loop_line_,
          [this] {
            const bool listening = (c2_ & kRe) != 0 && loop_mode();
            return FrameReceiver::Format{listening ? bit_period() : 0.0, data_bits()};
          },
          [this](std::uint16_t data, bool framing_error, double stop_sample) {
            frame_received(data, framing_error, stop_sample);
          }) {
  const auto start_edge = [this](double /*edge*/) {
    cancel(idle_event_);
    s2_ |= kRxedgif;
    update();
  };
  rx_line.on_frame_added = [this] { receiver_.on_frame_added(); };
  loop_line_.on_frame_added = [this] { loop_receiver_.on_frame_added(); };
  receiver_.on_start_edge = start_edge;
  loop_receiver_.on_start_edge = start_edge;
  const char* names[] = {"BDH", "BDL", "C1", "C2", "S1", "S2", "C3", "D", "C4"};
  for (std::size_t n = 0; n < register_names_.size(); ++n) {
    register_names_[n] = std::string(instance_.name) + "_" + names[n];
  }
  reset();
}

void UartModel::cancel(Scheduler::EventId& event) {
  if (event != 0) {
    context_.scheduler().cancel(event);
    event = 0;
  }
}

void UartModel::reset() {
  if (shifter_busy_) {
    // The transmitter stops where it is: the rest of its frame never
    // reaches the line, which goes idle.
    tx_line_.cut(static_cast<double>(context_.scheduler().now()));
  }
  cancel(tx_end_);
  cancel(idle_event_);
  bdh_ = 0;
  bdl_ = 0x04;
  sbr_ = 4;
  c1_ = c2_ = c3_ = c4_ = s2_ = 0;
  s1_flags_ = s1_seen_ = 0;
  rdrf_ = false;
  rx_data_ = 0;
  tx_buffer_ = 0;
  tx_buffer_full_ = false;
  shifter_busy_ = false;
  receiver_.reset();
  loop_receiver_.reset();
  loop_line_.clear();
  update();
}

// ---- timing and format

unsigned UartModel::data_bits() const { return (c1_ & kM) != 0 ? 9 : 8; }

bool UartModel::loop_mode() const { return (c1_ & (kLoops | kRsrc)) == kLoops; }

bool UartModel::routed(const std::array<UartPin, 4>& pins) const {
  for (const UartPin& pin : pins) {
    if (pin.port != 0 && pin_mux_ && pin_mux_(pin.port, pin.pin) == pin.mux) {
      return true;
    }
  }
  return false;
}

double UartModel::bit_period() const {
  const double bus_hz = context_.clocks().bus_hz;
  if (bus_hz <= 0 || sbr_ == 0) {
    return 0;
  }
  return 16.0 * sbr_ * context_.clocks().core_hz / bus_hz;
}

double UartModel::baud() const {
  const double period = bit_period();
  return period > 0 ? context_.clocks().core_hz / period : 0.0;
}

double UartModel::receive_baud() const { return (c2_ & kRe) != 0 ? baud() : 0.0; }

// With PE the frame's last data bit carries the parity of the bits below it.
std::uint16_t UartModel::with_parity(std::uint16_t data) const {
  if ((c1_ & kPe) == 0) {
    return data;
  }
  const unsigned parity_bit = data_bits() - 1;
  const unsigned payload = data & ((1U << parity_bit) - 1U);
  const bool odd = (c1_ & kPt) != 0;
  const bool bit = odd_ones(payload) != odd;
  return static_cast<std::uint16_t>(payload | (bit ? 1U << parity_bit : 0U));
}

// ---- transmitter

void UartModel::try_start_frame() {
  if (shifter_busy_ || !tx_buffer_full_ || (c2_ & kTe) == 0) {
    return;
  }
  const double period = bit_period();
  if (period <= 0) {
    return;  // no baud clock: the byte waits in the buffer
  }
  Frame frame;
  frame.start = static_cast<double>(context_.scheduler().now());
  frame.bit_period = period;
  frame.data = with_parity(tx_buffer_);
  frame.data_bits = data_bits();
  tx_buffer_full_ = false;
  shifter_busy_ = true;
  tx_end_ = context_.scheduler().schedule(cycle_at(frame.end()), [this] { frame_sent(); });
  if (routed(instance_.tx_pins)) {
    tx_line_.add(frame);
  }
  if (loop_mode()) {
    loop_line_.add(frame);
  }
  update();
}

// Enabling the transmitter sends one character time of idle line first.
void UartModel::start_preamble() {
  const double period = bit_period();
  if (shifter_busy_ || period <= 0) {
    return;
  }
  shifter_busy_ = true;
  const double end = static_cast<double>(context_.scheduler().now()) + period * (data_bits() + 2);
  tx_end_ = context_.scheduler().schedule(cycle_at(end), [this] { frame_sent(); });
}

void UartModel::frame_sent() {
  tx_end_ = 0;
  shifter_busy_ = false;
  try_start_frame();
  update();
}

// ---- receiver

void UartModel::frame_received(std::uint16_t data, bool framing_error, double stop_sample) {
  if ((c2_ & kRe) == 0) {
    return;
  }
  if (rdrf_ || (s1_flags_ & kOr) != 0) {
    s1_flags_ |= kOr;  // the new frame is lost; D keeps the unread one
  } else {
    rx_data_ = data;
    rdrf_ = true;
    if (framing_error) {
      s1_flags_ |= kFe;
    }
    if ((c1_ & kPe) != 0 && with_parity(data) != data) {
      s1_flags_ |= kPf;
    }
  }
  schedule_idle(data, stop_sample);
  update();
}

// IDLE: a character time of idle line, counted from the end of the stop bit
// (ILT) or from the first high bit after the last low one (the start bit or
// a data bit).
void UartModel::schedule_idle(std::uint16_t data, double stop_sample) {
  const double period = bit_period();
  if (period <= 0) {
    return;
  }
  const unsigned bits = data_bits();
  const double edge = stop_sample - (bits + 1.5) * period;
  unsigned high_from = bits + 2;  // ILT: after the stop bit
  if ((c1_ & kIlt) == 0) {
    high_from = 1;
    for (unsigned bit = 0; bit < bits; ++bit) {
      if ((data & (1U << bit)) == 0) {
        high_from = bit + 2;
      }
    }
  }
  const double idle_at = edge + (high_from + bits + 2) * period;
  cancel(idle_event_);
  idle_event_ = context_.scheduler().schedule(cycle_at(idle_at), [this] { idle_detected(); });
}

void UartModel::idle_detected() {
  idle_event_ = 0;
  s1_flags_ |= kIdle;
  update();
}

// ---- registers

std::uint8_t UartModel::s1() const {
  std::uint8_t s1 = s1_flags_;
  if (!tx_buffer_full_) {
    s1 |= kTdre;
    if (!shifter_busy_) {
      s1 |= kTc;
    }
  }
  if (rdrf_) {
    s1 |= kRdrf;
  }
  return s1;
}

bool UartModel::tx_dma_request() const {
  return (c2_ & kTie) != 0 && (c4_ & kTdmas) != 0 && (s1() & kTdre) != 0;
}

bool UartModel::rx_dma_request() const {
  return (c2_ & kRie) != 0 && (c4_ & kRdmas) != 0 && rdrf_;
}

std::uint32_t UartModel::read(std::uint32_t offset, unsigned width) {
  return read_bytes(offset, width, [this](std::uint32_t at) { return read_byte(at); });
}

void UartModel::write(std::uint32_t offset, unsigned width, std::uint32_t value) {
  write_bytes(offset, width, value,
              [this](std::uint32_t at, std::uint8_t byte) { write_byte(at, byte); });
  update();
}

// Reading D clears what the last read of S1 saw set; with RDMAS the DMA's
// read clears RDRF without it.
std::uint8_t UartModel::read_data() {
  std::uint8_t clear = s1_seen_;
  if (rx_dma_request()) {
    clear |= kRdrf;
  }
  if ((clear & kRdrf) != 0) {
    rdrf_ = false;
  }
  s1_flags_ = static_cast<std::uint8_t>(s1_flags_ & ~(clear & kReceiveFlags));
  s1_seen_ = 0;
  update();
  return static_cast<std::uint8_t>(rx_data_ & 0xFF);
}

std::uint8_t UartModel::read_byte(std::uint32_t offset) {
  switch (offset) {
    case kBdh: return bdh_;
    case kBdl: return bdl_;
    case kC1: return c1_;
    case kC2: return c2_;
    case kS1: {
      const std::uint8_t status = s1();
      s1_seen_ = status & (kRdrf | kReceiveFlags);
      return status;
    }
    case kS2: {
      const bool active = receiver_.busy() || loop_receiver_.busy();
      return static_cast<std::uint8_t>(s2_ | (active ? kRaf : 0));
    }
    case kC3: return static_cast<std::uint8_t>((c3_ & ~kR8) | ((rx_data_ & 0x100U) != 0 ? kR8 : 0));
    case kD: return read_data();
    case kC4: return c4_;
    default:
      unmodelled_.report(context_, *this, offset, false);
      return 0;
  }
}

void UartModel::write_c2(std::uint8_t value) {
  const std::uint8_t was = c2_;
  c2_ = value;
  if ((was & kRe) == 0 && (c2_ & kRe) != 0) {
    receiver_.reset();  // hunts for a start bit from now on
    loop_receiver_.reset();
  }
  if ((was & kTe) == 0 && (c2_ & kTe) != 0) {
    start_preamble();
  }
  try_start_frame();
}

void UartModel::write_byte(std::uint32_t offset, std::uint8_t value) {
  switch (offset) {
    case kBdh: bdh_ = value & kBdhStored; break;
    case kBdl:
      // SBR takes BDH's half only now, so both halves change together.
      bdl_ = value;
      sbr_ = ((bdh_ & 0x1FU) << 8) | bdl_;
      break;
    case kC1: c1_ = value; break;
    case kC2: write_c2(value); break;
    case kS1: break;  // read-only
    case kS2:
      s2_ = static_cast<std::uint8_t>((s2_ & ~(value & (kLbkdif | kRxedgif)) & ~kS2Stored) |
                                      (value & kS2Stored));
      break;
    case kC3: c3_ = static_cast<std::uint8_t>(value & ~kR8); break;
    case kD:
      tx_buffer_ = static_cast<std::uint16_t>(value | ((c3_ & kT8) != 0 ? 0x100U : 0U));
      tx_buffer_full_ = true;
      try_start_frame();
      break;
    case kC4: c4_ = value & kC4Stored; break;
    default: unmodelled_.report(context_, *this, offset, true); break;
  }
}

void UartModel::update() {
  const std::uint8_t status = s1();
  const bool level = ((c2_ & kTie) != 0 && (c4_ & kTdmas) == 0 && (status & kTdre) != 0) ||
                     ((c2_ & kTcie) != 0 && (status & kTc) != 0) ||
                     ((c2_ & kRie) != 0 && (c4_ & kRdmas) == 0 && (status & kRdrf) != 0) ||
                     ((c2_ & kIlie) != 0 && (status & kIdle) != 0) ||
                     (c3_ & kErrorEnables & s1_flags_) != 0 ||
                     ((bdh_ & kRxedgie) != 0 && (s2_ & kRxedgif) != 0) ||
                     ((bdh_ & kLbkdie) != 0 && (s2_ & kLbkdif) != 0);
  context_.irqs().set_irq_level(instance_.irq, level);
  const bool dma_tx = tx_dma_request(), dma_rx = rx_dma_request();
  if (dma_tx != dma_tx_ || dma_rx != dma_rx_) {
    dma_tx_ = dma_tx;
    dma_rx_ = dma_rx;
    if (on_dma_request_changed) {
      on_dma_request_changed();
    }
  }
}

std::string_view UartModel::register_name(std::uint32_t offset) const {
  return offset < register_names_.size() ? std::string_view(register_names_[offset])
                                         : std::string_view{};
}

}  // namespace quillop::sim
