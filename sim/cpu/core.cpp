// The core's registers, its reset, and the run loop.
//
// The loop executes predecoded instructions while cycles() is below the
// limit. Anything that needs a look between instructions (a fault, an
// interrupt line, PRIMASK, a sleep, a debugger stop, a request from the
// owner) drops the limit to zero; the loop then leaves, the look is taken
// in between_instructions(), and the loop goes on or the run returns. The
// fast path therefore tests one comparison per instruction.
#include "sim/cpu/core.h"

#include <algorithm>

#include <cstdio>
#include <cstring>

#include "sim/cpu/instructions.h"
#include "sim/hex.h"

namespace quillop::sim {
namespace {

constexpr unsigned kSp = 13;
constexpr unsigned kPc = 15;
constexpr std::uint32_t kThumbBit = 1U << 24;
constexpr std::uint32_t kResetLr = 0xFFFFFFFF;

}  // namespace

Core::Core(const CoreMemory& memory, CpuBus& bus, Nvic& nvic)
    : memory_(memory),
      bus_(bus),
      nvic_(nvic),
      flash_ops_(memory.flash_size / 2, Op{&Instructions::decode, 0, 0, 0, 0, 0}),
      sram_ops_(memory.sram_size / 2, Op{&Instructions::decode, 0, 0, 0, 0, 0}),
      fast_forward_(memory.sram_size) {}

void Core::reset() {
  r_.fill(0);
  n_ = z_ = c_ = v_ = false;
  ipsr_ = 0;
  primask_ = false;
  control_ = 0;
  if (process_stack_) {
    std::swap(lowest_sp_, other_lowest_sp_);
  }
  process_stack_ = false;
  vtor_ = 0;
  sleep_on_exit = sleep_deep = sev_on_pend = false;
  event_register_ = false;
  sleeping_ = false;
  fault_pending_ = false;
  locked_up_ = false;
  lockup_reported_ = false;
  fault_cause_.clear();
  frames_.clear();
  handler_loop_found_ = false;
  handler_loop_reported_ = false;
  watch_stop_ = false;
  bkpt_stop_ = false;
  exit_code_.reset();
  fast_forward_.invalidate();
  invalidate_code(0, memory_.flash_size);
  invalidate_code(memory_.sram_base, memory_.sram_size);

  bool ok = true;
  const std::uint32_t sp = read_vector(0, ok);
  const std::uint32_t entry = read_vector(1, ok);
  r_[kSp] = sp & ~3U;
  other_sp_ = 0;  // PSP: UNKNOWN after reset
  r_[14] = kResetLr;
  // T comes from bit 0 of the reset vector: an even vector faults at the
  // first instruction.
  thumb_ = (entry & 1U) != 0;
  r_[kPc] = entry & ~1U;
  if (!ok) {
    lock_up("the vector table at 0 cannot be read");
  }
  limit_ = 0;
}

// --- Registers -----------------------------------------------------------------

std::uint32_t Core::reg(unsigned n) const { return r_[n & 15U]; }

void Core::set_reg(unsigned n, std::uint32_t value) {
  n &= 15U;
  if (n == kPc) {
    r_[kPc] = value & ~1U;
    fast_forward_.invalidate();
  } else {
    r_[n] = n == kSp ? value & ~3U : value;
  }
  attend();
}

std::uint32_t Core::xpsr() const {
  return (n_ ? 1U << 31 : 0U) | (z_ ? 1U << 30 : 0U) | (c_ ? 1U << 29 : 0U) |
         (v_ ? 1U << 28 : 0U) | (thumb_ ? kThumbBit : 0U) | ipsr_;
}

void Core::set_xpsr(std::uint32_t value) {
  n_ = ((value >> 31) & 1U) != 0;
  z_ = ((value >> 30) & 1U) != 0;
  c_ = ((value >> 29) & 1U) != 0;
  v_ = ((value >> 28) & 1U) != 0;
  thumb_ = (value & kThumbBit) != 0;
  ipsr_ = value & 0x3FU;
  attend();
}

std::uint32_t Core::msp() const { return process_stack_ ? other_sp_ : r_[kSp]; }
std::uint32_t Core::psp() const { return process_stack_ ? r_[kSp] : other_sp_; }

void Core::set_msp(std::uint32_t value) {
  (process_stack_ ? other_sp_ : r_[kSp]) = value & ~3U;
}

void Core::set_psp(std::uint32_t value) {
  (process_stack_ ? r_[kSp] : other_sp_) = value & ~3U;
}

void Core::set_primask(bool value) {
  if (value != primask_) {
    note_primask_change(value);
    primask_ = value;
    nvic_.changed = true;
  }
  attend();
}

void Core::set_control(std::uint32_t value) {
  control_ = value & 3U;
  select_stack(!handler_mode() && (control_ & 2U) != 0);
}

// Puts the selected stack pointer in r_[13], the other one aside.
void Core::select_stack(bool process) {
  if (process != process_stack_) {
    std::swap(r_[kSp], other_sp_);
    std::swap(lowest_sp_, other_lowest_sp_);
    process_stack_ = process;
  }
}

void Core::note_primask_change(bool now_set) {
  if (now_set) {
    primask_since_ = cycles_;
    primask_pc_ = r_[kPc];
    return;
  }
  const Cycles stretch = cycles_ - primask_since_;
  if (stretch > stats_.longest_primask_cycles) {
    stats_.longest_primask_cycles = stretch;
    stats_.longest_primask_pc = primask_pc_;
  }
}

void Core::skip_to(Cycles when) {
  if (when > cycles_) {
    if (primask_) {
      primask_since_ += when - cycles_;  // asleep: no masked code runs meanwhile
    }
    stats_.fast_forwarded_cycles += when - cycles_;
    cycles_ = when;
  }
}

// --- Debugging -------------------------------------------------------------------

void Core::add_breakpoint(std::uint32_t address) { breakpoints_.insert(address & ~1U); }
void Core::remove_breakpoint(std::uint32_t address) { breakpoints_.erase(address & ~1U); }

void Core::add_watchpoint(std::uint32_t address, std::uint32_t length, WatchType type) {
  watches_.push_back(Watch{address, length == 0 ? 1 : length, type});
  slow_memory_ = true;
}

void Core::remove_watchpoint(std::uint32_t address, std::uint32_t length, WatchType type) {
  const std::uint32_t wanted = length == 0 ? 1 : length;
  const auto it = std::find_if(watches_.begin(), watches_.end(), [&](const Watch& w) {
    return w.address == address && w.length == wanted && w.type == type;
  });
  if (it != watches_.end()) {
    watches_.erase(it);
  }
  slow_memory_ = !watches_.empty();
}

// --- The run loop ------------------------------------------------------------------

const Op* Core::fetch(std::uint32_t pc) {
  if (pc < memory_.flash_size) {
    return &flash_ops_[pc >> 1];
  }
  const std::uint32_t offset = pc - memory_.sram_base;
  if (offset < memory_.sram_size) {
    sram_code_ = true;
    return &sram_ops_[offset >> 1];
  }
  fault("instruction fetch from " + Hex(pc) +
        (pc >= 0x40000000U && pc < 0x60000000U ? ", an execute-never region (peripherals)"
         : pc >= 0xA0000000U ? ", an execute-never region (device and system space)"
                              : ", an unmapped address"));
  return nullptr;
}

void Instructions::decode(Core& c, const Op& /*slot*/) {
  const std::uint32_t pc = c.r_[15];
  std::uint8_t bytes[4] = {0, 0, 0, 0};
  for (unsigned i = 0; i < 4; ++i) {
    c.peek(pc + i, bytes[i]);
  }
  const auto first = static_cast<std::uint16_t>(bytes[0] | (bytes[1] << 8));
  const auto second = static_cast<std::uint16_t>(bytes[2] | (bytes[3] << 8));
  const Op decoded = Decode(first, second);
  Op* slot = pc < c.memory_.flash_size ? &c.flash_ops_[pc >> 1]
                                       : &c.sram_ops_[(pc - c.memory_.sram_base) >> 1];
  *slot = decoded;
  decoded.run(c, decoded);
}

CoreStop Core::run(Cycles limit) {
  limit_requested_ = limit;
  return_requested_ = false;
  fast_forward_.invalidate();
  for (;;) {
    if (const std::optional<CoreStop> stop = between_instructions()) {
      return *stop;
    }
    if (!breakpoints_.empty() || flash_fetch_hook_) {
      if (const std::optional<CoreStop> stop = run_checked(false); stop) {
        return *stop;
      }
      continue;
    }
    limit_ = limit_requested_;
    while (cycles_ < limit_) {
      const std::uint32_t at = r_[kPc];
      const Op* op = at < memory_.flash_size ? &flash_ops_[at >> 1] : fetch(at);
      if (op == nullptr) {
        break;
      }
      op->run(*this, *op);
      ++stats_.instructions;
    }
  }
}

// One instruction at a time, for breakpoints, the flash fetch hook and single
// steps.
std::optional<CoreStop> Core::run_checked(bool single) {
  limit_ = limit_requested_;
  while (single || cycles_ < limit_) {
    const std::uint32_t at = r_[kPc];
    if (!single && breakpoints_.count(at) != 0) {
      if (!skip_breakpoint_once_) {
        return CoreStop::kBreakpoint;
      }
    }
    skip_breakpoint_once_ = false;
    if (flash_fetch_hook_ && at < memory_.flash_size) {
      flash_fetch_hook_(at);
    }
    const Op* op = fetch(at);
    if (op != nullptr) {
      op->run(*this, *op);
      ++stats_.instructions;
    }
    if (single) {
      return std::nullopt;
    }
    if (limit_ == 0) {
      return std::nullopt;  // something to look at between instructions
    }
  }
  return std::nullopt;
}

CoreStop Core::step() {
  limit_requested_ = kNever;
  return_requested_ = false;
  skip_breakpoint_once_ = false;
  fast_forward_.invalidate();
  const std::size_t depth = frames_.size();
  settle_faults();
  if (locked_up_) {
    lockup_reported_ = true;
    return CoreStop::kLockup;
  }
  // An instruction that faults before it runs (EPSR.T clear) makes this
  // step the entry into HardFault, as a pending exception's would be.
  if (frames_.size() != depth || take_pending_exception()) {
    return CoreStop::kStep;
  }
  if (sleeping_ && !leave_sleep(wakes())) {
    return CoreStop::kSleep;
  }
  run_checked(true);
  // A faulting instruction ends its step in the HardFault handler. A branch
  // that cleared EPSR.T has completed: the next instruction faults.
  settle_faults(false);
  if (locked_up_) {
    lockup_reported_ = true;
    return CoreStop::kLockup;
  }
  if (exit_code_) {
    return CoreStop::kExit;
  }
  if (watch_stop_) {
    watch_stop_ = false;
    return CoreStop::kWatchpoint;
  }
  if (bkpt_stop_) {
    bkpt_stop_ = false;
    return CoreStop::kBkpt;
  }
  return CoreStop::kStep;
}

void Core::settle_faults(bool before_instruction) {
  if (fault_pending_) {
    fault_pending_ = false;
    raise_hardfault(std::move(pending_fault_cause_));
  }
  if (before_instruction && !thumb_ && !locked_up_) {
    // EPSR.T clear: the next instruction faults (INVSTATE) before it runs.
    thumb_ = true;
    raise_hardfault("execution at " + Hex(r_[kPc]) +
                    " with EPSR.T clear (a branch or vector without the Thumb bit)");
  }
}

// WFI wakes for an exception that would preempt were PRIMASK clear; WFE
// also for an event (SEV, or any pending one with SEVONPEND).
bool Core::wakes() const {
  return nvic_.next_to_take(false).has_value() ||
         (wfe_sleep_ && (event_register_ ||
                         (sev_on_pend && nvic_.most_urgent_pending().has_value())));
}

// WFI, WFE and sleep-on-exit: the chip learns of the sleep as it begins.
void Core::enter_sleep() {
  sleeping_ = true;
  if (sleep_controller_ != nullptr) {
    sleep_controller_->entering_sleep(sleep_deep, nvic_.next_to_take(false).has_value());
  }
}

// The sleep ends if the core's wake-up condition (`pending`) holds, or, with
// a controller, if the power mode lets it (a low-leakage mode wakes only
// through its wake-up unit, whatever is pending).
bool Core::leave_sleep(bool pending) {
  const bool wake = sleep_controller_ != nullptr ? sleep_controller_->may_wake(pending) : pending;
  if (!wake) {
    return false;
  }
  if (sleep_controller_ != nullptr) {
    sleep_controller_->woke();
  }
  if (wfe_sleep_) {
    event_register_ = false;  // the event that ended a WFE is used up
  }
  sleeping_ = false;
  return true;
}

// The look between instructions: faults, stops, exceptions, sleep, time.
std::optional<CoreStop> Core::between_instructions() {
  settle_faults();
  if (locked_up_) {
    if (!lockup_reported_) {
      lockup_reported_ = true;
      return CoreStop::kLockup;
    }
    return cycles_ >= limit_requested_ ? CoreStop::kLimit : CoreStop::kSleep;
  }
  if (exit_code_) {
    return CoreStop::kExit;
  }
  if (watch_stop_) {
    watch_stop_ = false;
    return CoreStop::kWatchpoint;
  }
  if (bkpt_stop_) {
    bkpt_stop_ = false;
    return CoreStop::kBkpt;
  }
  if (handler_loop_found_ && !handler_loop_reported_) {
    handler_loop_found_ = false;
    handler_loop_reported_ = true;
    return CoreStop::kHandlerLoop;
  }
  handler_loop_found_ = false;
  if (return_requested_) {
    return_requested_ = false;
    return CoreStop::kRequest;
  }
  if (cycles_ >= limit_requested_) {
    return CoreStop::kLimit;
  }
  if (take_pending_exception()) {
    return std::nullopt;
  }
  if (sleeping_ && !leave_sleep(wakes())) {
    return CoreStop::kSleep;
  }
  return std::nullopt;
}

bool Core::take_pending_exception() {
  const std::optional<unsigned> next = nvic_.next_to_take(primask_);
  nvic_.changed = false;
  if (!next) {
    return false;
  }
  if (sleeping_ && !leave_sleep(true)) {
    return false;  // the power mode keeps the core asleep (LLS, VLLSx)
  }
  enter_exception(*next, r_[kPc]);
  return true;
}

// A backward branch reached `target`: a loop head for fast-forward, and for
// the proof that a handler is stuck.
void Core::loop_head(std::uint32_t target) {
  const bool in_handler = ipsr_ != 0;
  if (!fast_forward_on_ && !in_handler) {
    return;
  }
  if (!fast_forward_.wants_visit(target)) {
    return;
  }
  FastForward::Registers registers{};
  for (unsigned i = 0; i < 15; ++i) {
    registers[i] = r_[i];
  }
  registers[15] = xpsr();
  registers[16] = primask_ ? 1U : 0U;
  if (stored_) {
    fast_forward_.note_store();
    stored_ = false;
  }
  // The promises of the status reads made since the last visit bound the
  // jump; the next period collects its own.
  const Cycles horizon = std::min(limit_requested_, stable_horizon_);
  stable_horizon_ = kNever;
  const std::span<const std::uint8_t> ram(memory_.sram, memory_.sram_size);
  const FastForward::Jump jump =
      fast_forward_.visit(target, cycles_, stats_.instructions, registers, ram, horizon);
  if (jump.periodic && in_handler && !handler_loop_reported_ && nothing_can_preempt()) {
    // Reported at the cycle it is proven stuck; later runs skip its time.
    handler_loop_found_ = true;
    handler_loop_pc_ = target;
    attend();
    return;
  }
  if (jump.cycles != 0 && fast_forward_on_) {
    if (primask_) {
      primask_since_ += jump.cycles;  // the skipped periods each unmasked again
    }
    cycles_ += jump.cycles;
    stats_.fast_forwarded_cycles += jump.cycles;
    ++stats_.fast_forward_jumps;
  }
}

}  // namespace quillop::sim
