// The board's VCD: the six LED pins, UART0's two lines, the pins of the
// push buttons SW1 and SW3, I2C0's lines, UART1's and UART2's lines and
// the sensors' interrupt pins, as a logic analyser clipped to the board
// would see them.
//
// Pins carry electrical levels: the LEDs are lit by a low level except the
// display's bits 2 and 3 (PTE6, PTE3), which are lit by a high one. A pin
// reads 'z' until the firmware makes it an output. UART0_RX (PTA1, from
// the terminal) and UART0_TX (PTA2, to it) idle high (mark) and carry
// every frame bit by bit at the line's timing. A button's pin (PTC3, PTC12)
// reads 0 while pressed and 1 released with its pull-up on; it shows 'z'
// until its level first differs from a floating pin's. I2C0's SCL (PTE24)
// and SDA (PTE25), the sensors' bus, idle high and carry each START,
// byte, acknowledge, repeated START and STOP bit by bit at the SCL rate
// I2C0_F sets (I2cWaveform), as the master and the sensors drive them.
// A TPM channel that drives an LED's pin (the red and green LEDs' PWMs)
// shows on that pin's signal. UART1's and UART2's TX and RX are their lines
// at whichever pin the PORT MUX gives them (such as PTE0/PTE1 and
// PTD3/PTD2), bit by bit as UART0's. The sensors' interrupt pins, PTC5
// (the MMA8451Q's INT1) and PTD1 (its INT2 and the MAG3110's INT1 on one
// trace), are inputs recorded as the buttons' are.
#pragma once

#include <cstdint>
#include <functional>
#include <ostream>
#include <optional>

#include "sim/frontends/cycle_clock.h"
#include "sim/frontends/i2c_waveform.h"
#include "sim/frontends/vcd_writer.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class VcdRecorder : public BoardObserver {
 public:
  // `now` is the board's present cycle stamp, read when the clocks change
  // and when the dump is flushed.
  VcdRecorder(std::ostream& out, double core_hz, std::function<Cycles()> now);

  // The order of the signals in the dump, also their indices.
  enum SignalIndex : std::size_t { kRed, kGreen, kDisplay3, kDisplay2, kDisplay1, kDisplay0, kRx, kTx,
                             kSw1, kSw3, kI2c0Scl, kI2c0Sda, kUart1Rx, kUart1Tx, kUart2Rx,
                             kUart2Tx, kAccelInt1, kSensorInt, kCount };

  void on_pin(char port, unsigned pin, bool level, bool output) override;
  void on_uart_line(Cycles when, bool tx, bool level) override;
  void on_port_line(unsigned port, Cycles when, bool tx, bool level) override;
  void on_clocks(const Clocks& clocks) override;
  void on_i2c(const I2cBusEvent& event) override;

  // The cycle stamp of a pin's or the clock's change while the observer
  // hears of it: the instant the model made it (an event's own stamp, a
  // register access's), which can lie behind `now` while the core runs
  // ahead. `now` unless set.
  void set_change_clock(std::function<Cycles()> change_time) { change_time_ = std::move(change_time); }

  // Writes the changes that are final: those older than a UART frame.
  void flush();
  // Writes everything; the dump ends at the board's present time.
  void finish();

 private:
  static std::optional<std::size_t> led_signal(char port, unsigned pin);
  // The input pins recorded as read: the buttons and the sensors' lines.
  static std::optional<std::size_t> input_signal(char port, unsigned pin);

  CycleClock clock_;
  VcdWriter writer_;
  std::function<Cycles()> now_;
  std::function<Cycles()> change_time_;
  I2cWaveform i2c0_;
};

}  // namespace quillop::sim
