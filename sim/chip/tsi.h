// TSI0, the touch sensing input, at 0x40045000 (IRQ 26): GENCS, DATA and
// TSHD.
//
// A software-triggered scan (DATA SWTS while GENCS TSIEN is set and STM is
// clear) of the electrode DATA TSICH selects sets SCNIP, and after
// (NSCN + 1) * 2^PS electrode oscillator periods of 1 us each clears it and
// sets EOSF, with TSICNT the count; a count outside TSHD THRESL..THRESH also
// sets OUTRGF. Both flags are write-one-to-clear. The interrupt line is
// TSIIEN and (ESOR ? EOSF : OUTRGF).
//
// The count: the reference oscillator's cycles over those electrode periods,
// 40 per period for a bare electrode with REFCHRG and EXTCHRG equal, scaled
// by their currents' ratio (each step doubles), and 25 % more under a whole
// finger (set_touch: the share of the electrode the finger covers); held to
// 16 bits.
// Hardware trigger (GENCS STM set): LPTMR0's trigger (hardware_trigger())
// starts a scan as SWTS does in software-trigger mode, where it is ignored;
// a trigger while a scan runs is lost. on_trigger_mode_changed says when
// the module starts or stops waiting for it (TSIEN and STM).
// Low-power modes (set_stop_mode: STOP, VLPS, LLS, VLLSx): with GENCS STPE
// set the module goes on scanning, so its interrupt wakes the chip (LLWU
// module 4 from LLS and VLLSx); with STPE clear it is disabled there: a
// scan in progress holds until the chip is back in a run mode, triggers
// are ignored.
// Not modelled: DMA requests, the noise mode (MODE), DVOLT and CURSW.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <utility>

#include "sim/peripheral.h"

namespace quillop::sim {

class TsiModel final : public Peripheral {
 public:
  static constexpr unsigned kIrq = 26;
  // clock_on: SIM_SCGC5[TSI], without which the module's registers fault.
  TsiModel(PeripheralContext& context, std::function<bool()> clock_on)
      : context_(context), clock_on_(std::move(clock_on)) {}

  std::string_view name() const override { return "TSI0"; }
  std::uint32_t base() const override { return 0x40045000; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  std::string_view register_name(std::uint32_t offset) const override;
  bool clock_enabled() const override { return clock_on_ && clock_on_(); }

  // The share (0..1) of electrode `channel` (0..15) a finger covers; kept
  // over resets (it is the person, not the chip).
  void set_touch(unsigned channel, double share);
  // The count a scan of `channel` gives with the present settings.
  std::uint16_t count(unsigned channel) const;

  // LPTMR0's hardware trigger.
  void hardware_trigger();
  // The chip entered (true) or left a stop mode.
  void set_stop_mode(bool stopped);
  // The module waits for hardware triggers (TSIEN and STM set) or no longer.
  std::function<void(bool)> on_trigger_mode_changed;

 private:
  bool hardware_mode() const;
  bool disabled_by_stop() const;
  void start_scan(bool hardware);
  void end_scan();
  void hold_or_resume();
  void cancel_scan();
  void notify_trigger_mode();
  void update_irq();

  PeripheralContext& context_;
  std::function<bool()> clock_on_;
  std::uint32_t gencs_ = 0;
  std::uint32_t data_ = 0;
  std::uint32_t tshd_ = 0;
  Scheduler::EventId scan_ = 0;
  bool scanning_ = false;
  Cycles scan_end_ = 0;      // while the scan runs
  Cycles held_remaining_ = 0;
  bool held_ = false;        // a scan paused by a stop mode (STPE clear)
  bool stopped_ = false;
  bool waiting_for_trigger_ = false;
  std::array<double, 16> touch_{};
};

}  // namespace quillop::sim
