// ADC0, the 16-bit successive-approximation converter, for the example
// firmwares. Same access rules as registers.h: one load or store of the
// register's width.
#pragma once

#include "board/registers.h"

namespace kl46z {

// Status and control 1 (A and B: channel, interrupt enable, COCO),
// configuration, data results, compare values.
inline constexpr Reg32<0x4003B000> ADC0_SC1A{};
inline constexpr Reg32<0x4003B004> ADC0_SC1B{};
inline constexpr Reg32<0x4003B008> ADC0_CFG1{};
inline constexpr Reg32<0x4003B00C> ADC0_CFG2{};
inline constexpr Reg32<0x4003B010> ADC0_RA{};
inline constexpr Reg32<0x4003B014> ADC0_RB{};
inline constexpr Reg32<0x4003B018> ADC0_CV1{};
inline constexpr Reg32<0x4003B01C> ADC0_CV2{};
// Status and control 2 (trigger, compare, DMA, reference) and 3
// (calibration, continuous conversion, hardware averaging).
inline constexpr Reg32<0x4003B020> ADC0_SC2{};
inline constexpr Reg32<0x4003B024> ADC0_SC3{};
// Offset correction and the plus- and minus-side gains.
inline constexpr Reg32<0x4003B028> ADC0_OFS{};
inline constexpr Reg32<0x4003B02C> ADC0_PG{};
inline constexpr Reg32<0x4003B030> ADC0_MG{};
// Calibration results, plus side and minus side.
inline constexpr Reg32<0x4003B034> ADC0_CLPD{};
inline constexpr Reg32<0x4003B038> ADC0_CLPS{};
inline constexpr Reg32<0x4003B03C> ADC0_CLP4{};
inline constexpr Reg32<0x4003B040> ADC0_CLP3{};
inline constexpr Reg32<0x4003B044> ADC0_CLP2{};
inline constexpr Reg32<0x4003B048> ADC0_CLP1{};
inline constexpr Reg32<0x4003B04C> ADC0_CLP0{};
inline constexpr Reg32<0x4003B054> ADC0_CLMD{};
inline constexpr Reg32<0x4003B058> ADC0_CLMS{};
inline constexpr Reg32<0x4003B05C> ADC0_CLM4{};
inline constexpr Reg32<0x4003B060> ADC0_CLM3{};
inline constexpr Reg32<0x4003B064> ADC0_CLM2{};
inline constexpr Reg32<0x4003B068> ADC0_CLM1{};
inline constexpr Reg32<0x4003B06C> ADC0_CLM0{};

}  // namespace kl46z
