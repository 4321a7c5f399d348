// A fake of the driver interface for host tests of the game: scripted keys,
// each with the ticks that pass while it is awaited; the bytes printed; the
// LED states after every LED call and while every key is awaited; the magic
// numbers the timer read yields.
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

// The ticks a round's start key is scripted to wait by default: the game
// must throw them away, so a round that forgets to reset the count shows.
inline constexpr UInt32 kStartWaitTicks = 777;

// A PIT_CVAL0 value whose low 4 bits are the nibble: the top 16 counts of
// the channel's period (239,984 to 239,999).
constexpr UInt32 TimerValueFor(UInt8 nibble) { return 0x3A970U + (nibble & 0xFU); }

class Drivers {
 public:
  static Drivers& instance();

  void Reset();
  void AddKey(Int8 character, UInt32 ticks = 0) { keys_.push_back({character, ticks}); }
  void AddKeys(const std::string& characters, UInt32 ticksEach = 0);
  // The next RandomNibble returns this value (the timer read's low 4 bits).
  void AddTimerSample(UInt32 cval) { timerSamples_.push_back(cval); }
  // One round: its start key after startWaitTicks, the magic number it
  // draws, then the guesses, each with the ticks it takes.
  void ScriptRound(UInt8 magicNumber, const std::vector<Key>& guesses,
                   UInt32 startWaitTicks = kStartWaitTicks);

  const std::string& output() const { return output_; }
  const Leds& leds() const { return leds_; }
  const std::vector<LedMoment>& ledHistory() const { return ledHistory_; }
  // The LEDs while each key was awaited, in order; the last entry may be the
  // wait that ran out of keys.
  const std::vector<LedMoment>& keyMoments() const { return keyMoments_; }
  // For every timer read: how many keys had been taken before it.
  const std::vector<std::size_t>& timerReads() const { return timerReads_; }
  // Register accesses other than the PIT_CVAL0 read, and interrupt masking:
  // the game makes none.
  int otherHardwareAccesses() const { return otherHardwareAccesses_; }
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
  void OtherHardwareAccess() { ++otherHardwareAccesses_; }

 private:
  void Record() { ledHistory_.push_back({output_.size(), leds_}); }

  std::deque<Key> keys_;
  std::deque<UInt32> timerSamples_;
  std::string output_;
  Leds leds_;
  std::vector<LedMoment> ledHistory_;
  std::vector<LedMoment> keyMoments_;
  std::vector<std::size_t> timerReads_;
  int otherHardwareAccesses_ = 0;
  volatile UInt32 count_ = 0;
  bool running_ = false;
};

}  // namespace fake
