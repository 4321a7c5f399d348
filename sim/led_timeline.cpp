#include "sim/led_timeline.h"

#include <cinttypes>
#include <cstdio>
#include <utility>

#include "sim/script.h"
#include "sim/script_runner.h"

namespace quillop::sim {

namespace {

std::string Stamp(const Board& board, Cycles when) {
  char stamp[64];
  std::snprintf(stamp, sizeof stamp, "%.9f %" PRIu64 " ", board.seconds_at(when),
                static_cast<std::uint64_t>(when));
  return stamp;
}

}  // namespace

LedTimeline::LedTimeline(Board& board)
    : shown_(DescribeLeds(board.leds(), board.led_duty())),
      duty_(board.led_duty()),
      display_(board.leds().display),
      board_(board) {
  // A PWM toggles its pin every period; its brightness is what changes less often.
  led_listener_ = board.add_led_listener([this, &board](const LedState& leds, Cycles when) {
    const LedDuty duty = board.led_duty();
    if (duty == duty_ && leds.display == display_) return;  // a PWM's edge
    duty_ = duty;
    display_ = leds.display;
    std::string leds_now = DescribeLeds(leds, duty);
    if (leds_now == shown_) return;
    shown_ = std::move(leds_now);
    lines_.push_back(Stamp(board, when) + shown_);
  });
  lcd_listener_ = board.add_lcd_listener([this, &board](const std::string& text, Cycles when) {
    lines_.push_back(Stamp(board, when) + "lcd=\"" + EscapeForScript(text) + "\"");
  });
}

LedTimeline::~LedTimeline() {
  board_.remove_led_listener(led_listener_);
  board_.remove_lcd_listener(lcd_listener_);
}

std::string LedTimeline::text() const {
  std::string out;
  for (const std::string& line : lines_) out += line + "\n";
  return out;
}

}  // namespace quillop::sim
