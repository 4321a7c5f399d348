// FTFA, the flash memory module: a command's code, address and data go in
// the FCCOB registers, writing 1 to FSTAT[CCIF] launches it. All byte
// registers, and the FCCOB numbering runs backwards inside each word:
// FCCOB3 is at the lowest address. Same access rules as registers.h: one
// load or store of the register's width.
#pragma once

#include "board/registers.h"

namespace kl46z {

inline constexpr Reg8<0x40020000> FTFA_FSTAT{};
inline constexpr Reg8<0x40020001> FTFA_FCNFG{};
inline constexpr Reg8<0x40020002> FTFA_FSEC{};
inline constexpr Reg8<0x40020003> FTFA_FOPT{};
inline constexpr Reg8<0x40020004> FTFA_FCCOB3{};
inline constexpr Reg8<0x40020005> FTFA_FCCOB2{};
inline constexpr Reg8<0x40020006> FTFA_FCCOB1{};
inline constexpr Reg8<0x40020007> FTFA_FCCOB0{};
inline constexpr Reg8<0x40020008> FTFA_FCCOB7{};
inline constexpr Reg8<0x40020009> FTFA_FCCOB6{};
inline constexpr Reg8<0x4002000A> FTFA_FCCOB5{};
inline constexpr Reg8<0x4002000B> FTFA_FCCOB4{};
inline constexpr Reg8<0x4002000C> FTFA_FCCOBB{};
inline constexpr Reg8<0x4002000D> FTFA_FCCOBA{};
inline constexpr Reg8<0x4002000E> FTFA_FCCOB9{};
inline constexpr Reg8<0x4002000F> FTFA_FCCOB8{};
// Protection: FPROT0 covers the lowest 8 KiB regions.
inline constexpr Reg8<0x40020010> FTFA_FPROT3{};
inline constexpr Reg8<0x40020011> FTFA_FPROT2{};
inline constexpr Reg8<0x40020012> FTFA_FPROT1{};
inline constexpr Reg8<0x40020013> FTFA_FPROT0{};

}  // namespace kl46z
