// PIT example: two chained channels. Channel 0 expires every millisecond
// of the 24 MHz bus clock; channel 1, chained to it (TCTRL1[CHN]), counts
// those expiries and interrupts once every 1000 of them: each second. The
// handler toggles the red LED (PTE29, lit when driven low), the main loop
// prints the second.
#include <stdint.h>

#include "board/clock_rates.h"
#include "board/registers.h"
#include "board/registers_pit.h"
#include "board/vectors.h"
#include "examples/common/console.h"

namespace {

constexpr uint32_t kChannel0Hz = 1000;
constexpr uint32_t kLoad0 = kBusClockHz / kChannel0Hz - 1U;  // a period is LDVAL + 1 cycles
static_assert(kLoad0 == 23999, "1 ms at the 24 MHz bus clock");
// Chained, a period is LDVAL1 + 1 of channel 0's.
constexpr uint32_t kLoad1 = kChannel0Hz - 1U;

constexpr uint32_t kScgc5PortE = 1U << 13;
constexpr uint32_t kScgc6Pit = 1U << 23;
constexpr uint32_t kPcrGpio = 1U << 8;
constexpr uint32_t kRedLed = 1U << 29;

constexpr uint32_t kMcrRun = 0;  // MDIS = 0: the module's clock on; FRZ = 0
constexpr uint32_t kTctrlTen = 1U << 0;
constexpr uint32_t kTctrlTie = 1U << 1;
constexpr uint32_t kTctrlChn = 1U << 2;
constexpr uint32_t kTflgTif = 1U << 0;  // write one to clear
constexpr uint32_t kPitIrq = 22;

volatile uint32_t g_seconds = 0;  // written by the handler only

void InitRedLed() {
  using namespace kl46z;
  SIM_SCGC5.set(kScgc5PortE);
  PORTE_PCR29.write(kPcrGpio);
  GPIOE_PSOR.write(kRedLed);  // off before it becomes an output
  GPIOE_PDDR.write(GPIOE_PDDR.read() | kRedLed);
}

void StartTimers() {
  using namespace kl46z;
  SIM_SCGC6.set(kScgc6Pit);
  PIT_MCR.write(kMcrRun);
  PIT_TCTRL0.write(0);
  PIT_TCTRL1.write(0);
  PIT_LDVAL0.write(kLoad0);
  PIT_LDVAL1.write(kLoad1);
  PIT_TFLG1.write(kTflgTif);
  NVIC_ISER.write(1U << kPitIrq);
  // The chained channel first, so that it sees channel 0's first expiry.
  // Channel 0 interrupts nothing: only its expiries matter.
  PIT_TCTRL1.write(kTctrlChn | kTctrlTie | kTctrlTen);
  PIT_TCTRL0.write(kTctrlTen);
}

}  // namespace

extern "C" void PIT_IRQHandler(void) {
  using namespace kl46z;
  PIT_TFLG1.write(kTflgTif);
  const uint32_t seconds = g_seconds + 1U;
  g_seconds = seconds;
  if ((seconds & 1U) != 0U) {
    GPIOE_PCOR.write(kRedLed);
  } else {
    GPIOE_PSOR.write(kRedLed);
  }
}

int main() {
  console::Init();
  InitRedLed();
  console::Write("PIT example: channel 1 chained to channel 0's 1 ms, an interrupt every second\r\n");
  StartTimers();
  uint32_t printed = 0;
  for (;;) {
    const uint32_t seconds = g_seconds;
    if (seconds != printed) {
      printed = seconds;
      console::WriteDecimal(seconds);
      console::Write(seconds == 1U ? " second, red " : " seconds, red ");
      console::Write((seconds & 1U) != 0U ? "on\r\n" : "off\r\n");
    }
    __asm__ volatile("wfi");
  }
}
