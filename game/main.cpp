// Reset ends up here: set up the drivers with interrupts masked, then play
// games forever.
#include "game/run_games.h"

// Freestanding, main is an ordinary function: give it C linkage so the
// start-up can call it by its plain name.
extern "C" int main(void);

extern "C" int main(void) { RunGames(); }
