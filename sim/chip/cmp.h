// CMP0, the analog comparator with its 6-bit reference DAC (0x40073000,
// IRQ 16).
//
// Modelled: CR0, CR1, FPR (stored), SCR (IER, IEF, DMAEN; CFR and CFF
// write one to clear; COUT read-only), DACCR (DACEN, VRSEL, VOSEL), MUXCR
// (PSEL, MSEL; PSTM stored). While CR1[EN] is set, COUT is "plus input above
// minus input", inverted by CR1[INV]; a rising COUT sets CFR, a falling one
// CFF. The inputs: IN0..IN3 PTC6..PTC9, IN4 PTE30 (DAC0's output), IN5
// PTE29, IN6 the 1.0 V bandgap, IN7 the 6-bit DAC, Vin x (VOSEL + 1) / 64
// with Vin = 3.3 V (both VRSEL choices), 0 V while DACCR[DACEN] is clear.
// COUT follows every change of an input voltage or a register at once. A
// flag with its enable makes the interrupt; with DMAEN it also raises
// on_dma_request.
// Not modelled: hysteresis, the filter and the sampled and windowed modes
// (CR0, CR1 SE/WE, FPR are stored), the output on a pin (COS, OPE), the
// trigger mode, the comparator's propagation delay; COUT as a TPM trigger.
// COUT as ADC0's trigger: on_rising_output.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/chip/analog_inputs.h"
#include "sim/chip/register_access.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class CmpModel final : public Peripheral {
 public:
  CmpModel(PeripheralContext& context, const AnalogInputs& inputs, std::function<bool()> clock_on);
  CmpModel(const CmpModel&) = delete;
  CmpModel& operator=(const CmpModel&) = delete;

  std::string_view name() const override { return "CMP0"; }
  std::uint32_t base() const override { return 0x40073000; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  bool clock_enabled() const override { return clock_on_ && clock_on_(); }
  std::string_view register_name(std::uint32_t offset) const override;

  static constexpr unsigned kIrq = 16;

  bool cout() const { return cout_; }
  // An input voltage changed.
  void on_inputs_changed() { evaluate(); }

  // CFR or CFF set with its enable and DMAEN on.
  std::function<void()> on_dma_request;
  // COUT rose: ADC0's hardware trigger when SIM_SOPT7 selects CMP0.
  std::function<void()> on_rising_output;

 private:
  double input_volts(unsigned input) const;
  std::uint8_t read_byte(std::uint32_t offset);
  void write_byte(std::uint32_t offset, std::uint8_t value);
  void evaluate();
  void update_irq();

  PeripheralContext& context_;
  const AnalogInputs& inputs_;
  std::function<bool()> clock_on_;
  UnmodelledAccess unmodelled_;

  std::uint8_t cr0_ = 0, cr1_ = 0, fpr_ = 0, scr_ = 0, daccr_ = 0, muxcr_ = 0;
  bool cout_ = false;
};

}  // namespace quillop::sim
