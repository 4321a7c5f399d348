// SLCD example: a mm:ss clock on the board's segment LCD, counted from
// SysTick's 1 ms tick. The colon is lit for the first half of every second
// and dark for the second; each new second is also printed on the console.
// After 59:59 the clock starts again at 00:00.
#include <stdint.h>

#include "board/registers.h"
#include "board/registers_core.h"
#include "board/vectors.h"
#include "examples/common/console.h"
#include "examples/common/lcd.h"

namespace {

constexpr uint32_t kCoreClockHz = 48000000;
constexpr uint32_t kTicksPerSecond = 1000;
constexpr uint32_t kColonLitMs = 500;
constexpr uint32_t kSecondsPerHour = 3600;

constexpr uint32_t kCsrEnable = 1U << 0;
constexpr uint32_t kCsrTickInt = 1U << 1;
constexpr uint32_t kCsrClkSourceCore = 1U << 2;
constexpr uint32_t kShpr3SysTickPriorityField = 0xC0000000;

constexpr uint32_t kMsPerHour = kSecondsPerHour * kTicksPerSecond;

// The time within the hour, kept by the handler, read by the main loop: one
// aligned word, so each read sees a whole value.
volatile uint32_t g_clock_ms = 0;

void StartTick() {
  using namespace kl46z;
  SCB_SHPR3.clear(kShpr3SysTickPriorityField);
  SYST_RVR.write(kCoreClockHz / kTicksPerSecond - 1U);
  SYST_CVR.write(0);
  SYST_CSR.write(kCsrClkSourceCore | kCsrTickInt | kCsrEnable);
}

void ShowTime(uint32_t seconds) {
  const uint32_t minutes = seconds / 60U;
  const uint32_t secs = seconds % 60U;
  lcd::ShowNumber(minutes * 100U + secs, true);
}

void PrintTime(uint32_t seconds) {
  const uint32_t minutes = seconds / 60U;
  const uint32_t secs = seconds % 60U;
  console::WriteChar(static_cast<char>('0' + minutes / 10U));
  console::WriteChar(static_cast<char>('0' + minutes % 10U));
  console::WriteChar(':');
  console::WriteChar(static_cast<char>('0' + secs / 10U));
  console::WriteChar(static_cast<char>('0' + secs % 10U));
  console::Write("\r\n");
}

}  // namespace

extern "C" void SysTick_Handler(void) {
  const uint32_t next = g_clock_ms + 1U;
  g_clock_ms = next == kMsPerHour ? 0 : next;
}

int main() {
  console::Init();
  lcd::Init();
  console::Write("SLCD example: a mm:ss clock on the LCD, the colon blinking each second\r\n");
  uint32_t shown_seconds = 0;
  bool colon = true;
  ShowTime(shown_seconds);
  lcd::ShowColon(colon);
  PrintTime(shown_seconds);
  StartTick();
  for (;;) {
    const uint32_t now = g_clock_ms;
    const uint32_t seconds = now / kTicksPerSecond;
    const bool lit = now % kTicksPerSecond < kColonLitMs;
    const bool new_second = seconds != shown_seconds;
    if (new_second) {
      shown_seconds = seconds;
      ShowTime(seconds);
    }
    if (lit != colon) {
      colon = lit;
      lcd::ShowColon(colon);
    }
    if (new_second) {  // after the LCD, which the console's bytes would hold up
      PrintTime(seconds);
    }
    __asm__ volatile("wfi");
  }
}
