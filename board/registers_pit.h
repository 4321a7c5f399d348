// The PIT registers the game does not use (channel 0 is in registers.h):
// channel 1, which can be chained to channel 0, and the lifetime timer.
// Same access rules as registers.h: one load or store of the register's width.
#pragma once

#include "board/registers.h"

namespace kl46z {

inline constexpr Reg32<0x40037110> PIT_LDVAL1{};
inline constexpr Reg32<0x40037114> PIT_CVAL1{};
inline constexpr Reg32<0x40037118> PIT_TCTRL1{};
inline constexpr Reg32<0x4003711C> PIT_TFLG1{};
// Reading LTMR64H (CVAL1) latches CVAL0 into LTMR64L: read H, then L.
inline constexpr Reg32<0x400370E0> PIT_LTMR64H{};
inline constexpr Reg32<0x400370E4> PIT_LTMR64L{};

}  // namespace kl46z
