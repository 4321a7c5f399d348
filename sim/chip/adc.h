// ADC0, the 16-bit successive-approximation converter (0x4003B000, IRQ 15).
//
// Modelled: SC1A/SC1B (ADCH, DIFF, AIEN; COCO read-only), CFG1, CFG2, RA/RB,
// CV1/CV2, SC2 (ADTRG, the compare function, DMAEN, REFSEL stored; ADACT
// read-only), SC3 (CAL, CALF write one to clear, ADCO, AVGE, AVGS), OFS, PG,
// MG and the calibration results CLPD..CLP0, CLMD..CLM0 with their reset
// values. Software trigger (ADTRG = 0): a write to SC1A starts a conversion
// of its channel; hardware trigger (ADTRG = 1): trigger(b) starts the
// conversion of SC1A or SC1B, and a trigger that comes while a conversion
// runs is ignored. Channels: single-ended AD0..AD23 (MUXSEL picks the b pins
// of AD4..AD7), differential DAD0..DAD3 (DADPn against DADMn), the
// temperature sensor (26, 716 mV), the bandgap (27, 1.0 V), VREFH (29, as
// -VREFH when differential) and VREFL (30); ADCH = 31 stops the converter.
// The inputs come from AnalogInputs, sampled as a conversion starts. A
// result is the ideal converter's code at the MODE's resolution, after OFS,
// averaged over 4..32 samples with AVGE (the same code: the converter has
// no noise), timed by the reference manual's conversion-time formula on
// ADCK (bus, bus / 2, ALTCLK = OSCERCLK, ADACK); ADCO repeats it. COCO sets
// at the end unless the compare function is false (then the result is
// dropped and a continuous sequence goes on); reading Rn or writing SC1n
// clears it. A write to SC1n aborts the conversion that SC1n controls, a
// write to another register the conversion in progress. COCO with AIEN makes
// the interrupt; COCO with DMAEN raises on_dma_request (reading RA is the
// DMA's acknowledge). Calibration (SC3 CAL) takes the time of fourteen
// averaged 16-bit differential conversions, then clears CAL and sets COCO of
// SC1A; it fails (CALF) when ADTRG is set at its start or any register is
// written before it ends. Its results are an ideal converter's: OFS 0, the
// CLPx/CLMx values unchanged.
// Not modelled: the gain registers' effect (PG, MG are stored), REFSEL (the
// reference is always VREFH), ADLPC's effect except on ADACK, low-power
// and stop modes, conversion noise; a clock change during a conversion does
// not move its end.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "sim/chip/adc_conversion.h"
#include "sim/chip/analog_inputs.h"
#include "sim/chip/register_access.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class AdcModel final : public Peripheral {
 public:
  AdcModel(PeripheralContext& context, const AnalogInputs& inputs, std::function<bool()> clock_on);
  AdcModel(const AdcModel&) = delete;
  AdcModel& operator=(const AdcModel&) = delete;

  std::string_view name() const override { return "ADC0"; }
  std::uint32_t base() const override { return 0x4003B000; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  bool clock_enabled() const override { return clock_on_ && clock_on_(); }
  std::string_view register_name(std::uint32_t offset) const override;

  static constexpr unsigned kIrq = 15;

  // A hardware trigger for SC1A (b false) or SC1B (b true).
  void trigger(bool b);
  bool hardware_trigger_mode() const { return (sc2_ & 0x40U) != 0; }
  bool converting() const { return active_ >= 0; }

  // COCO set with DMAEN on.
  std::function<void()> on_dma_request;
  // The DMA request: DMAEN with either COCO set.
  bool dma_request() const {
    return (sc2_ & 0x04U) != 0 && (control_[0].coco || control_[1].coco);
  }
  // SC2[ADTRG] changed: the trigger sources need only run while it is set.
  std::function<void(bool hardware)> on_trigger_mode_changed;

 private:
  struct Control {
    std::uint32_t sc1 = 0x1F;  // without COCO
    bool coco = false;
    std::uint16_t result = 0;
  };

  void start(unsigned n, bool first);
  void abort();
  void finish();
  void start_calibration();
  void finish_calibration(bool failed);
  std::uint16_t sample(unsigned n) const;
  double channel_volts(unsigned adch, bool differential) const;
  double pin_volts(unsigned adch) const;
  AdcFormat format(unsigned n) const;
  void set_coco(Control& control);
  void cancel_event();
  void schedule_after(const AdcTiming& timing);

  std::uint32_t read_register(std::uint32_t reg);
  void write_register(std::uint32_t reg, const Lane& lane, std::uint32_t value);
  void write_sc1(unsigned n, std::uint32_t value);
  void write_sc2(std::uint32_t value);
  void write_sc3(std::uint32_t value, std::uint32_t clear);
  void update_irq();

  PeripheralContext& context_;
  const AnalogInputs& inputs_;
  std::function<bool()> clock_on_;
  UnmodelledAccess unmodelled_;
  bool warned_no_clock_ = false;

  std::array<Control, 2> control_{};
  std::uint32_t cfg1_ = 0, cfg2_ = 0, sc2_ = 0, sc3_ = 0;
  std::uint16_t cv1_ = 0, cv2_ = 0;
  std::uint16_t ofs_ = 0x0004, pg_ = 0x8200, mg_ = 0x8200;
  std::array<std::uint16_t, 7> clp_{};  // CLPD, CLPS, CLP4..CLP0
  std::array<std::uint16_t, 7> clm_{};  // CLMD, CLMS, CLM4..CLM0

  int active_ = -1;  // the SC1n whose conversion runs, or -1
  bool calibrating_ = false;
  std::uint16_t sampled_ = 0;  // the result of the conversion in progress
  Scheduler::EventId event_ = 0;
};

}  // namespace quillop::sim
