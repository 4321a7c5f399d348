#include "sim/chip/uart0.h"

#include <algorithm>
#include <utility>

namespace quillop::sim {
namespace {
constexpr std::uint32_t kBdh = 0x0, kBdl = 0x1, kC1 = 0x2, kC2 = 0x3, kS1 = 0x4, kS2 = 0x5;
constexpr std::uint32_t kC3 = 0x6, kD = 0x7, kMa1 = 0x8, kMa2 = 0x9, kC4 = 0xA, kC5 = 0xB;

// S1
constexpr std::uint8_t kTdre = 0x80, kTc = 0x40, kRdrf = 0x20, kIdle = 0x10, kOr = 0x08;
constexpr std::uint8_t kSticky = 0x1F;  // IDLE, OR, NF, FE, PF: write one to clear
constexpr std::uint8_t kFe = 0x02;
// C2
constexpr std::uint8_t kTie = 0x80, kTcie = 0x40, kRie = 0x20, kIlie = 0x10, kTe = 0x08,
                       kRe = 0x04;
// C5
constexpr std::uint8_t kTdmae = 0x80, kRdmae = 0x20;
// C3: ORIE, NEIE, FEIE, PEIE line up with OR, NF, FE, PF in S1.
constexpr std::uint8_t kErrorEnables = 0x0F;

constexpr unsigned kRxPin = 1, kTxPin = 2, kUartMux = 2;
}  // namespace

Uart0Model::Uart0Model(PeripheralContext& context, const PortModel& port_a, SerialLine& tx_line,
                       SerialLine& rx_line, std::function<bool()> clock_on)
    : context_(context), port_a_(port_a), tx_line_(tx_line), clock_on_(std::move(clock_on)),
      receiver_(
          context.scheduler(), rx_line,
          [this] {
            const bool listening = (c2_ & kRe) != 0 && port_a_.mux(kRxPin) == kUartMux;
            return FrameReceiver::Format{listening ? bit_period() : 0.0, data_bits()};
          },
          [this](std::uint16_t data, bool framing_error, double stop_sample) {
            frame_received(data, framing_error, stop_sample);
          }) {
  rx_line.on_frame_added = [this] { receiver_.on_frame_added(); };
  receiver_.on_start_edge = [this](double /*edge*/) {
    if (idle_event_ != 0) {
      context_.scheduler().cancel(idle_event_);
      idle_event_ = 0;
    }
  };
  reset();
}

void Uart0Model::reset() {
  if (shifter_busy_) {
    // The transmitter stops where it is: the rest of its frame never
    // reaches the line, which goes idle.
    tx_line_.cut(static_cast<double>(context_.scheduler().now()));
  }
  for (Scheduler::EventId* event : {&tx_end_, &idle_event_}) {
    if (*event != 0) {
      context_.scheduler().cancel(*event);
      *event = 0;
    }
  }
  bdh_ = 0;
  bdl_ = 0x04;
  c1_ = c2_ = c3_ = c5_ = 0;
  c4_ = 0x0F;
  s2_ = ma1_ = ma2_ = 0;
  s1_flags_ = 0;
  rdrf_ = false;
  rx_data_ = 0;
  tx_buffer_ = 0;
  tx_buffer_full_ = false;
  shifter_busy_ = false;
  receiver_.reset();
  update();
}

// ---- timing

unsigned Uart0Model::data_bits() const {
  if ((c4_ & 0x20) != 0) {
    return 10;  // M10
  }
  return (c1_ & 0x10) != 0 ? 9 : 8;  // M
}

double Uart0Model::bit_period() const {
  const double uart_hz = context_.clocks().uart0_hz;
  const unsigned sbr = ((bdh_ & 0x1FU) << 8) | bdl_;
  if (uart_hz <= 0 || sbr == 0) {
    return 0;
  }
  unsigned osr = c4_ & 0x1FU;
  if (osr < 3) {
    osr = 15;  // an invalid ratio falls back to 16
  }
  return static_cast<double>((osr + 1) * sbr) * context_.clocks().core_hz / uart_hz;
}

double Uart0Model::baud() const {
  const double period = bit_period();
  return period > 0 ? context_.clocks().core_hz / period : 0.0;
}

double Uart0Model::receive_baud() const { return (c2_ & kRe) != 0 ? baud() : 0.0; }

// ---- transmitter

void Uart0Model::try_start_frame() {
  if (shifter_busy_ || !tx_buffer_full_ || (c2_ & kTe) == 0) {
    return;
  }
  const double period = bit_period();
  if (period <= 0) {
    return;  // no baud clock: the byte waits in the buffer
  }
  Frame frame;
  // Frames never overlap on the line (only a cut frame leaves one running).
  frame.start = std::max(static_cast<double>(context_.scheduler().now()), tx_line_.busy_until());
  frame.bit_period = period;
  frame.data = tx_buffer_;
  frame.data_bits = data_bits();
  frame.stop_bits = (bdh_ & 0x20) != 0 ? 2 : 1;
  tx_buffer_full_ = false;
  shifter_busy_ = true;
  tx_end_ = context_.scheduler().schedule(cycle_at(frame.end()), [this] { frame_sent(); });
  if (port_a_.mux(kTxPin) == kUartMux) {
    tx_line_.add(frame);
  }
  update();
}

void Uart0Model::frame_sent() {
  tx_end_ = 0;
  shifter_busy_ = false;
  try_start_frame();
  update();
}

// ---- receiver

void Uart0Model::frame_received(std::uint16_t data, bool framing_error, double stop_sample) {
  if ((c2_ & kRe) == 0) {
    return;
  }
  if (rdrf_) {
    s1_flags_ |= kOr;  // the new byte is lost; D keeps the unread one
  } else {
    rx_data_ = static_cast<std::uint8_t>(data & 0xFF);
    rdrf_ = true;
    if (framing_error) {
      s1_flags_ |= kFe;
    }
  }
  // IDLE: one character time of idle line after this frame's stop bit.
  const double period = bit_period();
  if (period > 0) {
    const double idle_at = stop_sample + 0.5 * period + (1 + data_bits() + 1) * period;
    if (idle_event_ != 0) {
      context_.scheduler().cancel(idle_event_);
    }
    idle_event_ = context_.scheduler().schedule(cycle_at(idle_at), [this] { idle_detected(); });
  }
  update();
}

void Uart0Model::idle_detected() {
  idle_event_ = 0;
  s1_flags_ |= kIdle;
  update();
}

// ---- test events

void Uart0Model::complete_receive_now(std::uint8_t byte) {
  frame_received(byte, false, static_cast<double>(context_.scheduler().now()));
}

void Uart0Model::complete_transmit_now() {
  if (!shifter_busy_) {
    return;
  }
  context_.scheduler().cancel(tx_end_);
  frame_sent();
}

// ---- registers

std::uint8_t Uart0Model::s1() const {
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

Cycles Uart0Model::stable_until(std::uint32_t offset, unsigned width) const {
  const bool touches_data = offset <= kD && kD < offset + width;
  return touches_data ? 0 : context_.scheduler().next_event_time();
}

std::uint32_t Uart0Model::read(std::uint32_t offset, unsigned width) {
  return read_bytes(offset, width, [this](std::uint32_t at) { return read_byte(at); });
}

void Uart0Model::write(std::uint32_t offset, unsigned width, std::uint32_t value) {
  write_bytes(offset, width, value,
              [this](std::uint32_t at, std::uint8_t byte) { write_byte(at, byte); });
  update();
}

std::uint8_t Uart0Model::read_byte(std::uint32_t offset) {
  switch (offset) {
    case kBdh: return bdh_;
    case kBdl: return bdl_;
    case kC1: return c1_;
    case kC2: return c2_;
    case kS1: return s1();
    case kS2: return s2_;
    case kC3: return c3_;
    case kD:
      // Reading D takes the received byte and clears RDRF.
      rdrf_ = false;
      update();
      return rx_data_;
    case kMa1: return ma1_;
    case kMa2: return ma2_;
    case kC4: return c4_;
    case kC5: return c5_;
    default:
      unmodelled_.report(context_, *this, offset, false);
      return 0;
  }
}

void Uart0Model::write_byte(std::uint32_t offset, std::uint8_t value) {
  switch (offset) {
    case kBdh: bdh_ = value; break;
    case kBdl: bdl_ = value; break;
    case kC1: c1_ = value; break;
    case kC2: {
      const bool receiver_was_on = (c2_ & kRe) != 0;
      c2_ = value;
      if (!receiver_was_on && (c2_ & kRe) != 0) {
        receiver_.reset();  // hunts for a start bit from now on
      }
      try_start_frame();
      break;
    }
    case kS1: s1_flags_ = static_cast<std::uint8_t>(s1_flags_ & ~(value & kSticky)); break;
    case kS2:
      // LBKDIF and RXEDGIF are write-one-to-clear (never set here); RAF is read-only.
      s2_ = static_cast<std::uint8_t>(value & 0x3E);
      break;
    case kC3: c3_ = value; break;
    case kD:
      // T8 and T9 (C3 bits 6 and 7) are the ninth and tenth data bits.
      tx_buffer_ = static_cast<std::uint16_t>(value | ((c3_ & 0x40U) << 2) | ((c3_ & 0x80U) << 2));
      tx_buffer_full_ = true;
      try_start_frame();
      break;
    case kMa1: ma1_ = value; break;
    case kMa2: ma2_ = value; break;
    case kC4: c4_ = value; break;
    case kC5: c5_ = value; break;
    default: unmodelled_.report(context_, *this, offset, true); break;
  }
}

void Uart0Model::update() {
  const std::uint8_t status = s1();
  const bool level = ((c2_ & kTie) != 0 && (status & kTdre) != 0) ||
                     ((c2_ & kTcie) != 0 && (status & kTc) != 0) ||
                     ((c2_ & kRie) != 0 && (status & kRdrf) != 0) ||
                     ((c2_ & kIlie) != 0 && (status & kIdle) != 0) ||
                     (c3_ & kErrorEnables & s1_flags_) != 0;
  context_.irqs().set_irq_level(kIrq, level);
  const bool dma_tx = tx_dma_request(), dma_rx = rx_dma_request();
  if (dma_tx != dma_tx_ || dma_rx != dma_rx_) {
    dma_tx_ = dma_tx;
    dma_rx_ = dma_rx;
    if (on_dma_request_changed) {
      on_dma_request_changed();
    }
  }
}

bool Uart0Model::tx_dma_request() const { return (c5_ & kTdmae) != 0 && !tx_buffer_full_; }

bool Uart0Model::rx_dma_request() const { return (c5_ & kRdmae) != 0 && rdrf_; }

std::string_view Uart0Model::register_name(std::uint32_t offset) const {
  static constexpr const char* kNames[] = {"UART0_BDH", "UART0_BDL", "UART0_C1", "UART0_C2",
                                           "UART0_S1",  "UART0_S2",  "UART0_C3", "UART0_D",
                                           "UART0_MA1", "UART0_MA2", "UART0_C4", "UART0_C5"};
  return offset <= kC5 ? std::string_view(kNames[offset]) : std::string_view{};
}

}  // namespace quillop::sim
