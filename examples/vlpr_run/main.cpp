// SMC example: very-low-power run. VLPR allows a core clock of at most
// 4 MHz and a bus clock of 1 MHz, so the MCG first goes from SystemInit's
// PEE down to BLPI on the fast 4 MHz IRC (the FLL and PLL off), with the
// core undivided and the bus at a quarter of it. The console's UART0 moves
// from the PLL to MCGIRCLK, the same IRC: 4 MHz / (17 x 2) = 117647 baud,
// 2.1 % fast of 115200, inside 8N1's margin. Then SMC_PMCTRL asks for VLPR,
// the core clock is measured against LPTMR0 on the LPO, and LPTMR0 ticks
// every 500 ms with the core asleep between in VLPW. After four ticks the
// chip returns to RUN, and only then may the MCG go back up to PEE.
#include <stdint.h>

#include "board/registers.h"
#include "board/registers_core.h"
#include "board/registers_lptmr.h"
#include "board/registers_power.h"
#include "board/vectors.h"
#include "examples/common/console.h"

namespace {

constexpr uint32_t kScgc5Lptmr = 1U << 0;
constexpr uint32_t kPsrPcsLpo = 0x01;
constexpr uint32_t kPsrPbyp = 0x04;
constexpr uint32_t kCsrTen = 0x01;
constexpr uint32_t kCsrTie = 0x40;
constexpr uint32_t kCsrTcf = 0x80;
constexpr uint32_t kMeasureMs = 100;
constexpr uint32_t kTickMs = 500;
constexpr uint32_t kTicks = 4;
constexpr uint32_t kIrqLptmr = 28;

constexpr uint32_t kSysTickFull = 0x00FFFFFF;
constexpr uint32_t kSystCsrEnable = 1U << 0;
constexpr uint32_t kSystCsrClkSourceCore = 1U << 2;

// The MCG's settings, as in clock_modes: C1 CLKS, FRDIV 3, IREFS, IRCLKEN;
// C2 the crystal as SystemInit set it, IRCS (fast IRC) and LP.
constexpr uint8_t kC1Pll = 0x1A;
constexpr uint8_t kC1Internal = 0x5E;
constexpr uint8_t kC1External = 0x9A;
constexpr uint8_t kC2Crystal = 0x24;
constexpr uint8_t kC2Ircs = 0x01;
constexpr uint8_t kC2Lp = 0x02;
constexpr uint8_t kC6Plls = 0x40;
constexpr uint8_t kScFcrdiv1 = 0x00;
constexpr uint8_t kSClkstMask = 0x0C;
constexpr uint8_t kSClkstInternal = 0x04;
constexpr uint8_t kSClkstExternal = 0x08;
constexpr uint8_t kSClkstPll = 0x0C;
constexpr uint8_t kSIrefst = 0x10;
constexpr uint8_t kSPllst = 0x20;
constexpr uint8_t kSLock0 = 0x40;
constexpr uint8_t kSIrcst = 0x01;
// SIM_CLKDIV1: PEE's core /2 and bus /2; VLPR's core /1 (4 MHz) and bus /4
// (1 MHz).
constexpr uint32_t kClkdivPee = 0x10010000;
constexpr uint32_t kClkdivVlpr = 0x00030000;

constexpr uint8_t kPmprotAvlp = 0x20;
constexpr uint8_t kPmctrlRunmVlpr = 0x40;
constexpr uint8_t kPmctrlRunmRun = 0x00;
constexpr uint8_t kPmstatRun = 0x01;
constexpr uint8_t kPmstatVlpr = 0x04;
constexpr uint8_t kRegscRegons = 0x04;

// UART0 on MCGIRCLK: SOPT2 UART0SRC 3; OSR 17 (C4 16) and SBR 2.
constexpr uint32_t kSopt2Uart0SrcField = 0x0C000000;
constexpr uint32_t kSopt2Uart0SrcMcgirclk = 0x0C000000;
constexpr uint8_t kUart0C2TeRe = 0x0C;
constexpr uint8_t kUart0C4Osr17 = 16;
constexpr uint8_t kUart0Sbr = 2;

volatile uint32_t g_ticks = 0;

void WaitFor(uint8_t mask, uint8_t value) {
  while ((kl46z::MCG_S.read() & mask) != value) {
  }
}

void WaitForPmstat(uint8_t mode) {
  while (kl46z::SMC_PMSTAT.read() != mode) {
  }
}

// PEE -> PBE -> FBE -> FBI on the fast IRC -> BLPI.
void DownToBlpi() {
  using namespace kl46z;
  MCG_SC.write(kScFcrdiv1);
  MCG_C1.write(kC1External);
  WaitFor(kSClkstMask, kSClkstExternal);
  MCG_C6.write(0);
  WaitFor(kSPllst, 0);
  MCG_C2.write(kC2Crystal | kC2Ircs);
  WaitFor(kSIrcst, kSIrcst);
  MCG_C1.write(kC1Internal);
  WaitFor(kSIrefst | kSClkstMask, kSIrefst | kSClkstInternal);
  SIM_CLKDIV1.write(kClkdivVlpr);
  MCG_C2.write(kC2Crystal | kC2Ircs | kC2Lp);
}

// BLPI -> FBI -> FBE -> PBE -> PEE, the core halved before the PLL arrives.
void UpToPee() {
  using namespace kl46z;
  MCG_C2.write(kC2Crystal | kC2Ircs);
  MCG_C1.write(kC1External);
  WaitFor(kSIrefst | kSClkstMask, kSClkstExternal);
  MCG_C6.write(kC6Plls);
  WaitFor(kSPllst | kSLock0, kSPllst | kSLock0);
  SIM_CLKDIV1.write(kClkdivPee);
  MCG_C1.write(kC1Pll);
  WaitFor(kSClkstMask, kSClkstPll);
}

void ConsoleOnMcgirclk() {
  using namespace kl46z;
  UART0_C2.write(0);
  SIM_SOPT2.write((SIM_SOPT2.read() & ~kSopt2Uart0SrcField) | kSopt2Uart0SrcMcgirclk);
  UART0_BDH.write(0);
  UART0_BDL.write(kUart0Sbr);
  UART0_C4.write(kUart0C4Osr17);
  UART0_C2.write(kUart0C2TeRe);
}

void StartLptmr(uint32_t period_ms, bool interrupt) {
  using namespace kl46z;
  SIM_SCGC5.set(kScgc5Lptmr);
  LPTMR0_CSR.write(0);  // off: PSR and CMR may only change while it is
  LPTMR0_PSR.write(kPsrPcsLpo | kPsrPbyp);
  LPTMR0_CMR.write(period_ms - 1U);  // a period is CMR + 1 counts
  LPTMR0_CSR.write(kCsrTcf | (interrupt ? kCsrTie : 0U) | kCsrTen);
}

void WaitForLptmrPeriod() {
  using namespace kl46z;
  while ((LPTMR0_CSR.read() & kCsrTcf) == 0) {
  }
  LPTMR0_CSR.write(kCsrTcf | kCsrTen);
}

// The core clock in units of 10 kHz, over one LPTMR0 period.
uint32_t MeasureCoreClock() {
  using namespace kl46z;
  StartLptmr(kMeasureMs, false);
  SYST_RVR.write(kSysTickFull);
  SYST_CSR.write(kSystCsrClkSourceCore | kSystCsrEnable);
  WaitForLptmrPeriod();
  SYST_CVR.write(0);
  WaitForLptmrPeriod();
  const uint32_t cycles = kSysTickFull - SYST_CVR.read();
  SYST_CSR.write(0);
  constexpr uint32_t kCyclesPerUnit = 10000U * kMeasureMs / 1000U;
  return (cycles + kCyclesPerUnit / 2U) / kCyclesPerUnit;
}

void Report(const char* mode, uint32_t units) {
  console::Write(mode);
  console::Write(" (PMSTAT ");
  console::WriteHex(kl46z::SMC_PMSTAT.read(), 2);
  console::Write("): core ");
  console::WriteDecimal(units / 100U);
  console::WriteChar('.');
  console::WriteChar(static_cast<char>('0' + units / 10U % 10U));
  console::WriteChar(static_cast<char>('0' + units % 10U));
  console::Write(" MHz\r\n");
}

}  // namespace

