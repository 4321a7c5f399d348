// TPM0, the timer/PWM module the example firmwares drive the LEDs with:
// PTE29 (red) is TPM0_CH2, PTD5 (green) TPM0_CH5. Same access rules as
// registers.h: one load or store of the register's width.
#pragma once

#include "board/registers.h"

namespace kl46z {

// Status and control (CMOD, PS, TOF, TOIE), the counter, the modulo.
inline constexpr Reg32<0x40038000> TPM0_SC{};
inline constexpr Reg32<0x40038004> TPM0_CNT{};
inline constexpr Reg32<0x40038008> TPM0_MOD{};
// Channel n: status and control at 0x0C + 8n, value at 0x10 + 8n.
inline constexpr Reg32<0x4003801C> TPM0_C2SC{};
inline constexpr Reg32<0x40038020> TPM0_C2V{};
inline constexpr Reg32<0x40038034> TPM0_C5SC{};
inline constexpr Reg32<0x40038038> TPM0_C5V{};
// Every channel's flag and TOF in one word (write one to clear), and the
// configuration (debug and doze behaviour, triggers).
inline constexpr Reg32<0x40038050> TPM0_STATUS{};
inline constexpr Reg32<0x40038084> TPM0_CONF{};


}  // namespace kl46z
