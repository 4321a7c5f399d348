// TPM example: edge-aligned PWM from TPM0 on the red LED (PTE29, TPM0_CH2)
// and the green LED (PTD5, TPM0_CH5) at 1 kHz. The red duty steps 0, 25,
// 50, 75, 100 % every 500 ms and round again, the green one the other way,
// so the two cross-fade; each step is printed. The 500 ms are counted in
// TPM0's own overflows, 500 of them at 1 kHz.
#include <stdint.h>

#include "board/registers.h"
#include "board/registers_tpm.h"
#include "board/vectors.h"
#include "examples/common/console.h"

namespace {

// TPMSRC = 01 with SOPT2[PLLFLLSEL] = 1 (the console sets it for UART0):
// MCGPLLCLK / 2 = 48 MHz; / 16 = 3 MHz; 3000 counts = a 1 kHz period.
constexpr uint32_t kTpmClockHz = 48000000;
constexpr uint32_t kPrescaleDivider = 16;
constexpr uint32_t kPwmHz = 1000;
constexpr uint32_t kPeriodCounts = kTpmClockHz / kPrescaleDivider / kPwmHz;
static_assert(kPeriodCounts == 3000, "MOD + 1 counts a period");
constexpr uint32_t kStepPeriods = 500;  // 500 ms

constexpr uint32_t kScgc5PortD = 1U << 12;
constexpr uint32_t kScgc5PortE = 1U << 13;
constexpr uint32_t kScgc6Tpm0 = 1U << 24;
constexpr uint32_t kSopt2TpmSrcField = 3U << 24;
constexpr uint32_t kSopt2TpmSrcPllFll = 1U << 24;
constexpr uint32_t kPcrAlt3 = 3U << 8;  // PTE29: TPM0_CH2
constexpr uint32_t kPcrAlt4 = 4U << 8;  // PTD5: TPM0_CH5

constexpr uint32_t kScTof = 1U << 7;   // write one to clear
constexpr uint32_t kScToie = 1U << 6;
constexpr uint32_t kScCmodCounterClock = 1U << 3;
constexpr uint32_t kScPsDiv16 = 4U;
constexpr uint32_t kScRunning = kScToie | kScCmodCounterClock | kScPsDiv16;
// MSB:MSA = 10 edge-aligned PWM, ELSB:ELSA = 01 low-true pulses: the pin is
// low from the start of a period until the count reaches CnV. The LEDs are
// lit when their pin is low, so CnV counts the lit part of each period;
// CnV = 0 never lights it, CnV > MOD lights it all the time.
constexpr uint32_t kCnscEdgePwmLowTrue = (1U << 5) | (1U << 2);
constexpr uint32_t kTpm0Irq = 17;

constexpr uint32_t kDutySteps[] = {0, 25, 50, 75, 100};
constexpr uint32_t kStepCount = sizeof kDutySteps / sizeof kDutySteps[0];

volatile uint32_t g_periods = 0;  // written by the handler only

uint32_t ValueForDuty(uint32_t percent) { return kPeriodCounts * percent / 100U; }

void StartPwm() {
  using namespace kl46z;
  SIM_SCGC5.set(kScgc5PortD | kScgc5PortE);
  SIM_SCGC6.set(kScgc6Tpm0);
  SIM_SOPT2.write((SIM_SOPT2.read() & ~kSopt2TpmSrcField) | kSopt2TpmSrcPllFll);
  // PS and CPWMS can only change while the counter is off.
  TPM0_SC.write(0);
  TPM0_CNT.write(0);  // any write clears it
  TPM0_MOD.write(kPeriodCounts - 1U);
  TPM0_C2SC.write(kCnscEdgePwmLowTrue);
  TPM0_C5SC.write(kCnscEdgePwmLowTrue);
  TPM0_C2V.write(ValueForDuty(kDutySteps[0]));
  TPM0_C5V.write(ValueForDuty(kDutySteps[kStepCount - 1U]));
  // The pins go to the TPM only now, so neither LED flashes on the way.
  PORTE_PCR29.write(kPcrAlt3);
  PORTD_PCR5.write(kPcrAlt4);
  NVIC_ISER.write(1U << kTpm0Irq);
  TPM0_SC.write(kScTof | kScRunning);
}

void PrintDuty(uint32_t red, uint32_t green) {
  console::Write("red ");
  console::WriteDecimal(red);
  console::Write(" %, green ");
  console::WriteDecimal(green);
  console::Write(" %\r\n");
}

}  // namespace

extern "C" void TPM0_IRQHandler(void) {
  kl46z::TPM0_SC.write(kScTof | kScRunning);  // TOF is write-one-to-clear
  g_periods = g_periods + 1U;
}

int main() {
  console::Init();
  console::Write("TPM example: red and green LEDs at 1 kHz PWM, the duty stepping every 500 ms\r\n");
  StartPwm();
  uint32_t step = 0;
  PrintDuty(kDutySteps[0], kDutySteps[kStepCount - 1U]);
  uint32_t next_step = kStepPeriods;
  for (;;) {
    if (g_periods - next_step < 0x80000000U) {  // g_periods has reached next_step
      next_step += kStepPeriods;
      step = (step + 1U) % kStepCount;
      const uint32_t red = kDutySteps[step];
      const uint32_t green = kDutySteps[kStepCount - 1U - step];
      // While the counter runs, CnV is buffered and loads at the end of the
      // period: a change never cuts a pulse short.
      kl46z::TPM0_C2V.write(ValueForDuty(red));
      kl46z::TPM0_C5V.write(ValueForDuty(green));
      PrintDuty(red, green);
    }
    __asm__ volatile("wfi");
  }
}
