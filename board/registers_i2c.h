// I2C0, the bus of the FRDM-KL46Z's accelerometer and magnetometer, for
// the example firmwares. Same access rules as registers.h: every register
// is a byte, each access one load or store.
#pragma once

#include "board/registers.h"

namespace kl46z {

inline constexpr Reg8<0x40066000> I2C0_A1{};
inline constexpr Reg8<0x40066001> I2C0_F{};
inline constexpr Reg8<0x40066002> I2C0_C1{};
inline constexpr Reg8<0x40066003> I2C0_S{};
inline constexpr Reg8<0x40066004> I2C0_D{};
inline constexpr Reg8<0x40066005> I2C0_C2{};
inline constexpr Reg8<0x40066006> I2C0_FLT{};

}  // namespace kl46z
