// UART1, one of the KL46Z's two standard UARTs (not UART0's low-power type:
// no oversampling register, status flags cleared by reading S1 then D), for
// the example firmwares. Same access rules as registers.h: one load or store
// of the register's width.
#pragma once

#include "board/registers.h"

namespace kl46z {

// Baud (SBR, BDH taking effect with the write to BDL), control 1 and 2 (TE,
// RE and the interrupt enables), status 1 (TDRE, TC, RDRF, IDLE, OR, NF,
// FE, PF), status 2, control 3, data and control 4 (DMA selects).
inline constexpr Reg8<0x4006B000> UART1_BDH{};
inline constexpr Reg8<0x4006B001> UART1_BDL{};
inline constexpr Reg8<0x4006B002> UART1_C1{};
inline constexpr Reg8<0x4006B003> UART1_C2{};
inline constexpr Reg8<0x4006B004> UART1_S1{};
inline constexpr Reg8<0x4006B005> UART1_S2{};
inline constexpr Reg8<0x4006B006> UART1_C3{};
inline constexpr Reg8<0x4006B007> UART1_D{};
inline constexpr Reg8<0x4006B008> UART1_C4{};

}  // namespace kl46z
