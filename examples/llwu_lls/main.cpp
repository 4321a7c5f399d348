// LLWU example: the chip sleeps in LLS, where only the LLWU's sources can
// wake it, and LPTMR0 (on the 1 kHz LPO, which runs in LLS) is enabled as
// the LLWU's module source M0 (LLWU_ME[WUME0]). It wakes the chip every
// 2 s; the LPTMR0 handler takes LLWU_F3 before clearing TCF, which clears
// the module's flag MWUF0 with it, and the main loop prints the wake-up
// and its source.
#include <stdint.h>

#include "board/clock_setup.h"
#include "board/registers.h"
#include "board/registers_core.h"
#include "board/registers_lptmr.h"
#include "board/registers_power.h"
#include "board/vectors.h"
#include "examples/common/console.h"

namespace {

constexpr uint32_t kLpoHz = 1000;
constexpr uint32_t kWakePeriodMs = 2000;
constexpr uint32_t kCompare = kLpoHz * kWakePeriodMs / 1000U - 1U;  // CMR + 1 counts

constexpr uint32_t kScgc5Lptmr = 1U << 0;
constexpr uint32_t kPsrPcsLpo = 1U;
constexpr uint32_t kPsrPbyp = 1U << 2;
constexpr uint32_t kCsrTen = 1U << 0;
constexpr uint32_t kCsrTie = 1U << 6;
constexpr uint32_t kCsrTcf = 1U << 7;  // write one to clear
constexpr uint32_t kLptmr0Irq = 28;

constexpr uint8_t kPmprotAlls = 1U << 3;  // LLS allowed
constexpr uint8_t kPmctrlStopmLls = 3U;   // STOPM = 011
constexpr uint8_t kPmctrlStopa = 1U << 3;
constexpr uint8_t kMeWume0 = 1U << 0;     // M0: LPTMR0
constexpr uint8_t kF3Mwuf0 = 1U << 0;
constexpr uint32_t kScrSleepDeep = 1U << 2;

// Written by the handler only.
volatile uint32_t g_wakes = 0;
volatile uint8_t g_wake_flags = 0;  // LLWU_F3 as the last wake-up left it

void StartWakeTimer() {
  using namespace kl46z;
  SIM_SCGC5.set(kScgc5Lptmr);
  LPTMR0_CSR.write(0);
  LPTMR0_PSR.write(kPsrPcsLpo | kPsrPbyp);
  LPTMR0_CMR.write(kCompare);
  NVIC_ISER.write(1U << kLptmr0Irq);
  LPTMR0_CSR.write(kCsrTcf | kCsrTie | kCsrTen);
}

void PrepareLls() {
  using namespace kl46z;
  LLWU_ME.write(kMeWume0);
  SMC_PMPROT.write(kPmprotAlls);  // one write after reset
  SMC_PMCTRL.write(kPmctrlStopmLls);
  (void)SMC_PMCTRL.read();  // the write has reached the SMC before WFI
  SCB_SCR.set(kScrSleepDeep);
}

}  // namespace

extern "C" void LPTMR0_IRQHandler(void) {
  g_wake_flags = kl46z::LLWU_F3.read();
  kl46z::LPTMR0_CSR.write(kCsrTcf | kCsrTie | kCsrTen);  // MWUF0 clears with TCF
  g_wakes = g_wakes + 1U;
}

int main() {
  console::Init();
  console::Write("LLWU example: LLS, woken through the LLWU by LPTMR0 every 2 s\r\n");
  PrepareLls();
  console::Flush();  // UART0's clock stops in LLS
  StartWakeTimer();
  uint32_t reported = 0;
  for (;;) {
    __asm__ volatile("wfi");
    ReturnToPllEngaged();
    if ((kl46z::SMC_PMCTRL.read() & kPmctrlStopa) != 0U) {
      console::Write("LLS aborted\r\n");
    }
    const uint32_t wakes = g_wakes;
    if (wakes != reported) {
      reported = wakes;
      console::Write("woke ");
      console::WriteDecimal(wakes);
      console::Write((g_wake_flags & kF3Mwuf0) != 0U ? ": LLWU M0 (LPTMR0)\r\n"
                                                     : ": not by the LLWU\r\n");
    }
    console::Flush();
  }
}
