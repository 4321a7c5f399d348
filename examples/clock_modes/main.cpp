// MCG example: the clock generator taken from SystemInit's PEE (PLL engaged
// external, core 48 MHz) down through PBE, FBE, FBI and BLPI to FEI, the
// reset mode, then up again through FEE, FBE and PBE back to PEE, the
// transitions the reference manual's mode diagram allows, each waiting for
// MCG_S to report the switch. In each mode the core clock is measured:
// SysTick counts core cycles over one 10 ms period of LPTMR0 on the 1 kHz
// LPO, a clock the MCG does not touch. The console's UART0 runs from the
// PLL, which stops in the FLL and IRC modes, so the results are kept and
// printed once the chip is back in PEE.
#include <stdint.h>

#include "board/registers.h"
#include "board/registers_core.h"
#include "board/registers_lptmr.h"
#include "board/vectors.h"
#include "examples/common/console.h"

namespace {

constexpr uint32_t kScgc5Lptmr = 1U << 0;
// Ten LPO cycles: 100 core cycles to each 10 kHz of the result, well above
// the few cycles the polling loops add.
constexpr uint32_t kLpoPeriodMs = 10;
constexpr uint32_t kPsrPcsLpo = 0x01;
constexpr uint32_t kPsrPbyp = 0x04;
constexpr uint32_t kCsrTen = 0x01;
constexpr uint32_t kCsrTcf = 0x80;

constexpr uint32_t kSysTickFull = 0x00FFFFFF;
constexpr uint32_t kCsrEnable = 1U << 0;
constexpr uint32_t kCsrClkSourceCore = 1U << 2;

// MCG_C1: CLKS (bits 7:6: 0 FLL or PLL, 1 internal reference, 2 external),
// FRDIV 3 (the crystal / 256 = 31.25 kHz for the FLL), IREFS (bit 2: the
// FLL on the slow IRC), IRCLKEN kept on.
constexpr uint8_t kC1Fll = 0x1A;
constexpr uint8_t kC1FllInternal = 0x1E;
constexpr uint8_t kC1Internal = 0x5E;
constexpr uint8_t kC1External = 0x9A;
// MCG_C2: RANGE0 very high, EREFS0 (the crystal) as SystemInit set them,
// IRCS (the fast 4 MHz IRC) and LP (the FLL off while bypassed: BLPI).
constexpr uint8_t kC2Crystal = 0x24;
constexpr uint8_t kC2Ircs = 0x01;
constexpr uint8_t kC2Lp = 0x02;
constexpr uint8_t kC6Plls = 0x40;  // VDIV0 0: 4 MHz x 24 = 96 MHz
constexpr uint8_t kScFcrdiv1 = 0x00;  // the fast IRC undivided

constexpr uint8_t kSClkstMask = 0x0C;
constexpr uint8_t kSClkstFll = 0x00;
constexpr uint8_t kSClkstInternal = 0x04;
constexpr uint8_t kSClkstExternal = 0x08;
constexpr uint8_t kSClkstPll = 0x0C;
constexpr uint8_t kSIrefst = 0x10;
constexpr uint8_t kSPllst = 0x20;
constexpr uint8_t kSLock0 = 0x40;
constexpr uint8_t kSIrcst = 0x01;

// SIM_CLKDIV1: OUTDIV1 (bits 31:28) and OUTDIV4 (bits 18:16, the bus and
// flash clock from the core clock), /2 each in PEE (core 48 MHz from the
// 96 MHz PLL); core undivided below it, bus still half the core.
constexpr uint32_t kClkdivPll = 0x10010000;
constexpr uint32_t kClkdivDirect = 0x00010000;

void WaitFor(uint8_t mask, uint8_t value) {
  while ((kl46z::MCG_S.read() & mask) != value) {
  }
}

void StartLptmr() {
  using namespace kl46z;
  SIM_SCGC5.set(kScgc5Lptmr);
  LPTMR0_CSR.write(0);  // off: PSR and CMR may only change while it is
  LPTMR0_PSR.write(kPsrPcsLpo | kPsrPbyp);
  LPTMR0_CMR.write(kLpoPeriodMs - 1U);  // a period is CMR + 1 counts
  LPTMR0_CSR.write(kCsrTcf | kCsrTen);
}

void WaitForLptmrPeriod() {
  using namespace kl46z;
  while ((LPTMR0_CSR.read() & kCsrTcf) == 0) {
  }
  LPTMR0_CSR.write(kCsrTcf | kCsrTen);
}

// The core clock in units of 10 kHz: core cycles in one LPTMR0 period,
// from one compare match to the next, each ended by the same polling loop.
uint32_t MeasureCoreClock() {
  using namespace kl46z;
  SYST_RVR.write(kSysTickFull);
  SYST_CSR.write(kCsrClkSourceCore | kCsrEnable);
  WaitForLptmrPeriod();
  SYST_CVR.write(0);  // restarts the count from the reload value
  WaitForLptmrPeriod();
  const uint32_t cycles = kSysTickFull - SYST_CVR.read();
  SYST_CSR.write(0);
  constexpr uint32_t kCyclesPerUnit = 10000U * kLpoPeriodMs / 1000U;
  return (cycles + kCyclesPerUnit / 2U) / kCyclesPerUnit;
}

struct Step {
  const char* name;
  void (*enter)();
};

void ToPbe() {  // from PEE: MCGOUTCLK from the crystal, the PLL still on
  kl46z::MCG_C1.write(kC1External);
  WaitFor(kSClkstMask, kSClkstExternal);
  kl46z::SIM_CLKDIV1.write(kClkdivDirect);  // 8 MHz: no need to halve it
}
void ToFbe() {  // from PBE or FEE: the PLL off, or the FLL bypassed
  kl46z::MCG_C6.write(0);
  kl46z::MCG_C1.write(kC1External);
  WaitFor(kSPllst | kSClkstMask, kSClkstExternal);
}
void ToFbi() {  // from FBE or BLPI: the fast IRC, the FLL on the slow IRC
  kl46z::MCG_C2.write(kC2Crystal | kC2Ircs);
  WaitFor(kSIrcst, kSIrcst);
  kl46z::MCG_C1.write(kC1Internal);
  WaitFor(kSIrefst | kSClkstMask, kSIrefst | kSClkstInternal);
}
void ToBlpi() {  // from FBI: the FLL off
  kl46z::MCG_C2.write(kC2Crystal | kC2Ircs | kC2Lp);
}
void ToFei() {  // from FBI: the FLL on again, engaged
  kl46z::MCG_C2.write(kC2Crystal | kC2Ircs);
  kl46z::MCG_C1.write(kC1FllInternal);
  WaitFor(kSClkstMask, kSClkstFll);
}
void ToFee() {  // from FEI: the FLL's reference from the IRC to the crystal
  kl46z::MCG_C1.write(kC1Fll);
  WaitFor(kSIrefst, 0);
}
void ToPbeFromFbe() {  // the PLL on, locked, still bypassed
  kl46z::MCG_C6.write(kC6Plls);
  WaitFor(kSPllst | kSLock0, kSPllst | kSLock0);
}
void ToPee() {  // the core halved before the PLL's 96 MHz arrives
  kl46z::SIM_CLKDIV1.write(kClkdivPll);
  kl46z::MCG_C1.write(kC1Fll);
  WaitFor(kSClkstMask, kSClkstPll);
}
void Stay() {}

constexpr Step kSteps[] = {
    {"PEE ", Stay},  {"PBE ", ToPbe}, {"FBE ", ToFbe}, {"FBI ", ToFbi},         {"BLPI", ToBlpi},
    {"FBI ", ToFbi}, {"FEI ", ToFei}, {"FEE ", ToFee}, {"FBE ", ToFbe},         {"PBE ", ToPbeFromFbe},
    {"PEE ", ToPee}};
constexpr unsigned kStepCount = sizeof(kSteps) / sizeof(kSteps[0]);

void WriteMhz(uint32_t units) {  // units of 10 kHz as MHz with two decimals
  if (units < 1000U) {
    console::WriteChar(' ');
  }
  console::WriteDecimal(units / 100U);
  console::WriteChar('.');
  console::WriteChar(static_cast<char>('0' + units / 10U % 10U));
  console::WriteChar(static_cast<char>('0' + units % 10U));
}

}  // namespace

int main() {
  console::Init();
  console::Write("MCG example: the core clock in each mode, measured against LPTMR0 on the LPO\r\n");
  console::Flush();  // UART0 stops with the PLL
  kl46z::MCG_SC.write(kScFcrdiv1);  // while the fast IRC is unused
  StartLptmr();
  uint32_t measured[kStepCount];
  for (unsigned i = 0; i < kStepCount; ++i) {
    kSteps[i].enter();
    measured[i] = MeasureCoreClock();
  }
  for (unsigned i = 0; i < kStepCount; ++i) {
    console::Write(kSteps[i].name);
    console::Write(" core ");
    WriteMhz(measured[i]);
    console::Write(" MHz\r\n");
  }
  console::Write("done\r\n");
  for (;;) {
    __asm__ volatile("wfi");
  }
}
