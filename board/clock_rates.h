// The clock rates SystemInit leaves the chip at, which the driver set-ups
// rely on, and the divider values derived from them.
#pragma once

#include <stdint.h>

inline constexpr uint32_t kBusClockHz = 24'000'000;    // PIT
inline constexpr uint32_t kUart0ClockHz = 48'000'000;  // MCGPLLCLK / 2

// PIT channel 0: one tick of 10 ms. It counts LDVAL down to 0, then reloads.
inline constexpr uint32_t kTicksPerSecond = 100;
inline constexpr uint32_t kPitLoadValue = kBusClockHz / kTicksPerSecond - 1;
static_assert(kPitLoadValue == 239'999, "10 ms at the 24 MHz bus clock");
// The random nibble is uniform only if the period is a multiple of 16.
static_assert((kPitLoadValue + 1) % 16 == 0, "tick period a multiple of 16 cycles");

// UART0: 9600 baud nominal with 16 samples per bit.
inline constexpr uint32_t kBaudRate = 9600;
inline constexpr uint32_t kUart0Oversampling = 16;
inline constexpr uint32_t kUart0Sbr = kUart0ClockHz / (kUart0Oversampling * kBaudRate);
static_assert(kUart0Sbr == 312, "SBR 0x138");
// The actual rate (9615 baud) must stay well within a receiver's tolerance.
inline constexpr uint32_t kUart0ActualBaud = kUart0ClockHz / (kUart0Oversampling * kUart0Sbr);
static_assert((kUart0ActualBaud - kBaudRate) * 100 < kBaudRate, "baud error under 1 %");
