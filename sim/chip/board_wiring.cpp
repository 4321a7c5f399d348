#include "sim/chip/board_wiring.h"

namespace quillop::sim {
namespace {
struct DisplayLed {
  unsigned pin;   // on port E
  bool lit_high;
};
constexpr DisplayLed kDisplay[4] = {{19, false}, {17, false}, {6, true}, {3, true}};
constexpr unsigned kRedPin = 29;   // PTE29
constexpr unsigned kGreenPin = 5;  // PTD5
}  // namespace

BoardWiring::BoardWiring(PeripheralContext& context, const GpioModel& gpio_d,
                         const GpioModel& gpio_e, const TpmPinRouting& tpm_pins)
    : context_(context), gpio_d_(gpio_d), gpio_e_(gpio_e), tpm_pins_(tpm_pins),
      leds_(compute()), duty_(led_duty()) {}

LedDuty BoardWiring::led_duty() const {
  return LedDuty{lit_share('E', gpio_e_, kRedPin, false), lit_share('D', gpio_d_, kGreenPin, false)};
}

double BoardWiring::lit_share(char port, const GpioModel& gpio, unsigned pin, bool lit_high) const {
  if (const std::optional<PwmShape> shape = tpm_pins_.pwm_on_pin(port, pin)) {
    return lit_high ? shape->duty() : 1.0 - shape->duty();
  }
  return lit(gpio.pin(pin), lit_high) ? 1.0 : 0.0;
}

LedState BoardWiring::compute() const {
  LedState state;
  state.red = lit(gpio_e_.pin(kRedPin), false);
  state.green = lit(gpio_d_.pin(kGreenPin), false);
  for (unsigned bit = 0; bit < 4; ++bit) {
    if (lit(gpio_e_.pin(kDisplay[bit].pin), kDisplay[bit].lit_high)) {
      state.display = static_cast<std::uint8_t>(state.display | (1U << bit));
    }
  }
  return state;
}

void BoardWiring::on_pin_changed() {
  const LedState next = compute();
  const LedDuty next_duty = led_duty();
  if (next == leds_ && next_duty == duty_) {
    return;
  }
  leds_ = next;
  duty_ = next_duty;
  if (on_leds_changed) {
    on_leds_changed(leds_, context_.scheduler().now());
  }
}

}  // namespace quillop::sim
