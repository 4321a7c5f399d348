// The clock tree SystemInit sets up: core 48 MHz, bus 24 MHz, from the PLL
// at 96 MHz on the board's 8 MHz crystal. Apart from SystemInit so that a
// firmware with a SystemInit of its own (one that leaves the COP running,
// say) sets up the same clocks without linking the board's SystemInit.
#pragma once

// Runs before RAM is prepared: it uses no static data and touches device
// registers only. The waits have no time-out (see clock_setup.cpp).
extern "C" void SetUpClockTree(void);

// After a stop mode entered from PLL engaged external the MCG may come back
// bypassing the PLL (PBE) until the PLL has locked again: this waits for
// LOCK0 and engages the PLL, so the core is at 48 MHz again. Nothing to do
// if the MCG is already in PEE.
extern "C" void ReturnToPllEngaged(void);
