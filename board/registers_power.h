// The power and reset modules: SMC (which low-power modes are allowed and
// which one a deep sleep enters), PMC (the regulator and low-voltage
// detect), LLWU (wake-up sources of the low-leakage modes) and RCM (the
// cause of the last reset). All byte registers; same access rules as
// registers.h: one load or store of the register's width.
#pragma once

#include "board/registers.h"

namespace kl46z {

// SMC: PMPROT takes one write after reset (AVLP, ALLS, AVLLS).
inline constexpr Reg8<0x4007E000> SMC_PMPROT{};
inline constexpr Reg8<0x4007E001> SMC_PMCTRL{};
inline constexpr Reg8<0x4007E002> SMC_STOPCTRL{};
inline constexpr Reg8<0x4007E003> SMC_PMSTAT{};

// PMC.
inline constexpr Reg8<0x4007D000> PMC_LVDSC1{};
inline constexpr Reg8<0x4007D001> PMC_LVDSC2{};
inline constexpr Reg8<0x4007D002> PMC_REGSC{};

// LLWU: pin enables, module enables, flags (write one to clear), filters.
inline constexpr Reg8<0x4007C000> LLWU_PE1{};
inline constexpr Reg8<0x4007C001> LLWU_PE2{};
inline constexpr Reg8<0x4007C002> LLWU_PE3{};
inline constexpr Reg8<0x4007C003> LLWU_PE4{};
inline constexpr Reg8<0x4007C004> LLWU_ME{};
inline constexpr Reg8<0x4007C005> LLWU_F1{};
inline constexpr Reg8<0x4007C006> LLWU_F2{};
inline constexpr Reg8<0x4007C007> LLWU_F3{};
inline constexpr Reg8<0x4007C008> LLWU_FILT1{};
inline constexpr Reg8<0x4007C009> LLWU_FILT2{};

// RCM: the reset status (read only; each reset sets the bits of its cause
// and clears the others), the RESET pin filter.
inline constexpr Reg8<0x4007F000> RCM_SRS0{};
inline constexpr Reg8<0x4007F001> RCM_SRS1{};
inline constexpr Reg8<0x4007F004> RCM_RPFC{};
inline constexpr Reg8<0x4007F005> RCM_RPFW{};

}  // namespace kl46z
