// The core's own peripherals the example firmwares use beyond the NVIC
// words in registers.h: SysTick and the system handler priorities. Same
// access rules as registers.h: one load or store of the register's width.
#pragma once

#include "board/registers.h"

namespace kl46z {

// SysTick: control and status, reload value, current value (writes clear it).
inline constexpr Reg32<0xE000E010> SYST_CSR{};
inline constexpr Reg32<0xE000E014> SYST_RVR{};
inline constexpr Reg32<0xE000E018> SYST_CVR{};

// Interrupt control and state: PENDSVSET (bit 28) makes PendSV pending.
inline constexpr Reg32<0xE000ED04> SCB_ICSR{};

// System control: SLEEPDEEP (bit 2) makes WFI enter the stop mode that
// SMC_PMCTRL selects instead of sleep.
inline constexpr Reg32<0xE000ED10> SCB_SCR{};

// System handler priority 3: PendSV (bits 23:22) and SysTick (bits 31:30).
inline constexpr Reg32<0xE000ED20> SCB_SHPR3{};

// Interrupt masking with the previous state kept, for code that may run
// with interrupts already masked.
inline uint32_t MaskInterruptsSaving() {
  uint32_t primask = 0;
  __asm__ volatile("mrs %0, primask\n  cpsid i" : "=r"(primask)::"memory");
  return primask;
}

inline void RestoreInterrupts(uint32_t primask) {
  __asm__ volatile("msr primask, %0" ::"r"(primask) : "memory");
}

}  // namespace kl46z
