// DAC0, the 12-bit digital-to-analog converter (0x4003F000, IRQ 25), with
// its two-word data buffer.
//
// Modelled: DAT0L/H, DAT1L/H (12-bit words), SR (DACBFRPBF, DACBFRPTF: set
// as the read pointer reaches the upper limit or zero, cleared by writing
// 0), C0 (DACEN, DACRFS, DACTRGSEL, DACSWTRG write-only, LPEN stored, the
// two flag interrupt enables), C1 (DMAEN, DACBFMD, DACBFEN), C2 (DACBFRP,
// DACBFUP; reset 0x01, the upper limit at word 1: the memory-map table's
// 0Fh would set reserved bits that read 0). While DACEN is set the output, Vin x (1 + DACDAT) / 4096 with
// Vin = 3.3 V (DACREF_1 = VREFH and DACREF_2 = VDDA alike), drives PTE30
// (ADC0_SE23, CMP0_IN4) through AnalogInputs; DACDAT is word 0, or with the
// buffer enabled the word at the read pointer. A trigger (DACSWTRG with
// DACTRGSEL set, or hardware_trigger() without) moves the read pointer: in
// normal mode to the next word and back to 0 after the upper limit, in
// one-time-scan mode up to the limit. A flag with its enable makes the
// interrupt; with DMAEN it raises on_dma_request instead.
// Not modelled: the hardware trigger's source (nothing calls
// hardware_trigger() yet), the output's settling time, LPEN's effect.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "sim/chip/analog_inputs.h"
#include "sim/chip/register_access.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class DacModel final : public Peripheral {
 public:
  DacModel(PeripheralContext& context, AnalogInputs& outputs, std::function<bool()> clock_on);
  DacModel(const DacModel&) = delete;
  DacModel& operator=(const DacModel&) = delete;

  std::string_view name() const override { return "DAC0"; }
  std::uint32_t base() const override { return 0x4003F000; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  bool clock_enabled() const override { return clock_on_ && clock_on_(); }
  std::string_view register_name(std::uint32_t offset) const override;

  static constexpr unsigned kIrq = 25;

  // The output voltage while enabled (0 while not).
  double output_volts() const;
  void hardware_trigger();

  // A flag set with its interrupt enable and DMAEN on.
  std::function<void()> on_dma_request;

 private:
  std::uint8_t read_byte(std::uint32_t offset);
  void write_byte(std::uint32_t offset, std::uint8_t value);
  void advance_pointer();
  void update();

  PeripheralContext& context_;
  AnalogInputs& outputs_;
  std::function<bool()> clock_on_;
  UnmodelledAccess unmodelled_;

  std::array<std::uint16_t, 2> data_{};
  std::uint8_t sr_ = 0x02;
  std::uint8_t c0_ = 0, c1_ = 0, c2_ = 0x01;
};

}  // namespace quillop::sim
