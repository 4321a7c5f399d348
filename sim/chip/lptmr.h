// LPTMR0, the low-power timer (0x40040000, IRQ 28).
//
// Modelled: CSR (TEN, TMS, TFC, TPP, TPS, TIE stored and obeyed; TCF write
// one to clear), PSR (PCS: 0 MCGIRCLK, 1 LPO, 2 ERCLK32K, 3 OSCERCLK; PBYP;
// PRESCALE), CMR and CNR, 16 bits each. IRQ 28 = TCF & TIE.
//  - Time counter mode (TMS = 0): CNR increments every 2^(PRESCALE + 1)
//    cycles of the selected clock, or every cycle with PBYP. The first
//    increment after TEN takes one more clock cycle (the manual's
//    synchronisation: "one or two"; the model takes one).
//  - TCF sets when CNR equals CMR and increments. With TFC = 0 that
//    increment resets CNR to 0 (a period of CMR + 1 counts); with TFC = 1
//    CNR runs on and wraps from 0xFFFF to 0.
//  - CNR reads return the value latched by the last write to CNR (the manual
//    requires that write before each read); clearing TEN resets CNR and TCF.
//  - Pulse counter mode (TMS = 1) counts the assertions (rising edges, or
//    falling with TPP) of the input TPS selects: 1 LPTMR0_ALT1 (PTA19, MUX 6),
//    2 LPTMR0_ALT2 (PTC5, MUX 3); a pin whose MUX is not the LPTMR reads
//    deasserted. Without PBYP the glitch filter passes a change once the
//    input has held it for 2^PRESCALE rising edges of the selected clock; its
//    output starts asserted when TEN sets.
// Counts are computed from virtual time, never ticked: one scheduled event
// per compare match while TCF is clear. A change of the selected clock
// re-times the count from where it stands (the fraction of one clock cycle
// in progress is dropped); a change of the core clock alone keeps it. The
// timer runs on its own clock, independent of the core and bus clocks; if
// the core clock stops, virtual time stops with it.
//  - The hardware trigger (on_trigger) comes with every compare match, as
//    TCF sets, whether TCF was clear or not; on this chip it starts TSI0's
//    scans in hardware-trigger mode and, routed by SIM_SOPT7 (ADC0TRGSEL
//    14), ADC0's conversions (set_triggers_wanted then keeps an event at
//    each match while TCF stays set).
// Not modelled: TPS 0 (CMP0's output) and 3 (no pin on this device) never
// assert; the glitch filter's synchronisation delay; the rule that PSR, CMR and CSR[5:1] change only
// while disabled (writes are taken as they come).
// Power modes: the timer counts in every mode whose clock runs (the clock
// tree stops MCGIRCLK and OSCERCLK in the stop modes unless their stop
// enables are set; the LPO runs in all but VLLS0).
#pragma once

#include <cstdint>
#include <functional>

#include "sim/chip/clock_ratio.h"
#include "sim/chip/port.h"
#include "sim/chip/register_access.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class LptmrModel final : public Peripheral {
 public:
  static constexpr unsigned kIrq = 28;
  // The pulse inputs' pins and the MUX value that gives them to the LPTMR.
  static constexpr unsigned kAlt1Pin = 19, kAlt1Mux = 6;  // PTA19
  static constexpr unsigned kAlt2Pin = 5, kAlt2Mux = 3;   // PTC5

  LptmrModel(PeripheralContext& context, const PortModel& port_a, const PortModel& port_c,
             std::function<bool()> clock_on);

  std::string_view name() const override { return "LPTMR0"; }
  std::uint32_t base() const override { return 0x40040000; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  // A reset other than power-on or low-voltage: the timer keeps its state
  // and counts on (only those two reset it).
  void resume_after_reset();
  bool clock_enabled() const override { return clock_on_ && clock_on_(); }
  std::string_view register_name(std::uint32_t offset) const override;
  void on_clocks_changed() override;

  // A pin's input level or MUX changed.
  void on_pin_changed(char port, unsigned pin);

  // The hardware trigger, at each compare match.
  std::function<void()> on_trigger;
  // A module waits for the trigger: compare matches are timed even while
  // TCF is set.
  void set_triggers_wanted(bool wanted);

  // CNR as it stands now (what a write to CNR would latch).
  std::uint16_t counter();
  bool tcf();

 private:
  std::uint32_t read_register(std::uint32_t reg);
  void write_csr(std::uint32_t value);
  void write_psr(std::uint32_t value);

  bool enabled() const { return (csr_ & 0x01U) != 0; }
  bool pulse_mode() const { return (csr_ & 0x02U) != 0; }
  bool free_running() const { return (csr_ & 0x04U) != 0; }
  bool bypass() const { return (psr_ & 0x04U) != 0; }
  unsigned prescale() const { return (psr_ >> 3) & 0xFU; }
  std::int64_t divisor() const;
  double prescaler_clock_hz() const;

  void start();
  void rebase();
  void settle();
  void advance(std::uint64_t increments);
  std::uint64_t increments_since_anchor() const;
  void schedule_compare();

  bool input_asserted() const;
  void input_changed();
  void filter_output(bool asserted);

  void update();

  PeripheralContext& context_;
  const PortModel& port_a_;
  const PortModel& port_c_;
  std::function<bool()> clock_on_;
  UnmodelledAccess unmodelled_;

  std::uint32_t csr_ = 0;  // bits 6:0
  std::uint32_t psr_ = 0;
  std::uint16_t cmr_ = 0;
  std::uint16_t latched_ = 0;  // what CNR reads
  bool tcf_ = false;
  bool triggers_wanted_ = false;
  std::uint16_t count_ = 0;    // CNR after base_increments_ increments

  // Time counter: increment j (from 1) comes j × divisor_ - phase_ cycles of
  // the prescaler clock after anchor_.
  ClockRatio ratio_;
  double clock_hz_ = 0;        // the prescaler clock ratio_ was taken at
  Cycles anchor_ = 0;
  std::int64_t phase_ = 0;     // clock cycles done towards the next increment
  std::int64_t divisor_ = 2;
  std::uint64_t base_increments_ = 0;
  bool counting_ = false;
  Scheduler::EventId compare_event_ = 0;

  // Pulse counter.
  bool input_ = false;         // the selected input, asserted
  bool filtered_ = false;      // the glitch filter's output
  Scheduler::EventId filter_event_ = 0;
};

}  // namespace quillop::sim
