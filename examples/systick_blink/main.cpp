// SysTick example: a 1 ms tick from the core clock, and the green LED
// (PTD5, lit when driven low) toggled every 500 ms by the main loop, which
// reports each change on the console with the tick count it happened at.
#include <stdint.h>

#include "board/registers.h"
#include "board/registers_core.h"
#include "board/vectors.h"
#include "examples/common/console.h"

namespace {

constexpr uint32_t kCoreClockHz = 48000000;
constexpr uint32_t kTicksPerSecond = 1000;
constexpr uint32_t kBlinkHalfPeriodMs = 500;

constexpr uint32_t kCsrEnable = 1U << 0;
constexpr uint32_t kCsrTickInt = 1U << 1;
constexpr uint32_t kCsrClkSourceCore = 1U << 2;
constexpr uint32_t kShpr3SysTickPriorityField = 0xC0000000;

constexpr uint32_t kScgc5PortD = 1U << 12;
constexpr uint32_t kPcrGpio = 0x00000100;  // MUX = 1
constexpr uint8_t kGreenLed = 1U << 5;     // PTD5

// Written by the handler, read by the main loop: one aligned word, so each
// read sees a whole value.
volatile uint32_t g_milliseconds = 0;

void StartTick() {
  using namespace kl46z;
  SCB_SHPR3.clear(kShpr3SysTickPriorityField);  // the highest priority
  SYST_RVR.write(kCoreClockHz / kTicksPerSecond - 1U);
  SYST_CVR.write(0);  // any write clears it, so the first period is whole
  SYST_CSR.write(kCsrClkSourceCore | kCsrTickInt | kCsrEnable);
}

void InitGreenLed() {
  using namespace kl46z;
  SIM_SCGC5.set(kScgc5PortD);
  PORTD_PCR5.write(kPcrGpio);
  GPIOD_PSOR.write(kGreenLed);  // off before it becomes an output
  GPIOD_PDDR.write(static_cast<uint8_t>(GPIOD_PDDR.read() | kGreenLed));
}

void SetGreenLed(bool on) {
  if (on) {
    kl46z::GPIOD_PCOR.write(kGreenLed);
  } else {
    kl46z::GPIOD_PSOR.write(kGreenLed);
  }
}

}  // namespace

extern "C" void SysTick_Handler(void) { g_milliseconds = g_milliseconds + 1U; }

int main() {
  console::Init();
  InitGreenLed();
  console::Write("SysTick example: the green LED toggles every 500 ms\r\n");
  StartTick();
  bool on = false;
  uint32_t next_toggle_ms = kBlinkHalfPeriodMs;
  for (;;) {
    const uint32_t now = g_milliseconds;
    if (now - next_toggle_ms < 0x80000000U) {  // now has reached next_toggle_ms
      on = !on;
      SetGreenLed(on);
      console::Write(on ? "green on at " : "green off at ");
      console::WriteDecimal(now);
      console::Write(" ms\r\n");
      next_toggle_ms += kBlinkHalfPeriodMs;
    }
    __asm__ volatile("wfi");
  }
}
