// Everything main does from reset on: the drivers set up with interrupts
// masked, then games without end. It is inline so that on the device it is
// main's own body and the game state is a local of main; the host reference
// of the game runs the very same start-up and loop over its model of the
// drivers.
#pragma once

#include "board/registers.h"
#include "game/game.h"

[[noreturn]] __attribute__((always_inline)) inline void RunGames() {
  // The set-ups write the interrupt controller and the peripherals'
  // interrupt enables: nothing may fire until all of them are done.
  kl46z::MaskInterrupts();
  initOnboardLEDs();
  initBinaryLEDs();
  Init_UART0_IRQ();
  Init_PIT_IRQ();
  kl46z::UnmaskInterrupts();

  GameState state{};
  for (;;) {
    PlayGame(state, kBuiltSwitches);
  }
}
