// The MKL46Z256's memory map as the virtual board builds it.
//
//   0x00000000  256 KiB  program flash (read, execute; a store is a bus fault)
//   0x1FFFE000   32 KiB  SRAM (SRAM_L below 0x20000000, SRAM_U above)
//   0x40000000..         peripheral windows: only those with a model exist;
//                        an access anywhere else is a bus fault
//   0xE000E000    4 KiB  the core's system control space (NVIC, SCB, SysTick)
// Not modelled: the bit manipulation engine alias (0x44000000..) and the
// single-cycle GPIO alias (0xF8000000), which fault.
#pragma once

#include <cstdint>

namespace quillop::sim {

inline constexpr std::uint32_t kFlashBase = 0x00000000;
inline constexpr std::uint32_t kFlashSize = 256 * 1024;
inline constexpr std::uint32_t kSramBase = 0x1FFFE000;
inline constexpr std::uint32_t kSramSize = 32 * 1024;
inline constexpr std::uint32_t kPageSize = 0x1000;  // peripheral windows are mapped per 4 KiB

constexpr bool InFlash(std::uint32_t address, std::uint32_t length) {
  return address - kFlashBase < kFlashSize && length <= kFlashSize - (address - kFlashBase);
}
constexpr bool InSram(std::uint32_t address, std::uint32_t length) {
  return address - kSramBase < kSramSize && length <= kSramSize - (address - kSramBase);
}

}  // namespace quillop::sim
