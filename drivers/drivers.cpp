// The stopwatch operations and the LED routines.
#include "drivers/drivers.h"

#include "board/registers.h"
#include "drivers/driver_data.h"

using namespace kl46z;

// Stopwatch. Main loop: only single volatile accesses of Count and
// RunStopWatch, no lock; PIT_ISR adds to Count while RunStopWatch is set.

extern "C" void StartStopWatch(void) { MyData.RunStopWatch = 1; }

// The flag is cleared before Count is read, so no tick can land after the
// read: the value returned stays in Count until the next start or reset.
extern "C" UInt32 PauseStopWatch(void) {
  MyData.RunStopWatch = 0;
  return MyData.Count;
}

extern "C" volatile UInt32* GetStopWatchCountAddress(void) { return &MyData.Count; }

// LEDs. Main loop. Pin levels change only through the set-output (PSOR) and
// clear-output (PCOR) registers, one pin's mask per write, so the red LED and
// the display, both on port E, never disturb each other.

namespace {

constexpr UInt32 kScgc5PortD = 1UL << 12;
constexpr UInt32 kScgc5PortE = 1UL << 13;
constexpr UInt32 kPcrMuxGpio = 0x100;  // MUX = 1

constexpr UInt32 kRedLed = 1UL << 29;  // PTE29, lit by a low level
constexpr UInt8 kGreenLed = 1U << 5;   // PTD5, lit by a low level

// The display pins for bits 0..3 of the value; bits 0 and 1 drive their pin
// low when set, bits 2 and 3 drive theirs high.
struct DisplayPin {
  UInt32 mask;
  bool highWhenSet;
};
constexpr DisplayPin kDisplayPins[] = {
    {1UL << 19, false},  // bit 0, PTE19
    {1UL << 17, false},  // bit 1, PTE17
    {1UL << 6, true},    // bit 2, PTE6
    {1UL << 3, true},    // bit 3, PTE3
};
constexpr UInt32 kDisplayPinMask = 0xA0048;
static_assert(((1UL << 19) | (1UL << 17) | (1UL << 6) | (1UL << 3)) == kDisplayPinMask,
              "display pins");

}  // namespace

// Set-up, interrupts masked.
extern "C" void initOnboardLEDs(void) {
  SIM_SCGC5.set(kScgc5PortD);
  SIM_SCGC5.set(kScgc5PortE);
  PORTD_PCR5.set(kPcrMuxGpio);
  GPIOD_PDDR.set(kGreenLed);
  PORTE_PCR29.set(kPcrMuxGpio);
  GPIOE_PDDR.set(kRedLed);
}

// Set-up, interrupts masked; needs the port E clock from initOnboardLEDs.
// The display pins' control registers are written whole.
extern "C" void initBinaryLEDs(void) {
  PORTE_PCR19.write(kPcrMuxGpio);
  PORTE_PCR17.write(kPcrMuxGpio);
  PORTE_PCR6.write(kPcrMuxGpio);
  PORTE_PCR3.write(kPcrMuxGpio);
  GPIOE_PDDR.set(kDisplayPinMask);  // PTE29 stays an output
}

extern "C" void WriteToRedLED(UInt32 value) {
  if (value != 0) {
    GPIOE_PCOR.write(kRedLed);
  } else {
    GPIOE_PSOR.write(kRedLed);
  }
}

extern "C" void WriteToGreenLED(UInt32 value) {
  if (value != 0) {
    GPIOD_PCOR.write(kGreenLed);
  } else {
    GPIOD_PSOR.write(kGreenLed);
  }
}

// Writes all four pins, bit 0 first, so the display shows exactly the low four
// bits whatever it showed before; bits 4..31 are ignored.
extern "C" void writeToBinaryLEDs(UInt32 value) {
  UInt32 bits = value;
  for (const DisplayPin& pin : kDisplayPins) {
    const bool set = (bits & 1U) != 0;
    bits >>= 1U;
    if (set == pin.highWhenSet) {
      GPIOE_PSOR.write(pin.mask);
    } else {
      GPIOE_PCOR.write(pin.mask);
    }
  }
}
