// The text routines' private helpers. Main loop only: PutNumU keeps its
// digits in the single static PutNumUTempString.
#pragma once

#include "drivers/drivers.h"

extern "C" {

// Prints the value in decimal without leading zeros (0 prints as 0), every
// 32-bit value included; the digits go through the 8-byte PutNumUTempString.
void PutNumU(UInt32 value);

// Unsigned division by repeated subtraction: on success *divisor becomes the
// quotient and *dividend the remainder. False for a zero divisor, with both
// operands left unchanged (0 by 0 included).
[[nodiscard]] bool DIVU(UInt32* divisor, UInt32* dividend);

}  // extern "C"
