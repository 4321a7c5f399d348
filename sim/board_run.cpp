// The run loop and the core's hooks.
//
// The loop: fire the events that are due, take a pending exception if the
// NVIC and PRIMASK allow it, then let Unicorn run until the block hook sees
// that time has reached the next event (or the caller's limit), or that
// something needs a look (an interrupt line changed, a fault, a halt). An
// interrupt is therefore taken at the first block boundary after it becomes
// takeable. Unicorn ends a block after CPSIE/CPSID (QEMU's CPS translation
// ends the translation block), so an interrupt already pending when CPSIE
// unmasks it is taken right after that instruction.
#include <algorithm>
#include <cstdio>

#include "sim/board_impl.h"

namespace quillop::sim {
namespace {

// Interrupt numbers Unicorn's Arm target reports.
constexpr std::uint32_t kExcpUndefined = 1;
constexpr std::uint32_t kExcpSupervisorCall = 2;
constexpr std::uint32_t kExcpPrefetchAbort = 3;
constexpr std::uint32_t kExcpDataAbort = 4;
constexpr std::uint32_t kExcpBreakpoint = 7;
constexpr std::uint32_t kExcpExceptionExit = 8;
constexpr std::uint32_t kExcpInvalidState = 18;

std::string Hex(std::uint32_t value) {
  char text[12];
  std::snprintf(text, sizeof text, "0x%08X", static_cast<unsigned>(value));
  return text;
}

}  // namespace

StopInfo Board::Impl::stop(StopReason reason) {
  StopInfo info;
  info.reason = reason;
  info.when = cycle_;
  info.pc = reg(Reg::PC);
  return info;
}

void Board::Impl::fire_due_events() {
  scheduler_.advance_to(cycle_);
  cycle_ = std::max(cycle_, scheduler_.now());
  scheduler_.fire_due();
}

StopInfo Board::Impl::run(Cycles limit, const std::function<bool()>* predicate) {
  predicate_ = predicate != nullptr && *predicate ? predicate : nullptr;
  struct ClearPredicate {
    const std::function<bool()>*& predicate;
    ~ClearPredicate() { predicate = nullptr; }
  } clear{predicate_};

  for (;;) {
    fire_due_events();
    if (reset_requested_) {
      chip_reset(false);
    }
    if (predicate_ != nullptr && (*predicate_)()) {
      return stop(StopReason::kPredicate);
    }
    if (halt_.exchange(false)) {
      return stop(StopReason::kHaltRequest);
    }
    if (watch_stop_) {
      StopInfo info = *watch_stop_;
      watch_stop_.reset();
      info.when = cycle_;
      info.pc = reg(Reg::PC);
      return info;
    }
    if (stuck_ && !stuck_reported_) {
      stuck_reported_ = true;
      return stuck_stop_;
    }
    if (cycle_ >= limit) {
      return stop(StopReason::kLimit);
    }
    if (stuck_) {
      idle_until(limit);  // locked up: only a reset (a watchdog, say) ends it
      continue;
    }
    if (take_pending_exception()) {
      continue;
    }
    if (sleeping_) {
      sleep_until(limit);
      continue;
    }
    if (std::optional<StopInfo> info = execute(limit, false)) {
      return *info;
    }
  }
}

StopInfo Board::Impl::step() {
  fire_due_events();
  if (reset_requested_) {
    chip_reset(false);
  }
  if (stuck_) {
    return stuck_stop_;
  }
  if (take_pending_exception()) {
    return stop(StopReason::kStep);
  }
  if (sleeping_) {
    // WFI: time passes until something wakes the core.
    sleep_until(std::min(scheduler_.next_event_time(), cycle_ + 1));
    return stop(StopReason::kStep);
  }
  if (std::optional<StopInfo> info = execute(kNever, true)) {
    return *info;
  }
  return stop(StopReason::kStep);
}

bool Board::Impl::take_pending_exception() {
  const std::optional<unsigned> next = nvic_.next_to_take(primask_);
  nvic_.changed = false;
  if (!next) {
    return false;
  }
  sleeping_ = false;
  enter_exception(*next, reg(Reg::PC));
  return true;
}

void Board::Impl::idle_until(Cycles limit) {
  const Cycles until = std::min(limit, scheduler_.next_event_time());
  if (until != kNever && until > cycle_) {
    stats_.fast_forwarded_cycles += until - cycle_;
    cycle_ = until;
  }
}

void Board::Impl::sleep_until(Cycles limit) {
  // WFI wakes for any exception that would preempt were PRIMASK clear.
  if (nvic_.next_to_take(false)) {
    sleeping_ = false;
    return;
  }
  idle_until(limit);
}

void Board::Impl::recompute_run_limit() {
  run_limit_ = std::min(caller_limit_, scheduler_.next_event_time());
}

std::optional<StopInfo> Board::Impl::execute(Cycles limit, bool single) {
  caller_limit_ = limit;
  recompute_run_limit();
  core_event_ = CoreEvent::kNone;
  attention_ = false;
  last_block_address_ = 0;
  fast_forward_.invalidate();
  const std::uint32_t pc = reg(Reg::PC);
  if (breakpoints_.count(pc) != 0) {
    breakpoint_skip_ = pc;  // resuming from this breakpoint: do not stop on it again
  }
  const uc_err err = uc_emu_start(uc_.get(), pc | 1U, 0, 0, single ? 1 : 0);
  breakpoint_skip_.reset();
  return after_core_returned(err, reg(Reg::PC), single);
}

std::optional<StopInfo> Board::Impl::after_core_returned(uc_err err, std::uint32_t pc,
                                                         bool single) {
  if (fault_) {
    // A faulting peripheral access, or a memory fault Unicorn stopped on.
    PendingFault fault = std::move(*fault_);
    fault_.reset();
    if (fault.registers_saved) {
      current_ = nullptr;
      for (unsigned r = 0; r < 15; ++r) {
        set_reg(static_cast<Reg>(r), fault.registers[r]);
      }
      uc_.set_xpsr(fault.xpsr);
      cycle_ = std::max(cycle_, fault.when);
    } else {
      settle_partial(fault.pc);
    }
    raise_fault(fault.pc, fault.cause);
    return std::nullopt;
  }
  switch (core_event_) {
    case CoreEvent::kBoundary:
      if (single && current_ != nullptr) {
        settle_step(pc);
      }
      current_ = nullptr;
      return std::nullopt;
    case CoreEvent::kExceptionReturn:
      settle(pc);
      return_from_exception(pc | 1U);
      return std::nullopt;
    case CoreEvent::kSupervisorCall:
      settle(pc);
      if (nvic_.priority(kExceptionSvcall) < nvic_.execution_priority(primask_)) {
        enter_exception(kExceptionSvcall, pc);
      } else {
        raise_fault(pc - 2, "SVC where SVCall cannot be taken (escalated to HardFault)");
      }
      return std::nullopt;
    case CoreEvent::kBreakpoint: {
      settle_partial(breakpoint_pc_);
      StopInfo info = stop(StopReason::kBreakpoint);
      info.pc = breakpoint_pc_;
      return info;
    }
    case CoreEvent::kHandlerLoop:
      current_ = nullptr;
      return stop(StopReason::kHandlerLoop);
    case CoreEvent::kFault:
    case CoreEvent::kNone:
      break;
  }
  if (err == UC_ERR_INSN_INVALID) {
    settle_partial(pc);
    raise_fault(pc, "undefined instruction at " + Hex(pc));
    return std::nullopt;
  }
  if (err != UC_ERR_OK) {
    settle_partial(pc);
    raise_fault(pc, std::string("core error: ") + uc_strerror(err));
    return std::nullopt;
  }
  if (single) {
    settle_step(pc);
    return std::nullopt;
  }
  if (pc == 0) {
    settle(pc);
    raise_fault(0, "execution reached address 0 (the vector table)");
    return std::nullopt;
  }
  // Unicorn ends a run by itself after WFI.
  if (current_ != nullptr && pc == current_->end() && !current_->steps.empty() &&
      current_->steps.back().instruction.wait_for_interrupt) {
    settle(pc);
    sleeping_ = true;
    return std::nullopt;
  }
  settle(pc);
  return std::nullopt;
}

void Board::Impl::settle(std::uint32_t next_pc) {
  if (current_ == nullptr) {
    return;
  }
  const DecodedBlock& block = *current_;
  current_ = nullptr;
  cycle_ += block.cycles + (next_pc != block.end() ? block.taken_extra : 0U);
  instructions_ += block.steps.size();
  if (block.changes_primask || block.lowers_sp) {
    note_block_effects(block);
  }
}

void Board::Impl::settle_partial(std::uint32_t pc) {
  if (current_ == nullptr) {
    return;
  }
  const DecodedBlock& block = *current_;
  current_ = nullptr;
  if (pc < block.address || pc >= block.end()) {
    current_ = &block;
    settle(pc);
    return;
  }
  cycle_ += block.cycles_before(pc);
  instructions_ += block.step_at(pc);
}

// After a single step: the block's first instruction ran (unless the core
// stopped before it).
void Board::Impl::settle_step(std::uint32_t pc) {
  const DecodedBlock& block = *current_;
  current_ = nullptr;
  if (pc == block.address || block.steps.empty()) {
    return;
  }
  const ThumbInstruction& first = block.steps.front().instruction;
  cycle_ += first.cycles;
  if (pc != block.address + first.length) {
    cycle_ += first.taken_extra;
  }
  ++instructions_;
  DecodedBlock one = block;
  one.steps.resize(1);
  note_block_effects(one);
}

void Board::Impl::note_block_effects(const DecodedBlock& block) {
  if (block.changes_primask) {
    const bool primask = (uc_.read(UC_ARM_REG_PRIMASK) & 1U) != 0;
    if (primask != primask_) {
      std::uint32_t pc = block.address;
      for (const BlockStep& step : block.steps) {
        if (step.instruction.changes_primask) {
          pc = block.address + step.offset;
        }
      }
      note_primask(primask, pc);
      primask_ = primask;
      nvic_.changed = true;
    }
  }
  if (block.lowers_sp) {
    stats_.lowest_sp = std::min(stats_.lowest_sp, uc_.read(UC_ARM_REG_SP));
  }
}

void Board::Impl::note_primask(bool primask, std::uint32_t pc) {
  if (primask) {
    primask_since_ = cycle_;
    primask_pc_ = pc;
    return;
  }
  const Cycles stretch = cycle_ - primask_since_;
  if (stretch > stats_.longest_primask_cycles) {
    stats_.longest_primask_cycles = stretch;
    stats_.longest_primask_pc = primask_pc_;
  }
}

// The hot path: called by Unicorn before every block.
void Board::Impl::on_block(std::uint32_t address, std::uint32_t size) {
  if (current_ != nullptr) {
    settle(address);
  }
  if (attention_ || nvic_.changed || cycle_ >= run_limit_ ||
      halt_.load(std::memory_order_relaxed)) {
    if (boundary_stop()) {
      core_event_ = CoreEvent::kBoundary;
      uc_emu_stop(uc_.get());
      return;
    }
  }
  const DecodedBlock& block = blocks_.get(address, size);
  if (block.self_loop && !frames_.empty() && !report_) {
    report_handler_loop(address);
    core_event_ = CoreEvent::kHandlerLoop;
    uc_emu_stop(uc_.get());
    return;
  }
  current_ = &block;
  access_step_ = 0;
  access_word_ = 0;
  if (address <= last_block_address_ && options_.fast_forward) {
    visit_loop_head(address);
  }
  last_block_address_ = address;
}

bool Board::Impl::boundary_stop() {
  if (attention_ || cycle_ >= run_limit_ || halt_.load(std::memory_order_relaxed)) {
    return true;
  }
  nvic_.changed = false;
  return nvic_.next_to_take(primask_).has_value();
}

void Board::Impl::visit_loop_head(std::uint32_t address) {
  if (!fast_forward_.wants_visit(address)) {
    return;
  }
  static constexpr int kIds[FastForward::kRegisterCount] = {
      UC_ARM_REG_R0, UC_ARM_REG_R1, UC_ARM_REG_R2,  UC_ARM_REG_R3,  UC_ARM_REG_R4,  UC_ARM_REG_R5,
      UC_ARM_REG_R6, UC_ARM_REG_R7, UC_ARM_REG_R8,  UC_ARM_REG_R9,  UC_ARM_REG_R10, UC_ARM_REG_R11,
      UC_ARM_REG_R12, UC_ARM_REG_SP, UC_ARM_REG_LR, UC_ARM_REG_XPSR, UC_ARM_REG_PRIMASK};
  FastForward::Registers registers{};
  void* pointers[FastForward::kRegisterCount];
  for (std::size_t i = 0; i < FastForward::kRegisterCount; ++i) {
    pointers[i] = &registers[i];
  }
  uc_reg_read_batch(uc_.get(), const_cast<int*>(kIds), pointers,
                    static_cast<int>(FastForward::kRegisterCount));
  const FastForward::Jump jump =
      fast_forward_.visit(address, cycle_, instructions_, registers, ram_, run_limit_);
  if (jump.cycles != 0) {
    cycle_ += jump.cycles;
    stats_.fast_forwarded_cycles += jump.cycles;
    ++stats_.fast_forward_jumps;
  }
}

void Board::Impl::on_interrupt(std::uint32_t number) {
  const std::uint32_t pc = reg(Reg::PC);
  switch (number) {
    case kExcpExceptionExit:
      core_event_ = CoreEvent::kExceptionReturn;
      break;
    case kExcpSupervisorCall:
      core_event_ = CoreEvent::kSupervisorCall;
      break;
    case kExcpBreakpoint:
      fault_ = PendingFault{pc, "BKPT at " + Hex(pc) + " with no debugger attached"};
      break;
    case kExcpDataAbort:
      fault_ = PendingFault{pc, "unaligned access by the instruction at " + Hex(pc)};
      break;
    case kExcpPrefetchAbort:
      fault_ = PendingFault{pc, "instruction fetch fault at " + Hex(pc)};
      break;
    case kExcpInvalidState:
      fault_ = PendingFault{pc, "branch to " + Hex(pc) + " without the Thumb bit"};
      break;
    case kExcpUndefined:
      fault_ = PendingFault{pc, "undefined instruction at " + Hex(pc)};
      break;
    default:
      fault_ = PendingFault{pc, "core exception " + std::to_string(number) + " at " + Hex(pc)};
      break;
  }
  uc_emu_stop(uc_.get());
}

bool Board::Impl::on_invalid_memory(std::uint32_t address, bool write, bool fetch) {
  if (fetch) {
    fault_ = PendingFault{address, "instruction fetch from " + Hex(address) + ", not executable"};
    return false;
  }
  const AccessPoint at = locate_access(address, write);
  std::string what;
  if (write && InFlash(address, 1)) {
    what = "store to flash at " + Hex(address);
  } else {
    what = std::string(write ? "store to " : "load from ") + "unmapped address " + Hex(address);
  }
  fault_ = PendingFault{at.pc, what + " by the instruction at " + Hex(at.pc)};
  return false;
}

void Board::Impl::on_breakpoint_hook(std::uint32_t address) {
  if (breakpoint_skip_ == address) {
    breakpoint_skip_.reset();
    return;
  }
  breakpoint_skip_.reset();
  core_event_ = CoreEvent::kBreakpoint;
  breakpoint_pc_ = address;
  uc_emu_stop(uc_.get());
}

void Board::Impl::on_watch_hook(std::uint32_t address, bool write) {
  // Stopping here would replay the access on resume: stop at the next block.
  if (!watch_stop_) {
    StopInfo info;
    info.reason = StopReason::kWatchpoint;
    info.address = address;
    info.write = write;
    watch_stop_ = info;
  }
  attention_ = true;
}

}  // namespace quillop::sim
