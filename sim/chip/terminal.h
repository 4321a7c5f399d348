// The terminal at the far end of a UART's line (the host side): UART0's,
// UART1's or UART2's.
//
// It sends at host_baud, 8 data bits, no parity, 1 stop bit: send() queues
// bytes, which go out one frame after another, back to back, whenever the
// line is free. It receives the firmware's frames with its own receiver at
// host_baud; each byte goes to the sink with a framing-error flag. When the
// firmware's baud differs from host_baud by more than a receiver tolerates
// (2.5 %), it warns once with both rates and the module's name.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <string_view>

#include "sim/chip/frame_receiver.h"
#include "sim/chip/serial_line.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class Terminal {
 public:
  static constexpr double kTolerance = 0.025;

  using ByteSink = std::function<void(std::uint8_t byte, bool framing_error)>;

  // uart: the module's name ("UART1"); from_firmware: the line it sends on;
  // to_firmware: the line the terminal sends on. firmware_baud: the rate the
  // module receives at now, or 0 while it cannot.
  Terminal(PeripheralContext& context, std::string uart, SerialLine& from_firmware,
           SerialLine& to_firmware, double host_baud, std::function<double()> firmware_baud,
           ByteSink sink);
  Terminal(const Terminal&) = delete;
  Terminal& operator=(const Terminal&) = delete;

  void send(std::string_view bytes);
  // Bytes not yet completely on the line (queued or being sent).
  std::size_t pending() const { return queue_.size() + (sending_ ? 1U : 0U); }
  double host_baud() const { return host_baud_; }
  // A frame from the firmware is arriving (its stop bit not yet sampled).
  bool receiving() const { return receiver_.busy(); }

  // The chip was reset; the terminal was not. The board may have dropped
  // every pending event, so the sender re-arms itself; the receiver takes
  // the frame it was receiving as ended by the reset (the UART stopped).
  void on_chip_reset();

 private:
  double bit_period() const;
  void start_next_frame();
  void check_rate(double firmware_baud);

  PeripheralContext& context_;
  std::string uart_;
  SerialLine& to_firmware_;
  ByteSink sink_;
  FrameReceiver receiver_;
  double host_baud_;
  std::function<double()> firmware_baud_;
  std::deque<std::uint8_t> queue_;
  bool sending_ = false;
  Scheduler::EventId frame_end_ = 0;
  bool warned_ = false;
};

}  // namespace quillop::sim
