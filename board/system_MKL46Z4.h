// Watchdog off and the clock tree set up (board/clock_setup.h): core 48 MHz,
// bus 24 MHz, from the PLL at 96 MHz on the board's 8 MHz crystal.
#pragma once

// Called once by Reset_Handler, before RAM is prepared: it uses no static
// data and touches device registers only.
extern "C" void SystemInit(void);
