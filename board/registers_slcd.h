// SLCD, the segment LCD controller (its registers are named LCD_...), for
// the example firmwares. Same access rules as registers.h: one load or
// store of the register's width.
#pragma once

#include <stdint.h>

#include "board/registers.h"

namespace kl46z {

// General control, auxiliary (blink, blank) and fault detection.
inline constexpr Reg32<0x40053000> LCD_GCR{};
inline constexpr Reg32<0x40053004> LCD_AR{};
inline constexpr Reg32<0x40053008> LCD_FDCR{};
inline constexpr Reg32<0x4005300C> LCD_FDSR{};
// Pin enable and back plane enable: bit n of PEN0/BPEN0 is LCD_Pn, bit n of
// PEN1/BPEN1 is LCD_P(32 + n).
inline constexpr Reg32<0x40053010> LCD_PEN0{};
inline constexpr Reg32<0x40053014> LCD_PEN1{};
inline constexpr Reg32<0x40053018> LCD_BPEN0{};
inline constexpr Reg32<0x4005301C> LCD_BPEN1{};

// The waveform registers LCD_WF3TO0..LCD_WF63TO60 as their 64 byte fields
// WF0..WF63 (byte n is pin LCD_Pn's state in phases A..H, bit 0 phase A):
// the module takes 8-bit accesses, so each pin is written on its own.
struct LcdWaveforms {
  static constexpr uint32_t address = 0x40053020;
  static constexpr unsigned count = 64;

  uint8_t read(unsigned pin) const {
#ifdef QUILLOP_HOST
    return static_cast<uint8_t>(HostRegisterRead(address + pin, 8U));
#else
    return reinterpret_cast<volatile uint8_t*>(address)[pin];  // NOLINT(performance-no-int-to-ptr): a device register
#endif
  }

  void write(unsigned pin, uint8_t value) const {
#ifdef QUILLOP_HOST
    HostRegisterWrite(address + pin, 8U, value);
#else
    reinterpret_cast<volatile uint8_t*>(address)[pin] = value;  // NOLINT(performance-no-int-to-ptr): a device register
#endif
  }
};
inline constexpr LcdWaveforms LCD_WF{};

}  // namespace kl46z
