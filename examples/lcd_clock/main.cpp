// SLCD example: a mm:ss clock on the board's segment LCD, counted from
// SysTick's 1 ms tick. The colon is lit for the first half of every second
// and dark for the second; each new second is also printed on the console.
// After 59:59 the clock starts again at 00:00.
//
// SW1 (PTC3) stops the clock and starts it again, SW3 (PTC12) sets it back
// to 00:00. The buttons are sampled every tick as GPIO inputs with their
// pull-ups; a press counts once it has held for kDebounceMs, so a contact's
// bounces make no second press. A stopped clock shows its colon steady.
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
constexpr uint32_t kColonLitMs = 500;
constexpr uint32_t kSecondsPerHour = 3600;
constexpr uint32_t kMsPerHour = kSecondsPerHour * kTicksPerSecond;
constexpr uint32_t kDebounceMs = 20;

constexpr uint32_t kCsrEnable = 1U << 0;
constexpr uint32_t kCsrTickInt = 1U << 1;
constexpr uint32_t kCsrClkSourceCore = 1U << 2;
constexpr uint32_t kShpr3SysTickPriorityField = 0xC0000000;

constexpr uint32_t kScgc5PortC = 1U << 11;
constexpr uint32_t kPcrGpioPullUp = (1U << 8) | (1U << 1) | (1U << 0);  // MUX 1, PE, PS
constexpr uint32_t kSw1 = 1U << 3;
constexpr uint32_t kSw3 = 1U << 12;

// A push button sampled once a tick: pressed() is true once per press.
class Button {
 public:
  constexpr explicit Button(uint32_t mask) : mask_(mask) {}
  bool pressed(uint32_t pins) {
    if ((pins & mask_) != 0) {  // released: the pull-up holds the pin high
      low_ms_ = 0;
      return false;
    }
    if (low_ms_ > kDebounceMs) {
      return false;
    }
    ++low_ms_;
    return low_ms_ > kDebounceMs;
  }

 private:
  uint32_t mask_;
  uint32_t low_ms_ = 0;
};

// Kept by the handler, read by the main loop, each one aligned word: the
// time within the hour, and whether the clock runs.
volatile uint32_t g_clock_ms = 0;
volatile bool g_running = true;

// The handler's alone (constant-initialised: no constructor runs).
Button g_sw1(kSw1);
Button g_sw3(kSw3);

void StartTick() {
  using namespace kl46z;
  SCB_SHPR3.clear(kShpr3SysTickPriorityField);
  SYST_RVR.write(kCoreClockHz / kTicksPerSecond - 1U);
  SYST_CVR.write(0);
  SYST_CSR.write(kCsrClkSourceCore | kCsrTickInt | kCsrEnable);
}

void InitButtons() {
  using namespace kl46z;
  SIM_SCGC5.set(kScgc5PortC);
  PORTC_PCR3.write(kPcrGpioPullUp);
  PORTC_PCR12.write(kPcrGpioPullUp);
}

void ShowTime(uint32_t seconds) {
  const uint32_t minutes = seconds / 60U;
  const uint32_t secs = seconds % 60U;
  lcd::ShowNumber(minutes * 100U + secs, true);
}

void PrintTime(const char* before, uint32_t seconds) {
  const uint32_t minutes = seconds / 60U;
  const uint32_t secs = seconds % 60U;
  console::Write(before);
  console::WriteChar(static_cast<char>('0' + minutes / 10U));
  console::WriteChar(static_cast<char>('0' + minutes % 10U));
  console::WriteChar(':');
  console::WriteChar(static_cast<char>('0' + secs / 10U));
  console::WriteChar(static_cast<char>('0' + secs % 10U));
  console::Write("\r\n");
}

}  // namespace

extern "C" void SysTick_Handler(void) {
  const uint32_t pins = kl46z::GPIOC_PDIR.read();
  if (g_sw1.pressed(pins)) {
    g_running = !g_running;
  }
  if (g_sw3.pressed(pins)) {
    g_clock_ms = 0;
  } else if (g_running) {
    const uint32_t next = g_clock_ms + 1U;
    g_clock_ms = next == kMsPerHour ? 0 : next;
  }
}

int main() {
  console::Init();
  lcd::Init();
  InitButtons();
  console::Write("SLCD example: a mm:ss clock on the LCD, the colon blinking each second\r\n");
  console::Write("SW1 stops and starts it, SW3 sets it to 00:00\r\n");
  uint32_t shown_seconds = 0;
  bool colon = true;
  bool running = true;
  ShowTime(shown_seconds);
  lcd::ShowColon(colon);
  PrintTime("", shown_seconds);
  StartTick();
  for (;;) {
    const uint32_t now = g_clock_ms;
    const bool now_running = g_running;
    const uint32_t seconds = now / kTicksPerSecond;
    const bool lit = !now_running || now % kTicksPerSecond < kColonLitMs;
    const bool new_second = seconds != shown_seconds;
    if (new_second) {
      shown_seconds = seconds;
      ShowTime(seconds);
    }
    if (lit != colon) {
      colon = lit;
      lcd::ShowColon(colon);
    }
    // The console after the LCD, which its bytes would otherwise hold up.
    if (now_running != running) {
      running = now_running;
      PrintTime(running ? "started at " : "stopped at ", seconds);
    }
    if (new_second) {
      PrintTime("", seconds);
    }
    __asm__ volatile("wfi");
  }
}
