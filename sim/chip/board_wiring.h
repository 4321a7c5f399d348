// The FRDM-KL46Z's wiring around the chip: the six LEDs and the reset
// button.
//
// Each LED hangs on one pin. It is lit only while its pin is driven (a GPIO
// output with MUX 1, or a TPM channel's output on its ALT) at the level that
// lights it:
//   red PTE29, green PTD5: lit by a low level (the LED's cathode side);
//   display bit 0 PTE19, bit 1 PTE17: lit by a low level;
//   display bit 2 PTE6, bit 3 PTE3: lit by a high level.
// (The display writer drives each set bit to its lit level.) Red and green
// are TPM0_CH2 and TPM0_CH5 on ALT3 and ALT4: led_duty() gives their lit
// share from the channel's PWM. The reset button resets the chip as the
// RESET_b pin would.
#pragma once

#include <functional>

#include "sim/board.h"
#include "sim/chip/gpio.h"
#include "sim/chip/tpm_pins.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class BoardWiring {
 public:
  BoardWiring(PeripheralContext& context, const GpioModel& gpio_d, const GpioModel& gpio_e,
              const TpmPinRouting& tpm_pins);

  const LedState& leds() const { return leds_; }
  LedDuty led_duty() const;
  // The GPIO model of port D or E reports a pin change, a pin's MUX changed
  // or a TPM channel's PWM changed.
  void on_pin_changed();
  void press_reset_button() { context_.request_chip_reset(ResetCause::kPin, "reset button"); }

  // Called with the new state and the cycle stamp whenever an LED changes,
  // or the red or green LED's lit share (led_duty()) does.
  std::function<void(const LedState& leds, Cycles when)> on_leds_changed;

  // Lights from pin states, for one LED: lit_high says which level lights it.
  static bool lit(const PinState& pin, bool lit_high) { return pin.driven && pin.level == lit_high; }

 private:
  LedState compute() const;
  double lit_share(char port, const GpioModel& gpio, unsigned pin, bool lit_high) const;

  PeripheralContext& context_;
  const GpioModel& gpio_d_;
  const GpioModel& gpio_e_;
  const TpmPinRouting& tpm_pins_;
  LedState leds_;
  LedDuty duty_;
};

}  // namespace quillop::sim
