// Reset ends up here: set up the drivers with interrupts masked, then play
// games forever.
#include "board/registers.h"
#include "game/game.h"

// Freestanding, main is an ordinary function: give it C linkage so the
// start-up can call it by its plain name.
extern "C" int main(void);

extern "C" int main(void) {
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
