// PIT, the periodic interrupt timer (0x40037000), channels 0 and 1.
//
// Modelled: MCR (MDIS stops every channel, reset value 0x02; FRZ stored),
// LDVALn, CVALn, TCTRLn (TEN, TIE; CHN stored), TFLGn (TIF, write one to
// clear); IRQ 22 = any channel's TIF & TIE. A channel counts down at the bus
// clock from LDVAL to 0 and reloads, so a period is LDVAL + 1 bus cycles;
// TIF sets (and on_trigger fires) at each reload. Setting TEN loads LDVAL; a new LDVAL written
// while the channel runs takes effect at the next reload. CVAL is computed
// from virtual time when read, never stored per cycle, and each period is
// one scheduled event. A bus clock change re-times the running channels
// from the count they have reached. Core cycles per bus cycle are OUTDIV4 + 1,
// a whole number, so every period is an exact number of core cycles.
// While stopped (TEN = 0, MDIS = 1 or no bus clock) CVAL holds its value.
// Chained (TCTRL1[CHN]; channel 0 cannot chain): channel 1 counts channel
// 0's expiries instead of bus cycles, one step down at each; at the expiry
// that finds it at 0 it reloads and sets its TIF, so its period is LDVAL1 + 1
// of channel 0's periods. The lifetime timer: reading LTMR64H returns CVAL1
// and latches CVAL0, which LTMR64L then returns.
// Not modelled: debug freeze (no debugger halts the virtual core), the
// effect of the SIM gate on a running timer.
#pragma once

#include <array>
#include <cstdint>
#include <functional>

#include "sim/chip/clock_ratio.h"
#include "sim/chip/register_access.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class PitModel final : public Peripheral {
 public:
  static constexpr unsigned kIrq = 22;

  PitModel(PeripheralContext& context, std::function<bool()> clock_on);

  std::string_view name() const override { return "PIT"; }
  std::uint32_t base() const override { return 0x40037000; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  bool clock_enabled() const override { return clock_on_ && clock_on_(); }
  std::string_view register_name(std::uint32_t offset) const override;
  void on_clocks_changed() override;

  std::uint32_t cval(unsigned channel);
  bool tif(unsigned channel) const { return channels_[channel].tif; }
  // Test event: a running channel reaches 0 now (TIF sets, the next period
  // starts from LDVAL now). Nothing happens to a stopped channel.
  void expire_now(unsigned channel);

  // A channel's trigger output (to the ADC): each time it reloads.
  std::function<void(unsigned channel)> on_trigger;

 private:
  struct Channel {
    std::uint32_t ldval = 0;
    std::uint32_t tctrl = 0;
    bool tif = false;
    bool running = false;
    bool load_pending = false;      // TEN rose: the next start loads LDVAL
    std::uint32_t period_load = 0;  // the value this period counts down from
    // Bus cycles of this period before `anchor`; chained, channel 0's
    // expiries of this period.
    std::uint64_t elapsed = 0;
    Cycles anchor = 0;
    Cycles expiry = 0;              // when the scheduled reload is due
    Scheduler::EventId event = 0;
  };

  std::uint32_t read_register(std::uint32_t reg);
  void write_register(std::uint32_t reg, std::uint32_t value);
  bool should_run(const Channel& channel) const;
  void start(Channel& channel);
  void stop(Channel& channel);
  void schedule_reload(unsigned index);
  void reload(unsigned index);
  bool chained(const Channel& channel) const;
  void count_chained_expiry();
  std::uint64_t elapsed_now(const Channel& channel) const;
  void refresh_running();
  void update();

  PeripheralContext& context_;
  std::function<bool()> clock_on_;
  UnmodelledAccess unmodelled_;
  std::uint32_t mcr_ = 0x02;
  std::uint32_t ltmr64l_ = 0;  // CVAL0 as the last LTMR64H read latched it
  ClockRatio bus_;
  std::array<Channel, 2> channels_{};
};

}  // namespace quillop::sim