extern "C" void LPTMR0_IRQHandler(void) {
  kl46z::LPTMR0_CSR.write(kCsrTcf | kCsrTie | kCsrTen);
  g_ticks = g_ticks + 1U;
}

int main() {
  using namespace kl46z;
  console::Init();
  console::Write("VLPR example: BLPI on the 4 MHz IRC, then very-low-power run\r\n");
  console::Flush();  // UART0 stops with the PLL
  DownToBlpi();
  ConsoleOnMcgirclk();
  SMC_PMPROT.write(kPmprotAvlp);  // once after a reset: VLPR allowed
  SMC_PMCTRL.write(kPmctrlRunmVlpr);
  WaitForPmstat(kPmstatVlpr);
  Report("VLPR", MeasureCoreClock());

  StartLptmr(kTickMs, true);
  NVIC_ICPR.write(1U << kIrqLptmr);
  NVIC_ISER.write(1U << kIrqLptmr);
  uint32_t shown = 0;
  while (shown < kTicks) {
    __asm__ volatile("wfi");  // VLPW: the core stops, the clocks run
    if (g_ticks != shown) {
      shown = g_ticks;
      console::Write("tick ");
      console::WriteDecimal(shown);
      console::Write(" in VLPR (PMSTAT ");
      console::WriteHex(SMC_PMSTAT.read(), 2);
      console::Write(")\r\n");
    }
  }
  LPTMR0_CSR.write(0);
  console::Flush();

  // Back to RUN, with the regulator in full regulation again, before the
  // MCG may leave BLPI.
  SMC_PMCTRL.write(kPmctrlRunmRun);
  WaitForPmstat(kPmstatRun);
  while ((PMC_REGSC.read() & kRegscRegons) == 0) {
  }
  UpToPee();
  console::Init();
  Report("RUN", MeasureCoreClock());
  console::Write("done\r\n");
  for (;;) {
    __asm__ volatile("wfi");
  }
}
