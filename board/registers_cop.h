// The COP watchdog inside the SIM: SIM_COPC (registers.h) sets its
// timeout and clock and takes one write after reset; SIM_SRVCOP services
// it with 0x55 then 0xAA. Same access rules as registers.h.
#pragma once

#include "board/registers.h"

namespace kl46z {

inline constexpr Reg32<0x40048104> SIM_SRVCOP{};

}  // namespace kl46z
