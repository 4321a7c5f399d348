// The fake drivers behind the interface of drivers/drivers.h, and the fake
// register bus behind RandomNibble's timer read.
#include "tests/host/fake_drivers.h"

#include <string>

#include "board/registers.h"

namespace fake {

Drivers& Drivers::instance() {
  static Drivers drivers;
  return drivers;
}

void Drivers::Reset() {
  keys_.clear();
  timerSamples_.clear();
  output_.clear();
  leds_ = Leds{};
  ledHistory_.clear();
  keyMoments_.clear();
  timerReads_.clear();
  otherHardwareAccesses_ = 0;
  count_ = 0;
  running_ = false;
}

void Drivers::AddKeys(const std::string& characters, UInt32 ticksEach) {
  for (const char c : characters) {
    AddKey(c, ticksEach);
  }
}

void Drivers::ScriptRound(UInt8 magicNumber, const std::vector<Key>& guesses,
                          UInt32 startWaitTicks) {
  AddKey('s', startWaitTicks);
  AddTimerSample(TimerValueFor(magicNumber));
  for (const Key& guess : guesses) {
    AddKey(guess.character, guess.ticks);
  }
}

// The ticks of a wait pass as the real stopwatch would count them: only
// while it runs, continuing from the present count.
Int8 Drivers::TakeKey() {
  keyMoments_.push_back({output_.size(), leds_});
  if (keys_.empty()) {
    throw OutOfKeys{};
  }
  const Key key = keys_.front();
  keys_.pop_front();
  if (running_) {
    count_ = count_ + key.ticks;
  }
  return key.character;
}

UInt32 Drivers::TimerSample() {
  timerReads_.push_back(keyMoments_.size());
  if (timerSamples_.empty()) {
    return 0;
  }
  const UInt32 sample = timerSamples_.front();
  timerSamples_.pop_front();
  return sample;
}

}  // namespace fake

namespace {
fake::Drivers& D() { return fake::Drivers::instance(); }

// Writes the string as PutStringSB does: at most capacity - 1 characters.
void PrintBounded(const Int8* string, UInt32 capacity) {
  UInt32 remaining = capacity;
  for (;; ++string) {
    if (remaining == 1) {
      return;
    }
    --remaining;
    if (*string == '\0') {
      return;
    }
    D().Print(*string);
  }
}

const char kHexDigits[] = "0123456789ABCDEF";
}  // namespace

extern "C" {
void initOnboardLEDs(void) {}
void initBinaryLEDs(void) {}
void Init_UART0_IRQ(void) {}
void Init_PIT_IRQ(void) {}

Int8 GetChar(void) { return D().TakeKey(); }
void PutChar(Int8 character) { D().Print(character); }
void PutStringSB(const Int8* string, UInt32 capacity) { PrintBounded(string, capacity); }
void GetStringSB(Int8* buffer, UInt32 capacity) {
  if (capacity > 0) {
    buffer[0] = '\0';
  }
}
void PutNumUB(UInt32 value) {
  for (const char digit : std::to_string(value & 0xFFU)) {
    D().Print(digit);
  }
}
void PutNumHex(UInt32 value) {
  for (int shift = 28; shift >= 0; shift -= 4) {
    D().Print(kHexDigits[(value >> static_cast<unsigned>(shift)) & 0xFU]);
  }
}

void StartStopWatch(void) { D().Start(); }
UInt32 PauseStopWatch(void) { return D().Pause(); }
volatile UInt32* GetStopWatchCountAddress(void) { return D().CountAddress(); }

void WriteToRedLED(UInt32 value) { D().SetRed(value != 0); }
void WriteToGreenLED(UInt32 value) { D().SetGreen(value != 0); }
void writeToBinaryLEDs(UInt32 value) { D().SetDisplay(static_cast<UInt8>(value & 0xFU)); }

uint32_t HostRegisterRead(uint32_t address, unsigned width) {
  if (address == kl46z::PIT_CVAL0.address && width == 32) {
    return D().TimerSample();
  }
  D().OtherHardwareAccess();
  return 0;
}
void HostRegisterWrite(uint32_t, unsigned, uint32_t) { D().OtherHardwareAccess(); }
void HostMaskInterrupts(void) { D().OtherHardwareAccess(); }
void HostUnmaskInterrupts(void) { D().OtherHardwareAccess(); }
}
