// MCG, the multipurpose clock generator (0x40064000), with the crystal
// oscillator OSC0 that feeds it.
//
// Modelled: the modes FEI (reset), FEE, FBI, FBE, PBE and PEE and the ways
// between them, as MCG_S reports them after realistic delays; C2[LP] in FBI
// or FBE/PBE is BLPI or BLPE, the FLL and the PLL off (LOCK0 drops, MCGFLLCLK
// and MCGPLLCLK stop) even with PLLCLKEN0:
//  - OSCINIT0 sets 4096 crystal cycles (0.5 ms at 8 MHz) after the
//    oscillator is requested (C2 EREFS0 = 1 with RANGE0 > 0, and ERCLKEN or
//    an MCG mode that uses the external reference); it clears at once when
//    the request goes. Without a crystal (board option) it never sets.
//  - IREFST follows IREFS two reference periods later, CLKST follows CLKS
//    two periods of the old and of the new clock later, PLLST follows PLLS
//    two reference periods later; a switch that needs the external clock
//    waits until the oscillator runs, a switch to the PLL until it locks.
//  - LOCK0 sets 150 us + 1075 PLL reference periods after the PLL is enabled
//    (PLLS or PLLCLKEN0) with a running oscillator and a reference of 2..4
//    MHz; a change of PRDIV0 or VDIV0 drops the lock and starts it again.
//  - Frequencies: FLL = reference × 640/732/1280/... (DRST_DRS, DMX32),
//    reference the 32.768 kHz slow IRC or the crystal ÷ FRDIV (RANGE0's
//    table); PLL = crystal ÷ (PRDIV0 + 1) × (VDIV0 + 24) while enabled with
//    a running crystal (also before LOCK0: the VCO runs, unsettled); IRC
//    32.768 kHz or 4 MHz ÷ 2^FCRDIV.
// Delays are converted to core cycles at the core clock of the moment they
// start. The clock monitor (C6[CME0]) sees OSC0 not running as a loss of
// clock: a reset (RCM LOC) with C2[LOCRE0], else SC[LOCS0] and IRQ 27. A
// PLL that loses its lock (its reference stops, PRDIV0 or VDIV0 change)
// sets S[LOLS0]: a reset (RCM LOL) with C8[LOLRE], IRQ 27 with C6[LOLIE0].
// The stop modes (set_stop, from the power modes): the FLL and, unless
// C5[PLLSTEN0] keeps it in a normal STOP, the PLL are disabled; their
// outputs stop with the system clocks (the clock tree's gating). A PLL
// disabled so clears S[LOCK0] without setting LOLS0 and locks again after
// the exit, taking the lock time. Entered from PEE, such a stop ends in PBE:
// C1[CLKS] and S[CLKST] read 10 (MCGOUTCLK from the crystal), PLLS and PLLST
// stay 1, and the firmware waits for LOCK0 and writes CLKS = 00. VLPS and
// LLS disable the PLL whatever PLLSTEN0 says. The FLL comes back at once on
// the exit (its acquisition time is not modelled); MCGIRCLK in stop follows
// IRCLKEN and IREFSTEN (the power modes' gating).
// Not modelled: the auto-trim, C7, C9, C10
// (read as reset values, reported once), trims (stored, no effect; C3
// and C4's factory trims read as 0 after reset).
#pragma once

#include <cstdint>
#include <functional>
#include <optional>

#include "sim/chip/osc0.h"
#include "sim/chip/register_access.h"
#include "sim/peripheral.h"

namespace quillop::sim {

// What the MCG and OSC0 deliver to the SIM's dividers and muxes, in Hz.
struct McgOutputs {
  double mcgout_hz = 0;
  double mcgfll_hz = 0;
  double mcgpll_hz = 0;
  double mcgirclk_hz = 0;
  double oscer_hz = 0;
  bool operator==(const McgOutputs&) const = default;
};

class McgModel final : public Peripheral {
 public:
  struct Options {
    bool crystal_present = true;
    double crystal_hz = 8e6;
  };

  static constexpr unsigned kIrq = 27;  // loss of clock (and of lock)

  McgModel(PeripheralContext& context, const Osc0Model& osc0, Options options);

  std::string_view name() const override { return "MCG"; }
  std::uint32_t base() const override { return 0x40064000; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  std::string_view register_name(std::uint32_t offset) const override;

  McgOutputs outputs() const;
  std::uint8_t status() const;  // MCG_S
  std::uint8_t c1() const { return c1_; }

  // What the power mode does to the MCG: kRunning in RUN, VLPR, the waits
  // and the partial stops; kNormalStop in STOP; kLowPowerStop in VLPS, LLS
  // and VLLSx.
  enum class Stop : std::uint8_t { kRunning, kNormalStop, kLowPowerStop };
  void set_stop(Stop stop);

  // Re-evaluates the state machine; OSC0 calls it after every write.
  void settle();
  // Called whenever outputs() changed.
  std::function<void()> on_outputs_changed;

 private:
  void watch_monitors();
  void drop_lock();
  void publish_outputs();

  struct Pending {
    Scheduler::EventId id = 0;
    int target = -1;
  };

  std::uint8_t read_byte(std::uint32_t offset);
  void write_byte(std::uint32_t offset, std::uint8_t value);
  void steer(Pending& pending, int current, std::optional<int> wanted, double delay_s,
             void (McgModel::*apply)(int));
  void cancel(Pending& pending);
  void cancel_all();

  void apply_osc(int value) { osc_running_ = value != 0; }
  void apply_irefst(int value) { irefst_ = value != 0; }
  void apply_pllst(int value) { pllst_ = value != 0; }
  void apply_lock(int value) { lock_ = value != 0; }
  void apply_clkst(int value) { clkst_ = value; }

  bool osc_requested() const;
  bool pll_enabled() const;
  bool low_power_bypass() const;
  double osc_hz() const { return osc_running_ ? options_.crystal_hz : 0.0; }
  double fll_reference_hz() const;
  double pll_reference_hz() const;
  double pll_hz() const;
  double fll_hz() const;
  double irc_hz() const;
  double source_hz(int clkst) const;
  unsigned frdiv_divisor() const;
  int wanted_clkst() const;
  bool source_ready(int clkst) const;

  PeripheralContext& context_;
  const Osc0Model& osc0_;
  Options options_;
  UnmodelledAccess unmodelled_;

  std::uint8_t c1_ = 0, c2_ = 0, c3_ = 0, c4_ = 0, c5_ = 0, c6_ = 0, sc_ = 0, c8_ = 0;
  bool lols0_ = false;
  bool osc_running_ = false, irefst_ = true, pllst_ = false, lock_ = false;
  int clkst_ = 0;
  bool warned_pll_reference_ = false;
  Stop stop_ = Stop::kRunning;
  bool pll_stopped_ = false;  // disabled by the stop mode in progress
  bool stopped_in_pee_ = false;
  Pending osc_, iref_, pll_select_, lock_pending_, clk_;
  McgOutputs last_outputs_;
};

}  // namespace quillop::sim
