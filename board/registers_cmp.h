// CMP0, the analog comparator with its 6-bit reference DAC, for the example
// firmwares. Same access rules as registers.h: one load or store of the
// register's width.
#pragma once

#include "board/registers.h"

namespace kl46z {

// Control 0 (hysteresis, filter count) and 1 (EN, INV, modes), the filter
// period, status and control (COUT, CFF/CFR write one to clear, their
// interrupt enables), the 6-bit DAC (DACEN, VRSEL, VOSEL), and the input
// multiplexers (PSEL plus, MSEL minus).
inline constexpr Reg8<0x40073000> CMP0_CR0{};
inline constexpr Reg8<0x40073001> CMP0_CR1{};
inline constexpr Reg8<0x40073002> CMP0_FPR{};
inline constexpr Reg8<0x40073003> CMP0_SCR{};
inline constexpr Reg8<0x40073004> CMP0_DACCR{};
inline constexpr Reg8<0x40073005> CMP0_MUXCR{};

}  // namespace kl46z
