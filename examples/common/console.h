// The examples' debug console: UART0 on the board's OpenSDA serial port
// (PTA1 receive, PTA2 transmit), 115200 baud 8N1, polled.
//
// Polled on purpose: an example shows one module at a time, and a console
// that needs no interrupt leaves every vector to that module. Init needs the
// clocks SystemInit sets up (MCGPLLCLK 96 MHz, so UART0 runs from 48 MHz).
#pragma once

#include <stdint.h>

namespace console {

void Init();

void WriteChar(char c);
void Write(const char* text);
// An unsigned number in decimal, no padding.
void WriteDecimal(uint32_t value);
// A signed number in decimal, '-' before a negative one.
void WriteSigned(int32_t value);
// The low `digits` hex digits of value, upper case, zero-padded.
void WriteHex(uint32_t value, unsigned digits);

// Waits for and returns the next received byte.
uint8_t ReadByte();
// True, with the byte, if one has arrived; never waits.
bool TryReadByte(uint8_t& byte);
// Waits until the last byte written has left the transmit shifter, e.g.
// before a reset or a low-power mode that would cut it short.
void Flush();

}  // namespace console
