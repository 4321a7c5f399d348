// A fake of the driver interface for host tests of the game: scripted keys,
// each with the ticks that pass while it is awaited; the bytes printed; the
// LED states after every LED call; the magic numbers the timer read yields.
#pragma once

#include <cstddef>
#include <deque>
#include <string>
#include <vector>

#include "drivers/drivers.h"

namespace fake {

struct Leds {
  bool red = false;
  bool green = false;
  UInt8 display = 0;  // bit n set: display LED n lit
  bool operator==(const Leds& other) const {
    return red == other.red && green == other.green && display == other.display;
  }
};

// The LEDs after one LED call, with how much had been printed by then.
struct LedMoment {
  std::size_t outputLength;
  Leds leds;
};

// Thrown by GetChar when the script has no key left, to end a test's game.
struct OutOfKeys {};

struct Key {
  Int8 character;
  UInt32 ticks;  // ticks that pass while this key is awaited
};

class Drivers {
 public:
  static Drivers& instance();

  void Reset();
  void AddKey(Int8 character, UInt32 ticks = 0) { keys_.push_back({character, ticks}); }
  void AddKeys(const std::string& characters, UInt32 ticksEach = 0);
  // The next RandomNibble returns this value (the timer read's low 4 bits).
  void AddTimerSample(UInt32 cval) { timerSamples_.push_back(cval); }

  const std::string& output() const { return output_; }
  const Leds& leds() const { return leds_; }
  const std::vector<LedMoment>& ledHistory() const { return ledHistory_; }
  std::size_t keysLeft() const { return keys_.size(); }
  UInt32 count() const { return count_; }
  bool running() const { return running_; }

  // The fake's side of the interface.
  Int8 TakeKey();
  void Print(Int8 character) { output_.push_back(character); }
  void Start() { running_ = true; }
  UInt32 Pause() {
    running_ = false;
    return count_;
  }
  volatile UInt32* CountAddress() { return &count_; }
  void SetRed(bool lit) { leds_.red = lit; Record(); }
  void SetGreen(bool lit) { leds_.green = lit; Record(); }
  void SetDisplay(UInt8 bits) { leds_.display = bits; Record(); }
  UInt32 TimerSample();

 private:
  void Record() { ledHistory_.push_back({output_.size(), leds_}); }

  std::deque<Key> keys_;
  std::deque<UInt32> timerSamples_;
  std::string output_;
  Leds leds_;
  std::vector<LedMoment> ledHistory_;
  volatile UInt32 count_ = 0;
  bool running_ = false;
};

}  // namespace fake
