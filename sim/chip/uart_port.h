// UART1 or UART2 with the two directions of its serial line, where a
// terminal or a device attaches (as the terminal does to UART0's lines).
#pragma once

#include <functional>
#include <utility>

#include "sim/chip/serial_line.h"
#include "sim/chip/uart.h"
#include "sim/peripheral.h"

namespace quillop::sim {

// A UART1 or UART2 line's edges, told to the board as on_port_line.
class UartLineEdges final : public BoardObserver {
 public:
  UartLineEdges(BoardObserver& board, unsigned port) : board_(board), port_(port) {}
  void on_uart_line(Cycles when, bool tx, bool level) override { board_.on_port_line(port_, when, tx, level); }

 private:
  BoardObserver& board_;
  unsigned port_;
};

struct UartPort {
  UartPort(PeripheralContext& context, const UartInstance& instance, PinMux pin_mux,
           std::function<bool()> clock_on)
      : lines(context.observer(), instance.number), tx(lines, true), rx(lines, false),
        model(context, instance, std::move(pin_mux), tx, rx, std::move(clock_on)) {}
  UartPort(const UartPort&) = delete;
  UartPort& operator=(const UartPort&) = delete;

  // The board's on_uart_line reports UART0's line; these lines' edges go to
  // its on_port_line with the module's number.
  UartLineEdges lines;
  SerialLine tx;  // the module's TX, to whatever is attached
  SerialLine rx;  // to the module's RX
  UartModel model;
};

}  // namespace quillop::sim
