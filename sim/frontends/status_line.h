// Keeps the LED panel on the terminal's bottom line while the game's
// dialogue scrolls above it: a scroll region (DECSTBM) over all rows but
// the last, the panel drawn there with the cursor saved and restored, and
// the whole screen given back on close.
//
// With the plain look there is no cursor control: the panel is printed as a
// line of its own whenever it changes, but only where the dialogue is at
// the start of a line, so the game's text is never split.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "sim/frontends/led_panel.h"

namespace quillop::sim {

class StatusLine {
 public:
  using Writer = std::function<void(std::string_view bytes)>;

  StatusLine(PanelStyle style, std::string hint, Writer write);

  // Reserves the bottom line of a terminal `rows` high and draws the panel.
  void open(unsigned rows, const LedState& leds, const LedDuty& duty);
  void open(unsigned rows, const LedState& leds) { open(rows, leds, steady_duty(leds)); }
  // The terminal changed size.
  void resize(unsigned rows);
  // Draws the panel again if what it shows of the LEDs changed (or if
  // `force`): a PWM's edges change nothing there, its duty does.
  void show(const LedState& leds, const LedDuty& duty, bool force = false);
  void show(const LedState& leds, bool force = false) { show(leds, steady_duty(leds), force); }
  // What the LCD and the buttons show (parts_text); while not empty it
  // takes the hint's place. Redraws if it changed.
  void show_parts(const std::string& parts);
  // Bytes from the firmware on their way to the screen.
  void dialogue(std::string_view bytes);
  // A line of the board's own (a note) in the dialogue, on a line of its own.
  void note(std::string_view text);
  // Sets the scroll region again and redraws (after a stop and continue).
  void redraw();
  // Gives the whole screen back; the panel line is cleared.
  void close();

  // What close() writes, for a signal handler to write on its own.
  std::string teardown() const;
  bool uses_cursor_control() const { return style_.look != PanelLook::kPlainText && rows_ >= kMinRows; }

 private:
  static constexpr unsigned kMinRows = 3;
  void set_region();
  void draw();
  std::string plain_line() const;

  PanelStyle style_;
  std::string hint_;
  std::string parts_;
  Writer write_;
  unsigned rows_ = 0;
  bool open_ = false;
  std::optional<std::string> shown_;  // plain_panel() of what was drawn
  LedState latest_{};
  LedDuty latest_duty_{};
  bool at_line_start_ = true;
  bool plain_pending_ = false;
};

}  // namespace quillop::sim
