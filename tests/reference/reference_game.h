// The host reference of the game: the game's own sources, run against a
// model of the drivers, predict what a player sees for a run of the board.
//
// The reference is told what it cannot know without the board's timing,
// and nothing more:
//   - the bytes the UART handed to the firmware, in order;
//   - for each key the game waited for, how many of those bytes had been
//     handed over when the wait ended, and how many ticks the stopwatch
//     counted during the wait;
//   - the values the timer read returned (the magic numbers' source).
// From that it predicts the transcript and the LED timeline, so it checks
// the game logic, the queues and their drops, the text formats and the LED
// wiring, while the timing itself is checked on the board.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace quillop::reference {

// The six LEDs as the player reads them.
struct Leds {
  bool red = false;
  bool green = false;
  std::uint8_t display = 0;  // bit n set: display LED n lit
  bool operator==(const Leds&) const = default;
};

// The LEDs as they stood when `printed` characters had been handed to the
// console: the state that was showing while that many were printed.
struct LedMoment {
  std::size_t printed = 0;
  Leds leds;
  bool operator==(const LedMoment&) const = default;
};

// Builds an LED timeline from every LED change in order, each with the
// characters printed before it: for each printed count the last state,
// keeping only the moments where what shows differs from before. Both the
// board and the reference use it, so that a display update made pin by pin
// and one made at once read the same.
class LedTimeline {
 public:
  explicit LedTimeline(Leds initial = {}) : initial_(initial), current_(initial) {}
  void Change(std::size_t printed, const Leds& leds);
  // The timeline with any moment at or after `printed` dropped.
  std::vector<LedMoment> Until(std::size_t printed) const;
  const std::vector<LedMoment>& moments() const { return moments_; }

 private:
  Leds initial_;
  Leds current_;
  std::vector<LedMoment> moments_;
};

// One wait for a key (one GetChar) as the board saw it.
struct Wait {
  std::uint32_t handedOver = 0;  // bytes handed to the firmware when the key was taken
  std::uint32_t ticks = 0;       // ticks counted while the stopwatch ran during the wait
  bool operator==(const Wait&) const = default;
};

// What the board reports of one run from reset to the next reset (or to the
// end of the session).
struct Observation {
  std::vector<std::uint8_t> received;   // bytes the UART handed to the firmware
  std::vector<Wait> waits;              // every GetChar that returned, in order
  std::vector<std::uint32_t> timerReads;  // values of each PIT_CVAL0 read
  // When a reset ended the run: characters the firmware had queued by then.
  std::optional<std::size_t> printedBeforeReset;
};

struct Prediction {
  std::string printed;  // every character the game handed to PutChar
  std::vector<LedMoment> leds;
  // Set when the observation contradicts the game itself (a key taken that
  // was never received, more timer reads than draws): what went wrong.
  std::string contradiction;
};

// Plays the game from reset through the observation. The prediction ends
// where the game waits for a key that the observation does not have, or at
// the reset.
Prediction Predict(const Observation& observation);

}  // namespace quillop::reference
