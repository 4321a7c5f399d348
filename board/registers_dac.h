// DAC0, the 12-bit digital-to-analog converter, for the example firmwares.
// Same access rules as registers.h: one load or store of the register's width.
#pragma once

#include "board/registers.h"

namespace kl46z {

// Data word 0, low eight bits and high four bits (the output's code while
// the buffer is off), status, and control 0 (DACEN, DACRFS, DACTRGSEL),
// 1 (buffer, DMA) and 2 (the buffer's pointer and upper limit).
inline constexpr Reg8<0x4003F000> DAC0_DAT0L{};
inline constexpr Reg8<0x4003F001> DAC0_DAT0H{};
inline constexpr Reg8<0x4003F020> DAC0_SR{};
inline constexpr Reg8<0x4003F021> DAC0_C0{};
inline constexpr Reg8<0x4003F022> DAC0_C1{};
inline constexpr Reg8<0x4003F023> DAC0_C2{};

}  // namespace kl46z
