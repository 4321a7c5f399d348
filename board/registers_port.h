// Pin control and GPIO beyond registers.h, for the example firmwares: the
// push buttons on PORTC, the LCD's pins, the light sensor's, the sensors'
// I2C0 pins and the accelerometer's INT1. Same access
// rules as registers.h: one load or store of the register's width.
#pragma once

#include "board/registers.h"

namespace kl46z {

// PORTB: LCD_P7, P8, P10, P11, P17, P18, P19; the touch slider's
// electrodes (PTB16 TSI0_CH9, PTB17 TSI0_CH10).
inline constexpr Reg32<0x4004A01C> PORTB_PCR7{};
inline constexpr Reg32<0x4004A020> PORTB_PCR8{};
inline constexpr Reg32<0x4004A028> PORTB_PCR10{};
inline constexpr Reg32<0x4004A02C> PORTB_PCR11{};
inline constexpr Reg32<0x4004A040> PORTB_PCR16{};
inline constexpr Reg32<0x4004A044> PORTB_PCR17{};
inline constexpr Reg32<0x4004A054> PORTB_PCR21{};
inline constexpr Reg32<0x4004A058> PORTB_PCR22{};
inline constexpr Reg32<0x4004A05C> PORTB_PCR23{};

// PORTC: SW1 (PTC3), the accelerometer's INT1 (PTC5), SW3 (PTC12), LCD_P37
// and P38 (PTC17, PTC18), and the interrupt status flags (write one to clear).
inline constexpr Reg32<0x4004B00C> PORTC_PCR3{};
inline constexpr Reg32<0x4004B014> PORTC_PCR5{};
inline constexpr Reg32<0x4004B030> PORTC_PCR12{};
inline constexpr Reg32<0x4004B044> PORTC_PCR17{};
inline constexpr Reg32<0x4004B048> PORTC_PCR18{};
inline constexpr Reg32<0x4004B0A0> PORTC_ISFR{};

// PORTD: LCD_P40 (PTD0).
inline constexpr Reg32<0x4004C000> PORTD_PCR0{};

// PORTE: UART1's TX and RX (PTE0, PTE1), LCD_P52 and P53 (PTE4, PTE5), the
// light sensor (PTE22, ADC0_SE3), I2C0's SCL and SDA (PTE24, PTE25), DAC0's
// output (PTE30).
inline constexpr Reg32<0x4004D000> PORTE_PCR0{};
inline constexpr Reg32<0x4004D004> PORTE_PCR1{};
inline constexpr Reg32<0x4004D010> PORTE_PCR4{};
inline constexpr Reg32<0x4004D014> PORTE_PCR5{};
inline constexpr Reg32<0x4004D058> PORTE_PCR22{};
inline constexpr Reg32<0x4004D060> PORTE_PCR24{};
inline constexpr Reg32<0x4004D064> PORTE_PCR25{};
inline constexpr Reg32<0x4004D078> PORTE_PCR30{};

// GPIOC's port data input: the buttons' levels.
inline constexpr Reg32<0x400FF090> GPIOC_PDIR{};

}  // namespace kl46z
