// The Cortex-M0+ private peripherals at 0xE000E000: SysTick, the NVIC
// registers and the system control block.
//
// Modelled: NVIC_ISER, ICER, ISPR, ICPR, IPR0..IPR7 (over Nvic); SCB CPUID
// (Cortex-M0+ r0p1), ICSR (VECTACTIVE, VECTPENDING, ISRPENDING and the
// PendSV, SysTick and NMI set/clear bits), AIRCR (reads VECTKEYSTAT;
// SYSRESETREQ with the key 0x05FA resets the chip; VECTCLRACTIVE ignored),
// SCR (stored), CCR (reads STKALIGN and UNALIGN_TRP, fixed), SHPR2, SHPR3.
// VTOR reads as 0 and ignores writes: the vector table of this board stays
// at 0, so a non-zero write is reported once instead of being honoured.
// SysTick's CSR, RVR and CVR are plain storage: the counter does not run.
// Other offsets read 0, ignore writes and are reported once.
#pragma once

#include <cstdint>
#include <functional>
#include <set>
#include <string_view>

#include "sim/nvic.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class SystemControlSpace final : public Peripheral {
 public:
  // current_exception gives IPSR (ICSR.VECTACTIVE).
  SystemControlSpace(PeripheralContext& context, Nvic& nvic,
                     std::function<unsigned()> current_exception);

  std::string_view name() const override { return "SCS"; }
  std::uint32_t base() const override { return 0xE000E000; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  std::string_view register_name(std::uint32_t offset) const override;

 private:
  std::uint32_t read_word(std::uint32_t offset);
  void write_word(std::uint32_t offset, std::uint32_t value);
  std::uint32_t icsr();
  void write_icsr(std::uint32_t value);
  void report_once(std::uint32_t offset, std::string_view what);

  PeripheralContext& context_;
  Nvic& nvic_;
  std::function<unsigned()> current_exception_;
  std::uint32_t syst_csr_ = 0, syst_rvr_ = 0, syst_cvr_ = 0, scr_ = 0;
  std::set<std::uint32_t> reported_;
};

}  // namespace quillop::sim
