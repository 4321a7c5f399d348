// The clock tree from reset (FLL engaged internal) through FLL bypassed
// external and PLL bypassed external to PLL engaged external: core 48 MHz,
// bus 24 MHz, MCGPLLCLK 96 MHz on the board's 8 MHz crystal.
//
// SIM and PORT registers are 32-bit words, MCG and OSC0 single bytes. The
// waits have no time-out: without a working crystal start-up stops here and
// nothing ever reaches the terminal, which is the safe outcome.
#include "board/clock_setup.h"

#include <stdint.h>

#include "board/registers.h"

namespace {

// MCG_S status bits.
constexpr uint8_t kMcgSIrefst = 0x10;     // FLL reference: 1 internal, 0 external
constexpr uint8_t kMcgSClkstMask = 0x0C;  // which clock drives MCGOUTCLK
constexpr uint8_t kMcgSClkstExternal = 0x08;
constexpr uint8_t kMcgSClkstPll = 0x0C;
constexpr uint8_t kMcgSLock0 = 0x40;      // PLL locked

void WaitForClockSource(uint8_t clkst) {
  while ((kl46z::MCG_S.read() & kMcgSClkstMask) != clkst) {
  }
}

}  // namespace

extern "C" void SetUpClockTree(void) {
  using namespace kl46z;

  // 2. Port A clock gate on, so that the crystal pins can be muxed.
  SIM_SCGC5.set(0x00000200U);
  // 3. OUTDIV1 = /2 (core 48 MHz), OUTDIV4 = /2 (bus 24 MHz), set before
  //    the faster clock arrives so the core is never overclocked.
  SIM_CLKDIV1.write(0x10010000U);
  // 4. PTA18 (EXTAL0) and PTA19 (XTAL0) to their analog function, MUX = 0.
  //    The mask also writes ISF (bit 24, write-one-to-clear) as 0.
  PORTA_PCR18.write(PORTA_PCR18.read() & 0xFEFFF8FFU);
  PORTA_PCR19.write(PORTA_PCR19.read() & 0xFEFFF8FFU);
  // 5. Oscillator: very high range, crystal, low power; FCFTRIM kept.
  MCG_C2.write(static_cast<uint8_t>((MCG_C2.read() & 0x64U) | 0x24U));
  // 6. OSCERCLK enabled, no internal load capacitors.
  OSC0_CR.write(0x80U);
  // 7. MCGOUTCLK from the external reference, FLL reference 8 MHz / 256,
  //    MCGIRCLK enabled.
  MCG_C1.write(0x9AU);
  // 8. DMX32 = 0, DRST_DRS = 0; trim bits kept.
  MCG_C4.write(static_cast<uint8_t>(MCG_C4.read() & 0x1FU));
  // 9. PLL reference = 8 MHz / 2 = 4 MHz.
  MCG_C5.write(0x01U);
  // 10. FLL still selected, VDIV0 = x24 prepared.
  MCG_C6.write(0x00U);
  // 11. The FLL reference has switched to the crystal.
  while ((MCG_S.read() & kMcgSIrefst) != 0U) {
  }
  // 12. FLL bypassed external: the crystal drives MCGOUTCLK.
  WaitForClockSource(kMcgSClkstExternal);
  // 13. Select the PLL (4 MHz x 24 = 96 MHz); still bypassed.
  MCG_C6.write(0x40U);
  // 14. PLL bypassed external: the crystal still drives MCGOUTCLK.
  WaitForClockSource(kMcgSClkstExternal);
  // 15. The PLL has locked.
  while ((MCG_S.read() & kMcgSLock0) == 0U) {
  }
  // 16. MCGOUTCLK from the PLL.
  MCG_C1.write(0x1AU);
  // 17. PLL engaged external: core 48 MHz, bus 24 MHz.
  WaitForClockSource(kMcgSClkstPll);
}

extern "C" void ReturnToPllEngaged(void) {
  using namespace kl46z;
  if ((MCG_S.read() & kMcgSClkstMask) == kMcgSClkstPll) {
    return;
  }
  while ((MCG_S.read() & kMcgSLock0) == 0U) {
  }
  MCG_C1.write(0x1AU);  // CLKS = 00: MCGOUTCLK from the PLL, as step 16 left it
  // Its own wait, not WaitForClockSource: a fourth call would make GCC stop
  // inlining that one, and the start-up's code and timing would change.
  while ((MCG_S.read() & kMcgSClkstMask) != kMcgSClkstPll) {
  }
}
