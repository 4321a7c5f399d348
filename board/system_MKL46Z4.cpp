// SystemInit: the COP watchdog off, then the clock tree (clock_setup.cpp).
#include "board/system_MKL46Z4.h"

#include "board/clock_setup.h"
#include "board/registers.h"

extern "C" void SystemInit(void) {
  // 1. COP watchdog off; it would reset the chip about 1 s after reset.
  //    COPC takes one write after reset, so this also keeps it off.
  kl46z::SIM_COPC.write(0x00000000U);
  // 2..17.
  SetUpClockTree();
}
