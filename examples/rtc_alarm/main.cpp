// RTC example: the seconds counter on ERCLK32K, here RTC_CLKIN (PTC1), the
// FRDM-KL46Z's 32.768 kHz, and an alarm 5 s after it starts. The seconds
// interrupt prints each second, the alarm interrupt "alarm".
//
// (The LPO is ERCLK32K's other source on this board, but the prescaler
// always divides by 32768: on the 1 kHz LPO a "second" would last 32.768 s.)
#include <stdint.h>

#include "board/registers.h"
#include "board/registers_rtc.h"
#include "board/vectors.h"
#include "examples/common/console.h"

namespace {

constexpr uint32_t kAlarmSecond = 5;

constexpr uint32_t kScgc5PortC = 1U << 11;
constexpr uint32_t kScgc6Rtc = 1U << 29;
constexpr uint32_t kSopt1Osc32kSelField = 3U << 18;
constexpr uint32_t kSopt1Osc32kSelRtcClkin = 2U << 18;
constexpr uint32_t kPcrAlt1 = 1U << 8;  // PTC1: RTC_CLKIN

constexpr uint32_t kSrTif = 1U << 0;   // time invalid: set after power-on
constexpr uint32_t kSrTaf = 1U << 2;
constexpr uint32_t kSrTce = 1U << 4;   // the counter runs
constexpr uint32_t kIerTaie = 1U << 2;
constexpr uint32_t kIerTsie = 1U << 4;
constexpr uint32_t kRtcAlarmIrq = 20;
constexpr uint32_t kRtcSecondsIrq = 21;

// Written by the handlers, read by the main loop.
volatile uint32_t g_second = 0;
volatile bool g_alarm = false;

void SelectRtcClock() {
  using namespace kl46z;
  SIM_SCGC5.set(kScgc5PortC);
  PORTC_PCR1.write(kPcrAlt1);
  SIM_SOPT1.write((SIM_SOPT1.read() & ~kSopt1Osc32kSelField) | kSopt1Osc32kSelRtcClkin);
  SIM_SCGC6.set(kScgc6Rtc);  // the RTC's registers answer only with it on
}

void StartRtc() {
  using namespace kl46z;
  // TSR and TPR take writes only while the counter is stopped; writing TSR
  // also clears TIF (and TOF), which otherwise hold the counter at 0.
  RTC_SR.write(0);
  RTC_TPR.write(0);
  RTC_TSR.write(0);
  // TAF sets when TSR equals TAR and increments: TAR = 4 rings as TSR
  // becomes 5.
  RTC_TAR.write(kAlarmSecond - 1U);
  RTC_IER.write(kIerTaie | kIerTsie);
  NVIC_ISER.write((1U << kRtcAlarmIrq) | (1U << kRtcSecondsIrq));
  RTC_SR.write(kSrTce);
}

}  // namespace

// The seconds interrupt has no flag to clear: it fires once per increment.
extern "C" void RTC_Seconds_IRQHandler(void) { g_second = kl46z::RTC_TSR.read(); }

extern "C" void RTC_IRQHandler(void) {
  using namespace kl46z;
  if ((RTC_SR.read() & kSrTaf) != 0U) {
    // Writing TAR clears TAF; the alarm is wanted once, so it goes off too.
    RTC_IER.write(kIerTsie);
    RTC_TAR.write(0);
    g_alarm = true;
  }
}

int main() {
  console::Init();
  console::Write("RTC example: seconds from RTC_CLKIN, the alarm at 5 s\r\n");
  SelectRtcClock();
  if ((kl46z::RTC_SR.read() & kSrTif) != 0U) {
    console::Write("time invalid after power-on: set to 0\r\n");
  }
  StartRtc();
  uint32_t printed = 0;
  for (;;) {
    const uint32_t second = g_second;
    if (second != printed) {
      printed = second;
      console::WriteDecimal(second);
      console::Write(" s\r\n");
    }
    if (g_alarm) {
      g_alarm = false;
      console::Write("alarm\r\n");
    }
    __asm__ volatile("wfi");
  }
}
