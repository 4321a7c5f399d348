// The driver module's interface: everything the game may call.
//
// Calling contexts:
//   set-up      main, once, interrupts masked, in the order listed
//   main loop   thread mode with interrupts unmasked; never from a handler,
//               because GetChar and PutChar wait for the UART0 handler and
//               the text routines share static scratch storage
// No operation allocates memory or reports an error: each completes or waits.
#pragma once

#include <stdint.h>

// The system's fixed-width names. Int8 is the plain character type, which is
// unsigned on this target (and on host builds, by -funsigned-char).
using Int32 = int32_t;
using Int16 = int16_t;
using Int8 = char;
using UInt32 = uint32_t;
using UInt16 = uint16_t;
using UInt8 = uint8_t;

extern "C" {

// Set-up, in this order, interrupts masked.
void initOnboardLEDs(void);  // red and green pins outputs; port D and E clocks on
void initBinaryLEDs(void);   // display pins outputs; needs initOnboardLEDs first
void Init_UART0_IRQ(void);   // both queues empty; 9600 8N1; receive interrupt on
void Init_PIT_IRQ(void);     // 10 ms tick running; stopwatch paused

// Console, main loop.
Int8 GetChar(void);                                  // waits for the oldest received character
void PutChar(Int8 character);                        // queues it; waits only while the queue is full
void PutStringSB(const Int8* string, UInt32 capacity);  // at most capacity - 1 characters, up to NUL
void GetStringSB(Int8* buffer, UInt32 capacity);     // a line ended by CR, echoed, NUL-terminated
void PutNumUB(UInt32 value);                         // low 8 bits in decimal
void PutNumHex(UInt32 value);                        // eight uppercase hex digits

// Stopwatch, main loop. Count goes up once per 10 ms tick while running.
void StartStopWatch(void);                 // continues from the present count
UInt32 PauseStopWatch(void);               // stops counting, then returns the count
volatile UInt32* GetStopWatchCountAddress(void);  // write 0 through it (paused) to reset

// LEDs, main loop.
void WriteToRedLED(UInt32 value);      // non-zero lights it
void WriteToGreenLED(UInt32 value);    // non-zero lights it
void writeToBinaryLEDs(UInt32 value);  // bits 0..3 shown, each set bit lit

}  // extern "C"
