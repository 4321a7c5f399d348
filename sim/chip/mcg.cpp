#include "sim/chip/mcg.h"

#include <algorithm>
#include <cstdio>

#include "sim/chip/clock_ratio.h"

namespace quillop::sim {
namespace {
constexpr std::uint32_t kC1 = 0x0, kC2 = 0x1, kC3 = 0x2, kC4 = 0x3, kC5 = 0x4, kC6 = 0x5;
constexpr std::uint32_t kS = 0x6, kSc = 0x8, kC8 = 0xD;

constexpr std::uint8_t kC1Reset = 0x04;  // IREFS: FLL from the slow IRC
constexpr std::uint8_t kC2Reset = 0x80;  // LOCRE0
constexpr std::uint8_t kLocre0 = 0x80;   // C2: a loss of clock resets
constexpr std::uint8_t kLp = 0x02;       // C2: FLL and PLL off while bypassed
constexpr std::uint8_t kCme0 = 0x20;     // C6: the clock monitor
constexpr std::uint8_t kPllsten0 = 0x20;  // C5: the PLL runs on in a normal STOP
constexpr std::uint8_t kLocs0 = 0x01;    // SC: a loss of clock was seen
constexpr std::uint8_t kLolie0 = 0x80;   // C6: loss-of-lock interrupt
constexpr std::uint8_t kLols0 = 0x80;    // S: the lock was lost
constexpr std::uint8_t kLolre = 0x40;    // C8: a loss of lock resets
constexpr std::uint8_t kC8Reset = 0x80;  // bit 7 reads 1
constexpr std::uint8_t kScReset = 0x02;  // FCRDIV = 1
constexpr double kSlowIrcHz = 32768.0;
constexpr double kFastIrcHz = 4e6;
constexpr double kOscStartCycles = 4096.0;

unsigned clks(std::uint8_t c1) { return (c1 >> 6) & 3U; }
bool irefs(std::uint8_t c1) { return (c1 & 0x04) != 0; }
unsigned range0(std::uint8_t c2) { return (c2 >> 4) & 3U; }
bool erefs0(std::uint8_t c2) { return (c2 & 0x04) != 0; }
bool plls(std::uint8_t c6) { return (c6 & 0x40) != 0; }
}  // namespace

McgModel::McgModel(PeripheralContext& context, const Osc0Model& osc0, Options options)
    : context_(context), osc0_(osc0), options_(options) {
  reset();
}

void McgModel::reset() {
  cancel_all();
  c1_ = kC1Reset;
  c2_ = kC2Reset;
  c3_ = c4_ = c5_ = c6_ = 0;
  c8_ = kC8Reset;
  lols0_ = false;
  sc_ = kScReset;
  osc_running_ = false;
  irefst_ = true;
  pllst_ = false;
  lock_ = false;
  clkst_ = 0;
  stop_ = Stop::kRunning;
  pll_stopped_ = stopped_in_pee_ = false;
  last_outputs_ = outputs();
  context_.irqs().set_irq_level(kIrq, false);
}

// ---- register access (byte registers; a wider access covers the next ones)

std::uint32_t McgModel::read(std::uint32_t offset, unsigned width) {
  return read_bytes(offset, width, [this](std::uint32_t at) { return read_byte(at); });
}

void McgModel::write(std::uint32_t offset, unsigned width, std::uint32_t value) {
  write_bytes(offset, width, value,
              [this](std::uint32_t at, std::uint8_t byte) { write_byte(at, byte); });
  settle();
}

std::uint8_t McgModel::read_byte(std::uint32_t offset) {
  switch (offset) {
    case kC1: return c1_;
    case kC2: return c2_;
    case kC3: return c3_;
    case kC4: return c4_;
    case kC5: return c5_;
    case kC6: return c6_;
    case kS: return status();
    case kC8: return c8_;
    case kSc: return sc_;
    default:
      unmodelled_.report(context_, *this, offset, false);
      return 0;
  }
}

void McgModel::write_byte(std::uint32_t offset, std::uint8_t value) {
  switch (offset) {
    case kC1: c1_ = value; break;
    case kC2: c2_ = value; break;
    case kC3: c3_ = value; break;
    case kC4: c4_ = value; break;
    case kC5: {
      const bool changed = ((c5_ ^ value) & 0x1F) != 0;
      c5_ = value & 0x7F;
      if (changed) {
        drop_lock();  // a new reference divider: the PLL locks again
      }
      break;
    }
    case kC6: {
      const bool changed = ((c6_ ^ value) & 0x1F) != 0;
      c6_ = value;
      if (changed) {
        drop_lock();  // a new multiplier: the PLL locks again
      }
      break;
    }
    case kS:  // status: LOLS0 (bit 7) is write-one-to-clear
      if ((value & kLols0) != 0) {
        lols0_ = false;
      }
      break;
    case kC8: c8_ = static_cast<std::uint8_t>(kC8Reset | (value & kLolre)); break;
    case kSc:  // LOCS0 (bit 0) is write-one-to-clear
      sc_ = static_cast<std::uint8_t>((value & 0xFE) | (sc_ & 0x01 & ~value));
      break;
    default: unmodelled_.report(context_, *this, offset, true); break;
  }
}

std::uint8_t McgModel::status() const {
  std::uint8_t s = 0;
  if (lols0_) s |= kLols0;
  if (lock_) s |= 0x40;
  if (pllst_) s |= 0x20;
  if (irefst_) s |= 0x10;
  s = static_cast<std::uint8_t>(s | (clkst_ << 2));
  if (osc_running_) s |= 0x02;
  if ((c2_ & 0x01) != 0) s |= 0x01;  // IRCST follows IRCS at once
  return s;
}

std::string_view McgModel::register_name(std::uint32_t offset) const {
  switch (offset) {
    case kC1: return "MCG_C1";
    case kC2: return "MCG_C2";
    case kC3: return "MCG_C3";
    case kC4: return "MCG_C4";
    case kC5: return "MCG_C5";
    case kC6: return "MCG_C6";
    case kS: return "MCG_S";
    case kSc: return "MCG_SC";
    case 0xA: return "MCG_ATCVH";
    case 0xB: return "MCG_ATCVL";
    case 0xC: return "MCG_C7";
    case 0xD: return "MCG_C8";
    case 0xE: return "MCG_C9";
    case 0xF: return "MCG_C10";
    default: return {};
  }
}

// ---- frequencies

unsigned McgModel::frdiv_divisor() const {
  const unsigned frdiv = (c1_ >> 3) & 7U;
  if (range0(c2_) == 0) {
    return 1U << frdiv;
  }
  static constexpr unsigned kHigh[] = {32, 64, 128, 256, 512, 1024, 1280, 1536};
  return kHigh[frdiv];
}

double McgModel::fll_reference_hz() const {
  return irefst_ ? kSlowIrcHz : osc_hz() / frdiv_divisor();
}

double McgModel::fll_hz() const {
  if (pllst_ || low_power_bypass()) {
    return 0;  // PLLS selects the PLL, or BLPI or BLPE: the FLL is off
  }
  static constexpr double kFactor[2][4] = {{640, 1280, 1920, 2560}, {732, 1464, 2197, 2929}};
  const unsigned drs = (c4_ >> 5) & 3U;
  const unsigned dmx32 = (c4_ >> 7) & 1U;
  return fll_reference_hz() * kFactor[dmx32][drs];
}

double McgModel::pll_reference_hz() const { return osc_hz() / ((c5_ & 0x1F) + 1U); }

// The VCO runs whenever the PLL is enabled with a usable reference; LOCK0
// only says it has settled (and the MCGOUTCLK mux waits for that).
double McgModel::pll_hz() const {
  const double reference = pll_reference_hz();
  if (!pll_enabled() || reference < 2e6 || reference > 4e6) {
    return 0;
  }
  return reference * ((c6_ & 0x1F) + 24U);
}

double McgModel::irc_hz() const {
  if ((c2_ & 0x01) == 0) {
    return kSlowIrcHz;
  }
  return kFastIrcHz / static_cast<double>(1U << ((sc_ >> 1) & 7U));
}

double McgModel::source_hz(int clkst) const {
  switch (clkst) {
    case 0: return fll_hz();
    case 1: return irc_hz();
    case 2: return osc_hz();
    default: return pll_hz();
  }
}

McgOutputs McgModel::outputs() const {
  McgOutputs out;
  out.mcgout_hz = source_hz(clkst_);
  out.mcgfll_hz = fll_hz();
  out.mcgpll_hz = pll_hz();
  out.mcgirclk_hz = (c1_ & 0x02) != 0 ? irc_hz() : 0.0;
  out.oscer_hz = osc0_.erclken() ? osc_hz() : 0.0;
  return out;
}

// ---- the state machine

bool McgModel::pll_enabled() const {
  return (plls(c6_) || (c5_ & 0x40) != 0) && !low_power_bypass();
}

// C2[LP] in FBI, FBE or PBE (MCGOUTCLK from a reference, not the FLL or
// PLL) is BLPI or BLPE: the FLL and the PLL are off, even with PLLCLKEN0.
// In the engaged modes LP has no effect.
bool McgModel::low_power_bypass() const { return (c2_ & kLp) != 0 && (clkst_ == 1 || clkst_ == 2); }

bool McgModel::osc_requested() const {
  if (!erefs0(c2_)) {
    return false;
  }
  return osc0_.erclken() || !irefs(c1_) || clks(c1_) == 2 || pll_enabled();
}

int McgModel::wanted_clkst() const {
  switch (clks(c1_)) {
    case 0: return pllst_ ? 3 : 0;
    case 1: return 1;
    default: return 2;  // 3 is reserved: treated as external
  }
}

bool McgModel::source_ready(int clkst) const {
  switch (clkst) {
    case 0: return irefst_ || osc_running_;
    case 1: return true;
    case 2: return osc_running_;
    default: return lock_ && pllst_;
  }
}

void McgModel::cancel(Pending& pending) {
  if (pending.id != 0) {
    context_.scheduler().cancel(pending.id);
  }
  pending = Pending{};
}

void McgModel::cancel_all() {
  for (Pending* pending : {&osc_, &iref_, &pll_select_, &lock_pending_, &clk_}) {
    cancel(*pending);
  }
}

// Drives one status field towards what the registers ask for: nothing to do
// when it is there or cannot get there; otherwise one pending change with
// its delay, replaced when the goal moves.
void McgModel::steer(Pending& pending, int current, std::optional<int> wanted, double delay_s,
                     void (McgModel::*apply)(int)) {
  if (!wanted || *wanted == current) {
    cancel(pending);
    return;
  }
  if (pending.id != 0 && pending.target == *wanted) {
    return;
  }
  cancel(pending);
  const int target = *wanted;
  Pending* slot = &pending;
  const Cycles when =
      context_.scheduler().now() + cycles_for_seconds(delay_s, context_.clocks().core_hz);
  pending.target = target;
  pending.id = context_.scheduler().schedule(when, [this, slot, target, apply] {
    *slot = Pending{};
    (this->*apply)(target);
    settle();
  });
}

// The PLL loses its lock: LOLS0 sets, and with C8[LOLRE] the chip resets.
void McgModel::drop_lock() {
  cancel(lock_pending_);
  if (!lock_) {
    return;
  }
  lock_ = false;
  lols0_ = true;
  if ((c8_ & kLolre) != 0) {
    context_.request_chip_reset(ResetCause::kLossOfLock, "MCG loss of lock with C8[LOLRE] set");
  }
}

// The OSC0 clock monitor (C6[CME0]): the external reference lost, or never
// started, while it watches is a loss of clock: a reset with C2[LOCRE0],
// else LOCS0 and the MCG interrupt. The interrupt also tells a loss of
// lock (LOLS0) with C6[LOLIE0].
void McgModel::watch_monitors() {
  const bool lost = (c6_ & kCme0) != 0 && !osc_running_;
  if (lost && (c2_ & kLocre0) != 0) {
    context_.request_chip_reset(ResetCause::kLossOfClock,
                                "MCG loss of clock: OSC0 not running with C6[CME0] set");
    return;
  }
  if (lost) {
    sc_ |= kLocs0;
  }
  const bool loss_of_clock = (sc_ & kLocs0) != 0 && (c2_ & kLocre0) == 0;
  const bool loss_of_lock = lols0_ && (c6_ & kLolie0) != 0;
  context_.irqs().set_irq_level(kIrq, loss_of_clock || loss_of_lock);
}

void McgModel::settle() {
  // The oscillator: starts after 4096 crystal cycles, stops at once.
  const bool osc_wanted = osc_requested() && options_.crystal_present && range0(c2_) != 0;
  if (!osc_requested() && osc_running_) {
    osc_running_ = false;
  }
  steer(osc_, osc_running_ ? 1 : 0,
        osc_wanted ? std::optional<int>(1) : std::nullopt,
        kOscStartCycles / options_.crystal_hz, &McgModel::apply_osc);

  // FLL reference select.
  const bool want_iref = irefs(c1_);
  const bool iref_ready = want_iref || osc_running_;
  const double iref_delay =
      2.0 / (want_iref ? kSlowIrcHz : std::max(osc_hz() / frdiv_divisor(), 1.0));
  steer(iref_, irefst_ ? 1 : 0, iref_ready ? std::optional<int>(want_iref ? 1 : 0) : std::nullopt,
        iref_delay, &McgModel::apply_irefst);

  // PLL lock.
  const double reference = pll_reference_hz();
  const bool reference_in_range = reference >= 2e6 && reference <= 4e6;
  if (pll_enabled() && osc_running_ && !reference_in_range && !warned_pll_reference_) {
    warned_pll_reference_ = true;
    char text[128];
    std::snprintf(text, sizeof text,
                  "MCG: PLL reference %.3f MHz is outside 2..4 MHz (PRDIV0 = %u): it never locks",
                  reference / 1e6, c5_ & 0x1FU);
    context_.observer().on_warning(text);
  }
  const bool lock_possible = pll_enabled() && osc_running_ && reference_in_range && !pll_stopped_;
  if (!lock_possible && lock_) {
    drop_lock();
  }
  steer(lock_pending_, lock_ ? 1 : 0, lock_possible ? std::optional<int>(1) : std::nullopt,
        150e-6 + 1075.0 / std::max(reference, 1.0), &McgModel::apply_lock);

  // PLLS select.
  const bool want_pll = plls(c6_);
  const bool pll_select_ready = !want_pll || osc_running_;
  const double select_delay = 2.0 / std::max(want_pll ? reference : fll_reference_hz(), 1.0);
  steer(pll_select_, pllst_ ? 1 : 0,
        pll_select_ready ? std::optional<int>(want_pll ? 1 : 0) : std::nullopt, select_delay,
        &McgModel::apply_pllst);

  // MCGOUTCLK select: the mux needs both clocks running.
  const int want_clk = wanted_clkst();
  const double old_hz = std::max(source_hz(clkst_), 1.0);
  const double new_hz = std::max(source_hz(want_clk), 1.0);
  steer(clk_, clkst_, source_ready(want_clk) ? std::optional<int>(want_clk) : std::nullopt,
        2.0 / old_hz + 2.0 / new_hz, &McgModel::apply_clkst);

  watch_monitors();
  publish_outputs();
}

void McgModel::publish_outputs() {
  const McgOutputs now = outputs();
  if (!(now == last_outputs_)) {
    last_outputs_ = now;
    if (on_outputs_changed) {
      on_outputs_changed();
    }
  }
}

// ---- the stop modes

void McgModel::set_stop(Stop stop) {
  if (stop == stop_) {
    return;
  }
  const bool was_running = stop_ == Stop::kRunning;
  stop_ = stop;
  if (was_running) {
    // Entry. The PLL keeps its lock only in a normal STOP with PLLSTEN0.
    const bool pll_runs = stop == Stop::kNormalStop && (c5_ & kPllsten0) != 0;
    stopped_in_pee_ = clkst_ == 3;
    pll_stopped_ = pll_enabled() && !pll_runs;
    if (pll_stopped_) {
      cancel(lock_pending_);
      lock_ = false;  // LOCK0 clears; LOLS0 does not set
    }
    settle();
    return;
  }
  if (stop != Stop::kRunning || !pll_stopped_) {
    return;
  }
  // Exit with the PLL unlocked: from PEE the MCG is forced into PBE at
  // once, and the PLL starts locking again.
  pll_stopped_ = false;
  if (stopped_in_pee_) {
    cancel(clk_);
    c1_ = static_cast<std::uint8_t>((c1_ & 0x3F) | 0x80);
    clkst_ = 2;
    publish_outputs();  // the lock time counts at the new core clock
  }
  settle();
}

}  // namespace quillop::sim
