// The red and green LEDs' brightness as scripts, the LED timeline and the
// panel name it.
//
// An LED's brightness is the share of time it is lit (Board::led_duty()).
// A pin that holds a level gives 0 or 100 %. A pin that a TPM channel
// drives with a running PWM gives the lit share of the PWM's period from
// the registers in effect: the TPM takes a new CnV or MOD only where a
// period ends, so that share holds for the whole period under way, whatever
// instant within it is looked at (a change shows from the period it takes
// effect in). A pin toggled by software shows its level at the instant.
#pragma once

#include <string>

namespace quillop::sim {

// "on" for fully lit (exactly 100 %), "off" for dark (0 %), otherwise the
// percentage: "50%", "33.33%" (two decimals at most, never rounded to 0 or
// 100).
std::string BrightnessText(double duty);

// `duty` (0..1) is within half a percentage point of `percent`: for a
// whole number, the brightness rounds to it.
bool BrightnessMatches(double duty, double percent);

// "50 %", "33.33 %": a brightness in a message.
std::string BrightnessInMessage(double duty);

}  // namespace quillop::sim
