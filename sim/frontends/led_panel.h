// The LED panel: the six LEDs as a person sees the board. Red, green, then
// the display as four lamps in the order bit 3 to bit 0, the order in which
// the game's instructions read the number.
//
// Three looks: coloured lamps on a terminal that can show them, the same
// line without colour when NO_COLOR is set, and plain text such as
// "[R:on G:off 1010]" for a terminal without cursor control (TERM=dumb).
#pragma once

#include <string>
#include <string_view>

#include "sim/board.h"

namespace quillop::sim {

enum class PanelLook {
  kColour,      // status line with ANSI colours
  kMonochrome,  // status line, no colour (NO_COLOR)
  kPlainText,   // no escape sequences at all
};

struct PanelStyle {
  PanelLook look = PanelLook::kPlainText;
  bool unicode = false;  // lamps drawn as ● and ○
};

// What the terminal can do, from whether it is one and its environment.
// Null pointers stand for unset variables.
PanelStyle choose_panel_style(bool is_terminal, const char* term, const char* no_color, const char* lc_all,
                              const char* lc_ctype, const char* lang);

// "[R:on G:off 1010]": the plain form, also used by the other looks' text.
// Red and green follow their lit share: on, off, or the whole percent while
// a PWM lights them part of the time ("[R:50% G:off 1010]", the lamp half
// filled).
std::string plain_panel(const LedState& leds, const LedDuty& duty);
// The lit share of LEDs that hold their levels (no PWM).
inline LedDuty steady_duty(const LedState& leds) { return {leds.red ? 1.0 : 0.0, leds.green ? 1.0 : 0.0}; }
inline std::string plain_panel(const LedState& leds) { return plain_panel(leds, steady_duty(leds)); }

// "LCD[12:34] SW1": what the LCD shows and the push buttons held, or empty
// while the LCD is dark and no button is pressed; at most kPartsWidth
// characters (a longer LCD text is cut).
inline constexpr std::size_t kPartsWidth = 27;
std::string parts_text(std::string_view lcd, bool sw1, bool sw3);

// The panel's one line, at most 79 columns wide on screen; `hint` follows
// the lamps (the escape keys, or the parts while they show anything), and
// fits when it is at most kPartsWidth long.
std::string render_panel(const LedState& leds, const LedDuty& duty, const PanelStyle& style,
                         std::string_view hint);
inline std::string render_panel(const LedState& leds, const PanelStyle& style, std::string_view hint) {
  return render_panel(leds, steady_duty(leds), style, hint);
}

}  // namespace quillop::sim
