// RTC, the real-time clock (0x4003D000; IRQ 20 for the time invalid,
// overflow and alarm flags, IRQ 21 for the seconds interrupt).
//
// Modelled:
//  - TPR, a 16-bit prescaler, counts ERCLK32K (SIM_SOPT1 OSC32KSEL: on this
//    board RTC_CLKIN's 32.768 kHz or the 1 kHz LPO) while SR[TCE] is set and
//    SR[TIF] and SR[TOF] are clear. TSR counts seconds: it increments on each
//    falling edge of TPR bit 14, every 32768 prescaler counts.
//  - SR: TIF is set after power-on and a software reset (CR[SWR]); TOF sets
//    when TSR overflows; while either is set TSR and TPR read as 0 and do not
//    count; a write to TSR (only possible while TCE is clear) clears both.
//    TAF sets when TSR equals TAR and increments; a write to TAR clears it.
//  - TSR and TPR ignore writes while TCE is set.
//  - LR: writing 0 to TCL, CRL, SRL or LRL locks TCR, CR, SR or LR until the
//    next reset (writing 1 unlocks nothing); with CR[UM], SR[TCE] can still be
//    written while SR is locked if TIF or TOF is set or TCE is clear.
//  - IER: TIIE, TOIE, TAIE (IRQ 20 = TIF & TIIE | TOF & TOIE | TAF & TAIE),
//    TSIE: IRQ 21 pulses (edge, no flag) at each TSR increment.
//  - CR[SWR] = 1 resets every register but SWR.
//  - ADC0's hardware triggers (SIM_SOPT7): on_alarm as TAF sets, on_seconds
//    at each TSR increment (whether or not TSIE is set).
// Counting is computed from virtual time: one scheduled event per second
// while the counter runs; a change of ERCLK32K re-times it from the count
// reached (the fraction of one prescaler count in progress is dropped); a
// change of the core clock alone keeps that fraction.
// Not modelled: the compensation (TCR is stored; TCV and CIC read 0), CR's
// oscillator, clock output, wake-up pin and supervisor bits (stored), IER
// WPON; the read synchronisation hazard of a counting TSR.
// Only power-on and low-voltage resets reset the RTC: it counts on through
// every other reset (resume_after_reset) and in every power mode whose
// ERCLK32K runs.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/chip/clock_ratio.h"
#include "sim/chip/register_access.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class RtcModel final : public Peripheral {
 public:
  static constexpr unsigned kAlarmIrq = 20;
  static constexpr unsigned kSecondsIrq = 21;

  RtcModel(PeripheralContext& context, std::function<bool()> clock_on);

  std::string_view name() const override { return "RTC"; }
  std::uint32_t base() const override { return 0x4003D000; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  // A reset other than power-on or low-voltage: the time stays and counts on.
  void resume_after_reset();
  bool clock_enabled() const override { return clock_on_ && clock_on_(); }
  std::string_view register_name(std::uint32_t offset) const override;
  void on_clocks_changed() override;

  // TSR and TPR as they stand (0 while TIF or TOF is set).
  std::uint32_t seconds();
  std::uint32_t prescaler();

  // The alarm and seconds signals that SIM_SOPT7 can route to ADC0.
  std::function<void()> on_alarm;
  std::function<void()> on_seconds;

 private:
  std::uint32_t read_register(std::uint32_t reg);
  void write_register(std::uint32_t reg, std::uint32_t value);
  void write_sr(std::uint32_t value);
  void write_lr(std::uint32_t value);
  void software_reset();
  bool locked(std::uint32_t lock_bit) const { return (lr_ & lock_bit) == 0; }
  std::uint32_t sr() const;

  bool should_count() const;
  void rebase();
  void settle();
  void schedule_second();
  void on_second();
  void update();

  PeripheralContext& context_;
  std::function<bool()> clock_on_;
  UnmodelledAccess unmodelled_;

  std::uint32_t tsr_ = 0;  // after base_ticks_ prescaler counts
  std::uint16_t tpr_ = 0;
  std::uint32_t tar_ = 0, tcr_ = 0, cr_ = 0, lr_ = 0, ier_ = 0;
  bool tif_ = true, tof_ = false, taf_ = false, tce_ = false;

  ClockRatio ratio_;
  double clock_hz_ = 0;  // the ERCLK32K ratio_ was taken at
  Cycles anchor_ = 0;
  std::uint64_t base_ticks_ = 0;
  bool counting_ = false;
  Scheduler::EventId second_event_ = 0;
};

}  // namespace quillop::sim
