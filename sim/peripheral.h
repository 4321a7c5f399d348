// What every peripheral model of the virtual board is, and what it may reach.
//
// A model is read, write, reset and an update of its interrupt line (after
// QEMU's and Renode's peripheral models): read() and write() switch on the
// register offset and spell out their side effects; reset() restores the
// reset values; the model recomputes its interrupt line from its state and
// tells the NVIC through IrqSink whenever that may have changed.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "sim/chip/reset_cause.h"
#include "sim/time/scheduler.h"

namespace quillop::sim {

// Level-sensitive interrupt lines into the NVIC, by IRQ number (0..31).
class IrqSink {
 public:
  virtual ~IrqSink() = default;
  virtual void set_irq_level(unsigned irq, bool level) = 0;
};

// The clocks that the MCG, OSC0 and SIM produce, in hertz. Zero means the
// clock is stopped or not selected.
struct Clocks {
  double mcgout_hz = 0;
  double core_hz = 0;
  double bus_hz = 0;
  double uart0_hz = 0;
  double mcgpll_hz = 0;
  double mcgfll_hz = 0;
  double oscer_hz = 0;
  double tpm_hz = 0;  // the TPM counter clock (SOPT2 TPMSRC)
  // The slow clocks of the low-power timers: LPO, MCGIRCLK, ERCLK32K.
  double lpo_hz = 0;
  double mcgirclk_hz = 0;
  double erclk32k_hz = 0;
  bool operator==(const Clocks&) const = default;
};

// What an I2C master puts on its bus, for a logic analyser's view of SCL
// and SDA: a START, a repeated START, a STOP, or one byte (eight data bits,
// most significant first, and the acknowledge) whose first clock begins at
// `when` with SCL periods of `scl_seconds`, as I2C_F sets them.
struct I2cBusEvent {
  enum class Kind { kStart, kRepeatedStart, kStop, kByte };
  Kind kind = Kind::kStart;
  unsigned module = 0;  // 0: I2C0
  Cycles when = 0;
  double scl_seconds = 0;
  std::uint8_t byte = 0;    // kByte: the data bits
  bool from_master = true;  // kByte: the master drives the data bits (else the device)
  bool ack = false;         // kByte: the receiver pulls SDA low in the ninth bit
};

// Listeners for what the board's wiring and the front ends watch.
class BoardObserver {
 public:
  virtual ~BoardObserver() = default;
  // A GPIO pin's driven level or direction changed (port 'A'..'E').
  virtual void on_pin(char /*port*/, unsigned /*pin*/, bool /*level*/, bool /*output*/) {}
  // The level of UART0's TX line (firmware to terminal) or RX line changed
  // at `when` (line levels are computed per frame, so `when` may be ahead
  // of or behind now()).
  virtual void on_uart_line(Cycles /*when*/, bool /*tx*/, bool /*level*/) {}
  // A whole frame reached the terminal. framing_error: the terminal's
  // receiver saw a bad stop bit (baud mismatch); the byte is garbled.
  virtual void on_terminal_byte(std::uint8_t /*byte*/, bool /*framing_error*/) {}
  // The same for the terminals of UART1 (port 1) and UART2 (port 2).
  virtual void on_port_byte(unsigned /*port*/, std::uint8_t /*byte*/, bool /*framing_error*/) {}
  // The same as on_uart_line for UART1's (port 1) and UART2's (port 2) lines.
  virtual void on_port_line(unsigned /*port*/, Cycles /*when*/, bool /*tx*/, bool /*level*/) {}
  // The clock tree changed.
  virtual void on_clocks(const Clocks& /*clocks*/) {}
  // An I2C module's bus condition or byte.
  virtual void on_i2c(const I2cBusEvent& /*event*/) {}
  // A warning the board prints once (for example a baud mismatch).
  virtual void on_warning(const std::string& /*text*/) {}
};

// The program flash array (from address 0), as the flash controller reads,
// programs and erases it. What store() writes stays for the run (chip
// resets included), and the core sees it from its next fetch or load.
// While a command runs (set_command_running), a fetch from the array by
// the core collides with it; the owner then calls the collision handler.
class FlashArray {
 public:
  virtual ~FlashArray() = default;
  virtual std::uint32_t size() const = 0;
  virtual std::uint8_t byte(std::uint32_t address) const = 0;
  virtual void store(std::uint32_t address, std::span<const std::uint8_t> bytes) = 0;
  virtual void set_command_running(bool running) = 0;
};

// What a model may use: time, events, its interrupt line, the clocks,
// the observers, the flash array (the flash controller), and a way to
// reset the whole chip (watchdog).
class PeripheralContext {
 public:
  virtual ~PeripheralContext() = default;
  virtual Scheduler& scheduler() = 0;
  virtual IrqSink& irqs() = 0;
  virtual const Clocks& clocks() const = 0;
  virtual BoardObserver& observer() = 0;
  virtual FlashArray& flash() = 0;
  virtual void request_chip_reset(ResetCause cause, std::string_view why) = 0;
};

class Peripheral {
 public:
  virtual ~Peripheral() = default;

  virtual std::string_view name() const = 0;  // "UART0", "PIT", ...
  virtual std::uint32_t base() const = 0;     // first address of the window
  virtual std::uint32_t size() const = 0;     // window size in bytes

  // width is 1, 2 or 4 bytes; offset is from base(). Accesses the model does
  // not implement log once and behave as the reset value.
  virtual std::uint32_t read(std::uint32_t offset, unsigned width) = 0;
  virtual void write(std::uint32_t offset, unsigned width, std::uint32_t value) = 0;
  virtual void reset() = 0;

  // False while the SIM clock gate of this peripheral is off: every access
  // then faults, as on the device.
  virtual bool clock_enabled() const { return true; }

  // False where the window holds no register the manual lists at offset for
  // an access of this width (a hole inside the module's slot): the access is
  // then a bus fault, as on the device. By default an access decodes when
  // one of its bytes falls on a register register_name() names.
  virtual bool decodes(std::uint32_t offset, unsigned width) const {
    for (unsigned b = 0; b < width; ++b) {
      if (!register_name(offset + b).empty()) {
        return true;
      }
    }
    return false;
  }

  // The reference-manual name of the register at offset, or empty.
  virtual std::string_view register_name(std::uint32_t /*offset*/) const { return {}; }

  // The clock tree changed; re-time whatever runs on a clock.
  virtual void on_clocks_changed() {}

  // A promise for fast-forward: a read of this register returns the same
  // value, and changes nothing, at any cycle before the one returned (0: no
  // promise). A firmware loop that polls such a register is then idle until
  // that cycle.
  virtual Cycles stable_until(std::uint32_t /*offset*/, unsigned /*width*/) const { return 0; }
};

}  // namespace quillop::sim
