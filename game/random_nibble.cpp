// The magic number: a sample of the free-running tick timer.
#include "board/registers.h"
#include "game/game.h"

// PIT channel 0 counts down 240,000 bus cycles per tick, a multiple of 16, so
// each nibble value is equally likely when the moment of the read (the
// player's start key) is spread over the period.
extern "C" UInt8 RandomNibble(void) {
  return static_cast<UInt8>(kl46z::PIT_CVAL0.read() & 0xFU);
}
