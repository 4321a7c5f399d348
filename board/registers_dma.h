// DMA0's channel 0 and DMAMUX0's channel 0 routing, as the example firmwares
// use them. Same access rules as registers.h: one load or store of the
// register's width.
#pragma once

#include "board/registers.h"

namespace kl46z {

// SIM clock gate 7: DMA (bit 8, set out of reset).
inline constexpr Reg32<0x40048040> SIM_SCGC7{};

// DMA0 channel 0: source and destination addresses, status with the byte
// count (DSR in bits 31:24: DONE is bit 24, write one to clear), control.
inline constexpr Reg32<0x40008100> DMA_SAR0{};
inline constexpr Reg32<0x40008104> DMA_DAR0{};
inline constexpr Reg32<0x40008108> DMA_DSR_BCR0{};
inline constexpr Reg32<0x4000810C> DMA_DCR0{};

// DMAMUX0 channel 0: ENBL (bit 7), TRIG (bit 6), SOURCE (bits 5:0).
inline constexpr Reg8<0x40021000> DMAMUX0_CHCFG0{};

}  // namespace kl46z
