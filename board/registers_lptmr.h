// LPTMR0, the low-power timer: counts in every stop mode its clock runs in.
// Same access rules as registers.h: one load or store of the register's width.
#pragma once

#include "board/registers.h"

namespace kl46z {

// Control and status (TEN, TMS, TFC, TPP, TPS, TIE, TCF write one to clear),
// prescale (PCS, PBYP, PRESCALE), compare, and the counter (a write latches
// the count for the next read).
inline constexpr Reg32<0x40040000> LPTMR0_CSR{};
inline constexpr Reg32<0x40040004> LPTMR0_PSR{};
inline constexpr Reg32<0x40040008> LPTMR0_CMR{};
inline constexpr Reg32<0x4004000C> LPTMR0_CNR{};

}  // namespace kl46z
