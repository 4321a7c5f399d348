// The Cortex-M0+ private peripherals at 0xE000E000: SysTick, the NVIC
// registers and the system control block (ARMv6-M B3).
//
// Modelled: SYST_CSR, RVR, CVR, CALIB (sim/cpu/systick.h); NVIC_ISER,
// ICER, ISPR, ICPR, IPR0..IPR7 (over Nvic); SCB CPUID (Cortex-M0+ r0p1),
// ICSR (VECTACTIVE, VECTPENDING, ISRPENDING and the PendSV, SysTick and NMI
// set/clear bits), VTOR (the vector table moves: bits 31:7), AIRCR
// (VECTKEYSTAT; SYSRESETREQ with the key 0x05FA resets the chip, writes
// without the key are ignored), SCR (SLEEPONEXIT, SLEEPDEEP, SEVONPEND act
// on the core), CCR (STKALIGN and UNALIGN_TRP, read-only), SHPR2, SHPR3 and
// SHCSR (SVCALLPENDED). Other offsets read 0, ignore writes and are
// reported once.
#pragma once

#include <cstdint>
#include <set>
#include <string_view>

#include "sim/cpu/core.h"
#include "sim/cpu/nvic.h"
#include "sim/cpu/systick.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class SystemControlSpace final : public Peripheral {
 public:
  SystemControlSpace(PeripheralContext& context, Nvic& nvic, Core& core);

  std::string_view name() const override { return "SCS"; }
  std::uint32_t base() const override { return 0xE000E000; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  std::string_view register_name(std::uint32_t offset) const override;
  // Offsets of no register read 0 and ignore writes (reported once).
  bool decodes(std::uint32_t /*offset*/, unsigned /*width*/) const override { return true; }

  SysTick& systick() { return systick_; }

 private:
  std::uint32_t read_word(std::uint32_t offset);
  void write_word(std::uint32_t offset, std::uint32_t value);
  std::uint32_t icsr();
  void write_icsr(std::uint32_t value);
  void report_once(std::uint32_t offset, std::string_view what);

  PeripheralContext& context_;
  Nvic& nvic_;
  Core& core_;
  SysTick systick_;
  std::set<std::uint32_t> reported_;
};

}  // namespace quillop::sim
