// The LED timeline that --leds writes: one line per change, with virtual
// seconds, the cycle stamp and the six LEDs as expect-leds names them (red
// and green as on, off or the brightness of their PWM, red=50%: a line when
// the brightness changes, not at each edge of the PWM), or lcd="TEXT" for a
// change of the LCD's text. The same lines in every mode,
// so that a replayed session can be compared with the live one.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "sim/board.h"

namespace quillop::sim {

class LedTimeline {
 public:
  // Listens to the board from now on, until the timeline is destroyed; the
  // board must outlive it.
  explicit LedTimeline(Board& board);
  ~LedTimeline();
  // The listeners hold this object's address.
  LedTimeline(const LedTimeline&) = delete;
  LedTimeline& operator=(const LedTimeline&) = delete;

  const std::vector<std::string>& lines() const { return lines_; }
  std::string text() const;  // the lines, each ending in '\n'

 private:
  std::vector<std::string> lines_;
  std::string shown_;  // the LEDs as the last line (or the start) described them
  LedDuty duty_;       // and the red and green LEDs' lit share and the display then
  std::uint8_t display_;
  Board& board_;
  Board::ListenerId led_listener_ = 0;
  Board::ListenerId lcd_listener_ = 0;
};

}  // namespace quillop::sim
