// Pin control registers the example firmwares use beyond registers.h: the
// I2C0 pins of the on-board sensors (PTE24 SCL, PTE25 SDA) and the
// accelerometer's INT1 pin (PTC5) with its port's interrupt flags. Same
// access rules as registers.h.
#pragma once

#include "board/registers.h"

namespace kl46z {

inline constexpr Reg32<0x4004B014> PORTC_PCR5{};
inline constexpr Reg32<0x4004B0A0> PORTC_ISFR{};
inline constexpr Reg32<0x4004D060> PORTE_PCR24{};
inline constexpr Reg32<0x4004D064> PORTE_PCR25{};

}  // namespace kl46z
