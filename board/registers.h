// The KL46Z device registers the firmware touches, named as the reference
// manual names them, with the access width in the type.
//
// Every read() is exactly one load and every write() exactly one store of the
// register's width; set() and clear() are one read followed by one write. The
// accesses are volatile, so the compiler keeps them in program order and never
// merges, repeats or drops one. No file but board/registers*.h holds a
// device address.
//
// Host builds of firmware code (QUILLOP_HOST) route every access to a fake bus
// that the tests provide, so the same sources run against a model.
#pragma once

#include <stdint.h>

#ifdef QUILLOP_HOST
extern "C" uint32_t HostRegisterRead(uint32_t address, unsigned width);
extern "C" void HostRegisterWrite(uint32_t address, unsigned width, uint32_t value);
extern "C" void HostMaskInterrupts(void);
extern "C" void HostUnmaskInterrupts(void);
#endif

namespace kl46z {

// A register read as ReadT and written as WriteT; the two differ only where
// the firmware writes the low byte of a 32-bit register (GPIOD).
template <typename ReadT, typename WriteT, uint32_t Address>
struct Register {
  static constexpr uint32_t address = Address;

  ReadT read() const {
#ifdef QUILLOP_HOST
    return static_cast<ReadT>(HostRegisterRead(Address, sizeof(ReadT) * 8U));
#else
    return *reinterpret_cast<volatile ReadT*>(Address);  // NOLINT(performance-no-int-to-ptr): a device register
#endif
  }

  void write(WriteT value) const {
#ifdef QUILLOP_HOST
    HostRegisterWrite(Address, sizeof(WriteT) * 8U, value);
#else
    *reinterpret_cast<volatile WriteT*>(Address) = value;  // NOLINT(performance-no-int-to-ptr): a device register
#endif
  }

  // Read-modify-write of single bits; the other bits are written back as read.
  void set(ReadT mask) const { write(static_cast<WriteT>(read() | mask)); }
  void clear(ReadT mask) const { write(static_cast<WriteT>(read() & static_cast<ReadT>(~mask))); }
};

template <uint32_t Address> using Reg8 = Register<uint8_t, uint8_t, Address>;
template <uint32_t Address> using Reg32 = Register<uint32_t, uint32_t, Address>;
// GPIOD is read as a word but written a byte at a time: PTD5 lives in the low byte.
template <uint32_t Address> using Reg32R8W = Register<uint32_t, uint8_t, Address>;

// System integration module: clock gates, clock selection, dividers, watchdog.
inline constexpr Reg32<0x40048004> SIM_SOPT2{};
inline constexpr Reg32<0x40048010> SIM_SOPT5{};
inline constexpr Reg32<0x40048034> SIM_SCGC4{};
inline constexpr Reg32<0x40048038> SIM_SCGC5{};
inline constexpr Reg32<0x4004803C> SIM_SCGC6{};
inline constexpr Reg32<0x40048044> SIM_CLKDIV1{};
inline constexpr Reg32<0x40048100> SIM_COPC{};

// Pin control: the multiplexer and the write-one-to-clear interrupt flag.
inline constexpr Reg32<0x40049004> PORTA_PCR1{};
inline constexpr Reg32<0x40049008> PORTA_PCR2{};
inline constexpr Reg32<0x40049048> PORTA_PCR18{};
inline constexpr Reg32<0x4004904C> PORTA_PCR19{};
inline constexpr Reg32<0x4004C014> PORTD_PCR5{};
inline constexpr Reg32<0x4004D00C> PORTE_PCR3{};
inline constexpr Reg32<0x4004D018> PORTE_PCR6{};
inline constexpr Reg32<0x4004D044> PORTE_PCR17{};
inline constexpr Reg32<0x4004D04C> PORTE_PCR19{};
inline constexpr Reg32<0x4004D074> PORTE_PCR29{};

// GPIO: set-output and clear-output registers change only the pins whose
// bit is 1, so LEDs sharing a port never disturb each other.
inline constexpr Reg32R8W<0x400FF0C4> GPIOD_PSOR{};
inline constexpr Reg32R8W<0x400FF0C8> GPIOD_PCOR{};
inline constexpr Reg32R8W<0x400FF0D4> GPIOD_PDDR{};
inline constexpr Reg32<0x400FF104> GPIOE_PSOR{};
inline constexpr Reg32<0x400FF108> GPIOE_PCOR{};
inline constexpr Reg32<0x400FF114> GPIOE_PDDR{};

// Periodic interrupt timer, channel 0: the tick and the random source.
inline constexpr Reg32<0x40037000> PIT_MCR{};
inline constexpr Reg32<0x40037100> PIT_LDVAL0{};
inline constexpr Reg32<0x40037104> PIT_CVAL0{};
inline constexpr Reg32<0x40037108> PIT_TCTRL0{};
inline constexpr Reg32<0x4003710C> PIT_TFLG0{};

// UART0: every register is a byte.
inline constexpr Reg8<0x4006A000> UART0_BDH{};
inline constexpr Reg8<0x4006A001> UART0_BDL{};
inline constexpr Reg8<0x4006A002> UART0_C1{};
inline constexpr Reg8<0x4006A003> UART0_C2{};
inline constexpr Reg8<0x4006A004> UART0_S1{};
inline constexpr Reg8<0x4006A005> UART0_S2{};
inline constexpr Reg8<0x4006A006> UART0_C3{};
inline constexpr Reg8<0x4006A007> UART0_D{};
inline constexpr Reg8<0x4006A00A> UART0_C4{};
inline constexpr Reg8<0x4006A00B> UART0_C5{};

// Clock generator and crystal oscillator: byte registers.
inline constexpr Reg8<0x40064000> MCG_C1{};
inline constexpr Reg8<0x40064001> MCG_C2{};
inline constexpr Reg8<0x40064003> MCG_C4{};
inline constexpr Reg8<0x40064004> MCG_C5{};
inline constexpr Reg8<0x40064005> MCG_C6{};
inline constexpr Reg8<0x40064006> MCG_S{};
inline constexpr Reg8<0x40064008> MCG_SC{};
inline constexpr Reg8<0x40065000> OSC0_CR{};

// Core NVIC: enable, clear-pending and priority words.
inline constexpr Reg32<0xE000E100> NVIC_ISER{};
inline constexpr Reg32<0xE000E280> NVIC_ICPR{};
inline constexpr Reg32<0xE000E40C> NVIC_IPR3{};
inline constexpr Reg32<0xE000E414> NVIC_IPR5{};

// PRIMASK: mask and unmask every configurable interrupt. The "memory" clobber
// keeps the compiler from moving any memory access across either instruction,
// so a queue operation between them really runs masked.
inline void MaskInterrupts() {
#ifdef QUILLOP_HOST
  HostMaskInterrupts();
#else
  __asm__ volatile("cpsid i" ::: "memory");
#endif
}

inline void UnmaskInterrupts() {
#ifdef QUILLOP_HOST
  HostUnmaskInterrupts();
#else
  __asm__ volatile("cpsie i" ::: "memory");
#endif
}

}  // namespace kl46z
