#include "sim/chip/terminal.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace quillop::sim {

Terminal::Terminal(PeripheralContext& context, std::string uart, SerialLine& from_firmware,
                   SerialLine& to_firmware, double host_baud,
                   std::function<double()> firmware_baud, ByteSink sink)
    : context_(context), uart_(std::move(uart)), to_firmware_(to_firmware), sink_(std::move(sink)),
      receiver_(
          context.scheduler(), from_firmware,
          [this] { return FrameReceiver::Format{bit_period(), 8}; },
          [this](std::uint16_t data, bool framing_error, double /*stop_sample*/) {
            if (sink_) sink_(static_cast<std::uint8_t>(data), framing_error);
          }),
      host_baud_(host_baud), firmware_baud_(std::move(firmware_baud)) {
  from_firmware.on_frame_added = [this, &from_firmware] {
    if (const Frame* frame = from_firmware.last()) {
      check_rate(context_.clocks().core_hz / frame->bit_period);
    }
    receiver_.on_frame_added();
  };
}

double Terminal::bit_period() const {
  const double core_hz = context_.clocks().core_hz;
  return core_hz > 0 ? core_hz / host_baud_ : 0.0;
}

void Terminal::send(std::string_view bytes) {
  queue_.insert(queue_.end(), bytes.begin(), bytes.end());
  if (!sending_) {
    start_next_frame();
  }
}

void Terminal::start_next_frame() {
  sending_ = false;
  frame_end_ = 0;
  const double period = bit_period();
  if (queue_.empty() || period <= 0) {
    return;
  }
  if (firmware_baud_) {
    check_rate(firmware_baud_());
  }
  Frame frame;
  frame.start = static_cast<double>(context_.scheduler().now());
  frame.bit_period = period;
  frame.data = queue_.front();
  queue_.pop_front();
  sending_ = true;
  to_firmware_.add(frame);
  frame_end_ = context_.scheduler().schedule(cycle_at(frame.end()), [this] { start_next_frame(); });
}

void Terminal::check_rate(double firmware_baud) {
  if (warned_ || firmware_baud <= 0) {
    return;
  }
  const double error = (firmware_baud - host_baud_) / host_baud_;
  if (std::fabs(error) <= kTolerance) {
    return;
  }
  warned_ = true;
  char text[160];
  std::snprintf(text, sizeof text,
                "%s runs at %.1f baud, the terminal at %.0f baud (%+.1f %%): "
                "bytes in both directions will be garbled",
                uart_.c_str(), firmware_baud, host_baud_, error * 100.0);
  context_.observer().on_warning(text);
}

void Terminal::on_chip_reset() {
  if (frame_end_ != 0) {
    context_.scheduler().cancel(frame_end_);
    frame_end_ = 0;
  }
  receiver_.sender_stopped();  // the UART's transmitter stopped with the reset
  // A frame already on the line finishes; the queue goes on after it.
  const double now = static_cast<double>(context_.scheduler().now());
  if (to_firmware_.busy_until() > now) {
    frame_end_ = context_.scheduler().schedule(cycle_at(to_firmware_.busy_until()),
                                               [this] { start_next_frame(); });
    return;
  }
  start_next_frame();
}

}  // namespace quillop::sim
