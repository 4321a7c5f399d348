// The model of the drivers behind the reference game: what the real drivers
// do, as far as a player can see it.
//   - receive queue: 80 bytes; a byte handed over while 80 wait is lost;
//   - transmit: never loses a character (the real PutChar waits instead);
//   - text routines: the exact formats of the console routines;
//   - stopwatch: counts the observed ticks only while it runs;
//   - LEDs: the six lamps; the set-up makes the pins outputs at their reset
//     level (low), which lights the active-low lamps until the game writes;
//   - timer read: the observed PIT_CVAL0 values, one per read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <string>

#include "tests/reference/reference_game.h"

namespace quillop::reference::detail {

// Thrown by the model's GetChar when the observation has no wait left: the
// run ends where the game waits.
struct EndOfObservation {};

// Thrown when the observation cannot be what this game did.
struct Contradiction {
  std::string what;
};

class ModelDrivers {
 public:
  static constexpr std::size_t kReceiveCapacity = 80;

  static ModelDrivers& instance();
  void Begin(const Observation& observation);
  // The prediction so far; a reset cuts it at the characters queued by then.
  Prediction Finish(std::string contradiction);

  std::uint8_t GetChar();
  void PutChar(std::uint8_t character);
  void StartStopWatch() { running_ = true; }
  std::uint32_t PauseStopWatch() {
    running_ = false;
    return count_;
  }
  volatile std::uint32_t* CountAddress() { return &count_; }
  void SetLeds(const Leds& leds);
  const Leds& leds() const { return leds_; }
  std::uint32_t ReadTimer();

 private:
  void HandOverUntil(std::uint32_t handedOver);

  const Observation* observation_ = nullptr;
  std::size_t nextWait_ = 0;
  std::size_t nextTimerRead_ = 0;
  std::uint32_t handedOver_ = 0;
  std::deque<std::uint8_t> receiveQueue_;
  volatile std::uint32_t count_ = 0;
  bool running_ = false;
  Leds leds_;
  LedTimeline timeline_;
  std::string printed_;
};

}  // namespace quillop::reference::detail
