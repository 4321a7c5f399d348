// LPTMR example: LPTMR0 counts the 1 kHz LPO, which keeps running in the
// stop modes, and wakes the chip from VLPS once a second. The core sleeps
// in VLPS in between (SLEEPDEEP + WFI with SMC_PMCTRL[STOPM] = VLPS) and
// prints "woke N" after each wake.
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
constexpr uint32_t kWakePeriodMs = 1000;
// With TFC = 0 the counter resets at the increment after it equals CMR, so
// a period is CMR + 1 counts.
constexpr uint32_t kCompare = kLpoHz * kWakePeriodMs / 1000U - 1U;

constexpr uint32_t kScgc5Lptmr = 1U << 0;
constexpr uint32_t kPsrPcsLpo = 1U;        // PCS = 01
constexpr uint32_t kPsrPbyp = 1U << 2;     // every LPO cycle counts
constexpr uint32_t kCsrTen = 1U << 0;
constexpr uint32_t kCsrTie = 1U << 6;
constexpr uint32_t kCsrTcf = 1U << 7;      // write one to clear
constexpr uint32_t kLptmr0Irq = 28;

constexpr uint8_t kPmprotAvlp = 1U << 5;   // VLPR, VLPW and VLPS allowed
constexpr uint8_t kPmctrlStopmVlps = 2U;   // STOPM = 010
constexpr uint8_t kPmctrlStopa = 1U << 3;  // the last stop was aborted
constexpr uint32_t kScrSleepDeep = 1U << 2;

volatile uint32_t g_wakes = 0;  // written by the handler only

void StartWakeTimer() {
  using namespace kl46z;
  SIM_SCGC5.set(kScgc5Lptmr);
  LPTMR0_CSR.write(0);  // off: PSR and CMR may only change while it is
  LPTMR0_PSR.write(kPsrPcsLpo | kPsrPbyp);
  LPTMR0_CMR.write(kCompare);
  NVIC_ISER.write(1U << kLptmr0Irq);
  LPTMR0_CSR.write(kCsrTcf | kCsrTie | kCsrTen);
}

void PrepareVlps() {
  using namespace kl46z;
  SMC_PMPROT.write(kPmprotAvlp);  // one write after reset
  SMC_PMCTRL.write(kPmctrlStopmVlps);
  // Read back, so the write has reached the SMC before the first WFI.
  (void)SMC_PMCTRL.read();
  SCB_SCR.set(kScrSleepDeep);
}

}  // namespace

extern "C" void LPTMR0_IRQHandler(void) {
  kl46z::LPTMR0_CSR.write(kCsrTcf | kCsrTie | kCsrTen);
  g_wakes = g_wakes + 1U;
}

int main() {
  console::Init();
  console::Write("LPTMR example: VLPS, woken by LPTMR0 on the 1 kHz LPO every second\r\n");
  PrepareVlps();
  // UART0's clock stops in VLPS: the last byte must be out first.
  console::Flush();
  StartWakeTimer();
  uint32_t reported = 0;
  for (;;) {
    __asm__ volatile("wfi");
    ReturnToPllEngaged();
    if ((kl46z::SMC_PMCTRL.read() & kPmctrlStopa) != 0U) {
      console::Write("VLPS aborted\r\n");
    }
    const uint32_t wakes = g_wakes;
    if (wakes != reported) {
      reported = wakes;
      console::Write("woke ");
      console::WriteDecimal(wakes);
      console::Write("\r\n");
    }
    console::Flush();
  }
}
