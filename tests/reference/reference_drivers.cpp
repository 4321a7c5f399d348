// The driver interface of drivers/drivers.h over the model of the drivers,
// and the register bus behind RandomNibble's timer read.
#include "tests/reference/reference_drivers.h"

#include <string>
#include <utility>

#include "board/registers.h"
#include "drivers/drivers.h"

namespace quillop::reference::detail {

ModelDrivers& ModelDrivers::instance() {
  static ModelDrivers model;
  return model;
}

void ModelDrivers::Begin(const Observation& observation) {
  observation_ = &observation;
  nextWait_ = 0;
  nextTimerRead_ = 0;
  handedOver_ = 0;
  receiveQueue_.clear();
  count_ = 0;
  running_ = false;
  leds_ = Leds{};
  timeline_ = LedTimeline{};
  printed_.clear();
}

Prediction ModelDrivers::Finish(std::string contradiction) {
  Prediction prediction;
  prediction.printed = printed_;
  prediction.leds = timeline_.moments();
  if (observation_->printedBeforeReset) {
    const std::size_t cut = *observation_->printedBeforeReset;
    if (cut <= prediction.printed.size()) {
      prediction.printed.resize(cut);
    } else if (contradiction.empty()) {
      contradiction = "the board printed " + std::to_string(cut) +
                      " characters before the reset, the game only " +
                      std::to_string(prediction.printed.size());
    }
    prediction.leds = timeline_.Until(cut);
  }
  prediction.contradiction = std::move(contradiction);
  return prediction;
}

// The receive handler enqueues every byte the UART hands over; with 80
// waiting the byte is lost and the queue keeps the ones it has.
void ModelDrivers::HandOverUntil(std::uint32_t handedOver) {
  if (handedOver < handedOver_ || handedOver > observation_->received.size()) {
    throw Contradiction{"a wait ended after " + std::to_string(handedOver) +
                        " bytes were handed over, out of order or beyond the " +
                        std::to_string(observation_->received.size()) + " received"};
  }
  for (; handedOver_ < handedOver; ++handedOver_) {
    if (receiveQueue_.size() < kReceiveCapacity) {
      receiveQueue_.push_back(observation_->received[handedOver_]);
    }
  }
}

std::uint8_t ModelDrivers::GetChar() {
  if (nextWait_ == observation_->waits.size()) {
    throw EndOfObservation{};
  }
  const Wait& wait = observation_->waits[nextWait_];
  HandOverUntil(wait.handedOver);
  if (receiveQueue_.empty()) {
    throw Contradiction{"wait " + std::to_string(nextWait_) +
                        " took a key while the receive queue was empty"};
  }
  ++nextWait_;
  if (running_) {
    count_ = count_ + wait.ticks;
  }
  const std::uint8_t key = receiveQueue_.front();
  receiveQueue_.pop_front();
  return key;
}

void ModelDrivers::PutChar(std::uint8_t character) { printed_.push_back(static_cast<char>(character)); }

void ModelDrivers::SetLeds(const Leds& leds) {
  leds_ = leds;
  timeline_.Change(printed_.size(), leds_);
}

std::uint32_t ModelDrivers::ReadTimer() {
  if (nextTimerRead_ == observation_->timerReads.size()) {
    throw Contradiction{"the game read the timer more often than the board did"};
  }
  return observation_->timerReads[nextTimerRead_++];
}

}  // namespace quillop::reference::detail

namespace {

using quillop::reference::Leds;
using quillop::reference::detail::ModelDrivers;

ModelDrivers& Model() { return ModelDrivers::instance(); }

template <typename Change>
void ChangeLeds(Change change) {
  Leds leds = Model().leds();
  change(leds);
  Model().SetLeds(leds);
}

char HexDigit(UInt32 value) { return "0123456789ABCDEF"[value & 0xFU]; }

}  // namespace

extern "C" {

// The set-ups make the LED pins outputs without writing a level, so each
// pin drives its reset level, low: the active-low lamps (red, green,
// display bits 0 and 1) light until the game's first writes.
void initOnboardLEDs(void) {
  ChangeLeds([](Leds& leds) {
    leds.red = true;
    leds.green = true;
  });
}
void initBinaryLEDs(void) {
  ChangeLeds([](Leds& leds) { leds.display = 0x3; });
}
void Init_UART0_IRQ(void) {}
void Init_PIT_IRQ(void) {}

Int8 GetChar(void) { return static_cast<Int8>(Model().GetChar()); }
void PutChar(Int8 character) { Model().PutChar(static_cast<UInt8>(character)); }

// At most capacity - 1 characters, fewer if a NUL comes first; capacity 0
// gives no bound.
void PutStringSB(const Int8* string, UInt32 capacity) {
  for (UInt32 remaining = capacity; remaining != 1; ++string) {
    --remaining;
    if (*string == '\0') {
      return;
    }
    PutChar(*string);
  }
}

void PutNumUB(UInt32 value) {
  for (const char digit : std::to_string(value & 0xFFU)) {
    PutChar(digit);
  }
}

void PutNumHex(UInt32 value) {
  for (unsigned shift = 32; shift != 0;) {
    shift -= 4;
    PutChar(HexDigit(value >> shift));
  }
}

void StartStopWatch(void) { Model().StartStopWatch(); }
UInt32 PauseStopWatch(void) { return Model().PauseStopWatch(); }
volatile UInt32* GetStopWatchCountAddress(void) { return Model().CountAddress(); }

void WriteToRedLED(UInt32 value) {
  ChangeLeds([value](Leds& leds) { leds.red = value != 0; });
}
void WriteToGreenLED(UInt32 value) {
  ChangeLeds([value](Leds& leds) { leds.green = value != 0; });
}
void writeToBinaryLEDs(UInt32 value) {
  ChangeLeds([value](Leds& leds) { leds.display = static_cast<UInt8>(value & 0xFU); });
}

// The game's one register access: RandomNibble's read of PIT_CVAL0.
uint32_t HostRegisterRead(uint32_t address, unsigned width) {
  if (address != kl46z::PIT_CVAL0.address || width != 32) {
    throw quillop::reference::detail::Contradiction{"the game read a register other than PIT_CVAL0"};
  }
  return Model().ReadTimer();
}
void HostRegisterWrite(uint32_t, unsigned, uint32_t) {
  throw quillop::reference::detail::Contradiction{"the game wrote a register"};
}
void HostMaskInterrupts(void) {}
void HostUnmaskInterrupts(void) {}

}  // extern "C"
