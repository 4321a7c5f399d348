// TSI0, the touch sensing input, for the example firmwares. Same access
// rules as registers.h: one load or store of the register's width.
#pragma once

#include "board/registers.h"

namespace kl46z {

// General control and status (TSIEN, scan settings NSCN and PS, the charge
// currents, EOSF write one to clear), data (TSICH, SWTS, TSICNT) and the
// out-of-range thresholds.
inline constexpr Reg32<0x40045000> TSI0_GENCS{};
inline constexpr Reg32<0x40045004> TSI0_DATA{};
inline constexpr Reg32<0x40045008> TSI0_TSHD{};

}  // namespace kl46z
