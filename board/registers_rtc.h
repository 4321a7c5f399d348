// RTC, the real-time clock, and what clocks it: SIM_SOPT1's OSC32KSEL picks
// ERCLK32K, which on the FRDM-KL46Z is RTC_CLKIN on PTC1 (32.768 kHz) or the
// 1 kHz LPO. Same access rules as registers.h: one load or store of the
// register's width.
#pragma once

#include "board/registers.h"

namespace kl46z {

// Seconds, prescaler, alarm, compensation, control, status (TIF, TOF, TAF,
// TCE), lock, interrupt enables (TIIE, TOIE, TAIE, TSIE).
inline constexpr Reg32<0x4003D000> RTC_TSR{};
inline constexpr Reg32<0x4003D004> RTC_TPR{};
inline constexpr Reg32<0x4003D008> RTC_TAR{};
inline constexpr Reg32<0x4003D00C> RTC_TCR{};
inline constexpr Reg32<0x4003D010> RTC_CR{};
inline constexpr Reg32<0x4003D014> RTC_SR{};
inline constexpr Reg32<0x4003D018> RTC_LR{};
inline constexpr Reg32<0x4003D01C> RTC_IER{};

// SIM system options 1: OSC32KSEL, the ERCLK32K source.
inline constexpr Reg32<0x40047000> SIM_SOPT1{};

// PTC1's pin control: MUX = 1 gives it to RTC_CLKIN.
inline constexpr Reg32<0x4004B004> PORTC_PCR1{};

}  // namespace kl46z
