// The chip's power modes: SMC, PMC and LLWU together, the transitions, the
// clocks each mode leaves running, what wakes the chip, and the time spent
// in each mode.
//
// The board's hooks: enter_sleep() when the core goes to sleep (WFI, WFE or
// sleep-on-exit; deep = SCB_SCR.SLEEPDEEP), wakes() while it sleeps, wake()
// when it wakes to go on, and retains_ram_over_reset() before a chip reset.
//  - RUN <-> VLPR by PMCTRL.RUNM (VLPR with AVLP). In VLPR the core clock may
//    be at most 4 MHz and the bus clock 1 MHz: faster clocks are warned of
//    once (the chip would not run reliably), not refused.
//  - WFI without SLEEPDEEP: WAIT from RUN, VLPW from VLPR; any interrupt
//    wakes. With SLEEPDEEP, the mode SmcModel::sleep_target() names:
//    STOP and VLPS wake on any enabled interrupt; LLS and VLLSx only on an
//    LLWU source. An interrupt already pending aborts a stop entry (STOPA).
//  - Waking from WAIT, VLPW, STOP, VLPS or LLS returns to the run mode the
//    sleep began in; waking from VLLSx is a chip reset with the cause
//    ResetCause::kWakeup (SRAM kept from VLLS3 only), after which the LLWU
//    keeps its flags and PMC_REGSC.ACKISO is set. A reset by the RESET pin
//    in VLLSx takes the same path (the reset controller's PIN and WAKEUP:
//    reset() is given kPin and returns kWakeup).
//  - Clocks (ClockGating): in STOP and VLPS MCGIRCLK runs with MCG_C1
//    IREFSTEN (and IRCLKEN), OSCERCLK with OSC0_CR EREFSTEN (and ERCLKEN),
//    UART0 on what is left; in LLS only OSCERCLK (EREFSTEN) and the LPO; in
//    VLLS3 and VLLS1 only the LPO; in VLLS0 nothing. The partial stops
//    (PSTOPO) keep the MCG running, PSTOP2 the bus clock too.
// The MCG hears of each mode (McgModel::set_stop): the PLL's lock and the
// mode it returns in after a stop are its own.
// Not modelled: the COP's stop-mode rule (it
// counts on if it runs on the LPO), the pins held by isolation after VLLS,
// the modes' wake-up times.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>

#include "sim/chip/clock_tree.h"
#include "sim/chip/llwu.h"
#include "sim/chip/pmc.h"
#include "sim/chip/power_mode.h"
#include "sim/chip/reset_cause.h"
#include "sim/chip/smc.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class PowerModes {
 public:
  explicit PowerModes(PeripheralContext& context);
  PowerModes(const PowerModes&) = delete;
  PowerModes& operator=(const PowerModes&) = delete;

  SmcModel& smc() { return smc_; }
  PmcModel& pmc() { return pmc_; }
  LlwuModel& llwu() { return llwu_; }

  // ---- the board's hooks
  // The core went to sleep. interrupt_pending: an interrupt would be taken
  // were PRIMASK clear (then the core does not sleep).
  void enter_sleep(bool deep, bool interrupt_pending);
  // While the core sleeps: whether it wakes now.
  bool wakes(bool interrupt_pending) const;
  // The core wakes and goes on (to take the interrupt, if any).
  void wake();
  // The chip reset about to happen keeps SRAM (it ends VLLS3).
  bool retains_ram_over_reset() const;

  // ---- the chip's side
  // Every chip reset returns to RUN. The cause is the one given, unless the
  // reset is this model's own (a VLLS wake-up or a low-voltage detect).
  ResetCause reset(ResetCause cause);
  PowerMode mode() const { return mode_; }
  // STOP entered as a partial stop (SMC_STOPCTRL PSTOPO): 1 or 2, else 0.
  unsigned partial_stop() const { return smc_.partial_stop(); }
  ClockGating clock_gating(std::uint8_t mcg_c1, std::uint8_t osc0_cr) const;
  void on_clocks_changed();
  void on_irq_level(unsigned irq, bool level);
  void on_pin_level(char port, unsigned pin, bool level);
  // The mode changed: the clocks must be recomputed (the chip's wiring).
  std::function<void()> on_mode_changed;

  // Virtual seconds spent in each mode since power-on.
  double seconds_in(PowerMode mode) const;

 private:
  void set_mode(PowerMode mode);
  void run_mode_requested(bool vlpr);
  void on_llwu_wakeup();
  void check_vlpr_limits();
  void fold_time();

  PeripheralContext& context_;
  SmcModel smc_;
  PmcModel pmc_;
  LlwuModel llwu_;
  PowerMode mode_ = PowerMode::kRun;
  PowerMode run_mode_ = PowerMode::kRun;  // RUN or VLPR: where a wake returns
  bool llwu_woke_ = false;
  std::optional<ResetCause> own_reset_;
  bool warned_vlpr_ = false;

  std::array<double, kPowerModeCount> seconds_{};
  Cycles since_ = 0;
  double rate_hz_ = 0;
};

}  // namespace quillop::sim
