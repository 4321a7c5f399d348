// PORT pin interrupt example: the push buttons SW1 (PTC3) and SW3 (PTC12)
// as GPIO inputs with their pull-ups, each interrupting on its falling
// edge (the press) through IRQ 31, PORTC_PORTD. SW1 counts up, SW3 sets the
// count back to 0; the count is shown on the LCD (0 to 9999, then 0 again)
// and printed on the console.
//
// A contact bounces for a few milliseconds when it closes and opens, and
// each bounce is another falling edge. A press counts only when SW1 has
// been released for kDebounceMs before it: SysTick samples the pin every
// millisecond, and any edge starts the quiet time again.
#include <stdint.h>

#include "board/registers.h"
#include "board/registers_core.h"
#include "board/registers_port.h"
#include "board/vectors.h"
#include "examples/common/console.h"
#include "examples/common/lcd.h"

namespace {

constexpr uint32_t kCoreClockHz = 48000000;
constexpr uint32_t kTicksPerSecond = 1000;
constexpr uint32_t kDebounceMs = 30;

constexpr uint32_t kCsrEnable = 1U << 0;
constexpr uint32_t kCsrTickInt = 1U << 1;
constexpr uint32_t kCsrClkSourceCore = 1U << 2;

constexpr uint32_t kScgc5PortC = 1U << 11;
// IRQC 1010 (interrupt on falling edge), MUX 1 (GPIO), PE and PS (pull-up).
constexpr uint32_t kPcrButton = (0xAU << 16) | (1U << 8) | (1U << 1) | (1U << 0);
constexpr uint32_t kSw1 = 1U << 3;
constexpr uint32_t kSw3 = 1U << 12;
constexpr uint32_t kIrqPortCD = 31;

// Shared by the handlers and the main loop; each is one aligned word.
volatile uint32_t g_count = 0;
volatile uint32_t g_sw1_quiet_ms = kDebounceMs;  // released before the start: the first press counts

void StartTick() {
  using namespace kl46z;
  SYST_RVR.write(kCoreClockHz / kTicksPerSecond - 1U);
  SYST_CVR.write(0);
  SYST_CSR.write(kCsrClkSourceCore | kCsrTickInt | kCsrEnable);
}

void InitButtons() {
  using namespace kl46z;
  SIM_SCGC5.set(kScgc5PortC);
  PORTC_PCR3.write(kPcrButton);
  PORTC_PCR12.write(kPcrButton);
  PORTC_ISFR.write(kSw1 | kSw3);  // nothing from before the set-up
  NVIC_ICPR.write(1U << kIrqPortCD);
  NVIC_ISER.write(1U << kIrqPortCD);
}

void Show(uint32_t count) {
  lcd::ShowNumber(count, false);
  console::Write("count ");
  console::WriteDecimal(count);
  console::Write("\r\n");
}

}  // namespace

extern "C" void SysTick_Handler(void) {
  const bool released = (kl46z::GPIOC_PDIR.read() & kSw1) != 0;
  const uint32_t quiet = g_sw1_quiet_ms;
  g_sw1_quiet_ms = !released ? 0 : (quiet < kDebounceMs ? quiet + 1U : quiet);
}

extern "C" void PORTC_PORTD_IRQHandler(void) {
  const uint32_t flags = kl46z::PORTC_ISFR.read();
  kl46z::PORTC_ISFR.write(flags);  // the flags seen, cleared
  if ((flags & kSw1) != 0) {
    if (g_sw1_quiet_ms >= kDebounceMs) {
      g_count = g_count == 9999U ? 0 : g_count + 1U;
    }
    g_sw1_quiet_ms = 0;
  }
  if ((flags & kSw3) != 0) {
    g_count = 0;
  }
}

int main() {
  console::Init();
  lcd::Init();
  console::Write("PORT interrupt example: SW1 counts up, SW3 resets the count\r\n");
  StartTick();
  InitButtons();
  uint32_t shown = 0;
  Show(shown);
  for (;;) {
    const uint32_t count = g_count;
    if (count != shown) {
      shown = count;
      Show(shown);
    }
    __asm__ volatile("wfi");
  }
}
