// The virtual board's Cortex-M0+ (r0p1, ARMv6-M) core.
//
// An interpreter over predecoded instructions: each halfword of flash and
// SRAM has a slot that holds, once the core has fetched from it, the
// handler and operands of the instruction there, so that executing it is
// one indirect call. A store to SRAM drops the slots it covers, so code
// copied or patched in SRAM runs as written.
//
// Time: `cycles()` is the core clock cycle count since power-on. Every
// instruction adds its Cortex-M0+ cycles (sim/cpu/cycle_costs.h); every
// access beyond flash and SRAM is made through CpuBus at the cycle of its
// data phase.
//
// Exceptions follow ARMv6-M: entry stacks eight words on MSP or PSP (by
// mode and CONTROL.SPSEL), realigned to 8 bytes with xPSR bit 9, and sets
// LR to EXC_RETURN; BX or POP of EXC_RETURN in handler mode returns, or
// tail-chains into the next pending exception without unstacking. A fault
// at HardFault or NMI priority locks the core up. A faulting instruction
// changes nothing: no register, no memory.
//
// The core reaches the board only through what it is given (CpuBus, the
// sleep controller, semihosting, the flash fetch hook): run() returns when
// time reaches the limit or when something needs the owner (a breakpoint, a
// watchpoint, a sleep, a lockup, a proven endless handler loop, a request).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>
#include <unordered_set>
#include <utility>
#include <vector>

#include "sim/cpu/cpu_bus.h"
#include "sim/cpu/nvic.h"
#include "sim/time/fast_forward.h"
#include "sim/time/scheduler.h"

namespace quillop::sim {

class Core;
struct Op;
using OpHandler = void (*)(Core&, const Op&);

// One predecoded instruction.
struct Op {
  OpHandler run;
  std::uint32_t imm;
  std::uint8_t a, b, c, d;  // register numbers or small fields, per handler
};

enum class CoreStop : std::uint8_t {
  kLimit,        // cycles() reached the limit
  kRequest,      // request_return() was called
  kBreakpoint,   // pc is at a breakpoint, not yet executed
  kBkpt,         // a BKPT instruction with a debugger attached: pc at it
  kWatchpoint,   // the instruction that made the access has completed
  kSleep,        // WFI/WFE with nothing to wake the core: the owner skips time
  kLockup,       // see fault_cause()
  kHandlerLoop,  // a handler loops forever and nothing can preempt it
  kStep,         // step() executed one instruction or entered an exception
  kExit,         // semihosting SYS_EXIT: see exit_code()
};

enum class WatchType : std::uint8_t { kRead = 1, kWrite = 2, kAccess = 3 };

struct WatchHit {
  std::uint32_t address = 0;
  std::uint32_t value = 0;
  bool write = false;
};

struct ExceptionCounts {
  std::uint64_t entries = 0;
  Cycles min_cycles = 0;
  Cycles max_cycles = 0;
  Cycles total_cycles = 0;
};

struct CoreStats {
  std::uint64_t instructions = 0;
  Cycles fast_forwarded_cycles = 0;
  std::uint64_t fast_forward_jumps = 0;
  Cycles longest_primask_cycles = 0;
  std::uint32_t longest_primask_pc = 0;
  std::array<ExceptionCounts, kExceptionCount> exceptions{};
};

// The chip's part in sleeping: the power mode a sleep enters and whether
// the mode lets the core wake. Without one, the core wakes as soon as WFI's
// or WFE's wake-up condition holds.
class SleepController {
 public:
  virtual ~SleepController() = default;
  // WFI, WFE or sleep-on-exit put the core to sleep; deep is SCR.SLEEPDEEP,
  // wake_pending that an exception would be taken were PRIMASK clear.
  virtual void entering_sleep(bool deep, bool wake_pending) = 0;
  // Whether the sleeping core may wake now; wake_pending is the core's own
  // wake-up condition (an exception, or WFE's event).
  virtual bool may_wake(bool wake_pending) = 0;
  // The core woke.
  virtual void woke() = 0;
};

// Semihosting requests (BKPT 0xAB), answered by the owner.
class SemihostingHost {
 public:
  virtual ~SemihostingHost() = default;
  virtual void write_output(int fd, std::string_view bytes) = 0;  // 1 stdout, 2 stderr
  virtual int read_char() = 0;                                    // -1: none
  virtual double seconds() const = 0;                             // virtual time
  virtual double tick_hz() const = 0;                             // the core clock
};

struct CoreMemory {
  std::uint8_t* flash = nullptr;
  std::uint32_t flash_size = 0;  // at address 0
  std::uint8_t* sram = nullptr;
  std::uint32_t sram_base = 0;
  std::uint32_t sram_size = 0;
};

// An exception the core has entered and not yet returned from.
struct ActiveFrame {
  unsigned exception;
  std::uint32_t frame;  // address of the stacked R0
  Cycles entered;
};

// The members the interpreter touches on every instruction come first, for
// locality, whatever padding that costs.
class Core {  // NOLINT(clang-analyzer-optin.performance.Padding)
 public:
  Core(const CoreMemory& memory, CpuBus& bus, Nvic& nvic);
  Core(const Core&) = delete;
  Core& operator=(const Core&) = delete;

  // The reset: registers, modes and VTOR as after power-on; SP and PC from
  // the vector table (T from bit 0 of the reset vector). Time runs on.
  void reset();

  CoreStop run(Cycles limit);
  CoreStop step();
  // From inside a bus access or an event: the run returns after the
  // current instruction (or at once, between instructions).
  void request_return() {
    return_requested_ = true;
    limit_ = 0;
  }
  // A bus access scheduled something earlier than the run's limit.
  void lower_limit(Cycles when) {
    if (when < limit_requested_) limit_requested_ = when;
    if (when < limit_) limit_ = when;
  }
  // Something the core must look at before the next instruction (an
  // interrupt line, PRIMASK, a fault).
  void attend() { limit_ = 0; }

  Cycles cycles() const { return cycles_; }
  // The owner skips time (sleep, lockup): nothing executes meanwhile.
  void skip_to(Cycles when);

  // Registers, as GDB numbers them: R0..R12, SP (the current one), LR, PC.
  std::uint32_t reg(unsigned n) const;
  void set_reg(unsigned n, std::uint32_t value);
  std::uint32_t xpsr() const;
  void set_xpsr(std::uint32_t value);
  std::uint32_t msp() const;
  std::uint32_t psp() const;
  void set_msp(std::uint32_t value);
  void set_psp(std::uint32_t value);
  bool primask() const { return primask_; }
  void set_primask(bool value);
  std::uint32_t control() const { return control_; }
  void set_control(std::uint32_t value);
  std::uint32_t pc() const { return r_[15]; }
  unsigned ipsr() const { return ipsr_; }
  bool handler_mode() const { return ipsr_ != 0; }

  // The system control block's state that the core acts on.
  std::uint32_t vtor() const { return vtor_; }
  void set_vtor(std::uint32_t value) { vtor_ = value & 0xFFFFFF80U; }
  bool sleep_on_exit = false;
  bool sleep_deep = false;
  bool sev_on_pend = false;
  bool sleeping() const { return sleeping_; }
  bool deep_sleep_entered() const { return sleeping_ && sleep_deep; }

  // Debugging.
  void add_breakpoint(std::uint32_t address);
  void remove_breakpoint(std::uint32_t address);
  void add_watchpoint(std::uint32_t address, std::uint32_t length, WatchType type);
  void remove_watchpoint(std::uint32_t address, std::uint32_t length, WatchType type);
  const WatchHit& watch_hit() const { return watch_hit_; }
  bool debugger_attached = false;
  // The run resumes from a breakpoint at PC: do not stop on it again.
  void resume_from_breakpoint() { skip_breakpoint_once_ = true; }

  // Semihosting: off unless a host is given.
  void set_semihosting(SemihostingHost* host) { semihosting_ = host; }
  std::optional<int> exit_code() const { return exit_code_; }

  void set_fast_forward(bool on) { fast_forward_on_ = on; }

  // The power modes' say in sleeping: none unless one is given.
  void set_sleep_controller(SleepController* controller) { sleep_controller_ = controller; }

  // Code at these addresses changed behind the core's back (a debugger, the
  // flash controller): decode it again.
  void invalidate_code(std::uint32_t address, std::uint32_t length);

  // While set, the hook hears of every instruction fetched from flash (the
  // flash controller runs a command it collides with); the core then runs
  // one checked instruction at a time. Empty: off, the fast path.
  void set_flash_fetch_hook(std::function<void(std::uint32_t pc)> hook) {
    flash_fetch_hook_ = std::move(hook);
    attend();
  }

  // Faults, lockup and the report of a stuck handler.
  bool locked_up() const { return locked_up_; }
  const std::string& fault_cause() const { return fault_cause_; }  // the last HardFault's, or the lockup's
  std::uint32_t lockup_pc() const { return lockup_pc_; }
  const std::vector<ActiveFrame>& active_frames() const { return frames_; }
  std::uint32_t handler_loop_pc() const { return handler_loop_pc_; }

  const CoreStats& stats() const { return stats_; }
  // The lowest value each stack pointer has held (sampled where SP moves
  // down and at exception entries), kept apart: an RTOS's task stacks on
  // PSP lie outside the main stack's reservation.
  std::uint32_t lowest_msp() const { return process_stack_ ? other_lowest_sp_ : lowest_sp_; }
  std::uint32_t lowest_psp() const { return process_stack_ ? lowest_sp_ : other_lowest_sp_; }

  // Memory as a debugger sees it: flash and SRAM only (false elsewhere).
  bool peek(std::uint32_t address, std::uint8_t& byte) const;
  bool poke(std::uint32_t address, std::uint8_t byte);

  // Raised by the handlers: the instruction at pc faults; nothing it would
  // have changed has changed.
  void fault(std::string cause);

 private:
  friend struct Instructions;
  friend struct CoreAccess;

  // Memory.
  template <unsigned Width>
  bool load(std::uint32_t address, std::uint32_t& value, Cycles when);
  template <unsigned Width>
  bool store(std::uint32_t address, std::uint32_t value, Cycles when);
  bool load_slow(std::uint32_t address, unsigned width, std::uint32_t& value, Cycles when);
  bool store_slow(std::uint32_t address, unsigned width, std::uint32_t value, Cycles when);
  bool can_access(std::uint32_t address, unsigned width, bool write);
  bool watched(std::uint32_t address, unsigned width, bool write) const;
  void dropped_sram_code(std::uint32_t address, unsigned width);
  std::uint32_t read_vector(unsigned exception, bool& ok);

  // Execution.
  const Op* fetch(std::uint32_t pc);
  std::optional<CoreStop> run_checked(bool single);
  std::optional<CoreStop> between_instructions();
  void settle_faults(bool before_instruction = true);
  bool wakes() const;
  void enter_sleep();
  bool leave_sleep(bool pending);
  bool take_pending_exception();
  void loop_head(std::uint32_t target);
  void note_primask_change(bool now_set);

  // Exceptions.
  void enter_exception(unsigned exception, std::uint32_t return_address);
  void exception_return(std::uint32_t exc_return);
  void raise_hardfault(std::string cause);
  void lock_up(std::string cause);
  void select_stack(bool process);
  void start_handler(unsigned exception, Cycles cost);
  void record_exit(unsigned exception);
  bool nothing_can_preempt() const;

  // Branch helpers for the handlers.
  void bx_write_pc(std::uint32_t target);  // BX, BLX, POP: interworking and EXC_RETURN
  void semihosting_call();

 public:
  // For the instruction handlers (sim/cpu/instructions_*.cpp).
  std::array<std::uint32_t, 16> r_{};
  bool n_ = false, z_ = false, c_ = false, v_ = false;
  bool thumb_ = true;
  Cycles cycles_ = 0;
  Cycles limit_ = 0;
  bool sram_code_ = false;  // some SRAM slot holds a decoded instruction
  bool stored_ = false;     // a store reached SRAM (fast-forward's RAM check)
  bool slow_memory_ = false;  // watchpoints: every access is checked
  std::uint32_t lowest_sp_ = 0xFFFFFFFF;  // of the stack pointer in r_[13]

 private:
  CoreMemory memory_;
  CpuBus& bus_;
  Nvic& nvic_;
  std::vector<Op> flash_ops_;
  std::vector<Op> sram_ops_;
  std::function<void(std::uint32_t pc)> flash_fetch_hook_;

  std::uint32_t other_sp_ = 0;  // the banked stack pointer not in r_[13]
  std::uint32_t other_lowest_sp_ = 0xFFFFFFFF;  // lowest_sp_ of the stack not in r_[13]
  bool process_stack_ = false;  // r_[13] is PSP
  unsigned ipsr_ = 0;
  bool primask_ = false;
  std::uint32_t control_ = 0;   // nPRIV bit 0, SPSEL bit 1
  std::uint32_t vtor_ = 0;
  bool event_register_ = false;
  bool sleeping_ = false;
  bool wfe_sleep_ = false;

  Cycles limit_requested_ = 0;
  bool return_requested_ = false;
  bool fault_pending_ = false;
  std::string pending_fault_cause_;
  bool locked_up_ = false;
  bool lockup_reported_ = false;
  std::uint32_t lockup_pc_ = 0;
  std::string fault_cause_;
  std::vector<ActiveFrame> frames_;
  std::uint32_t handler_loop_pc_ = 0;
  bool handler_loop_reported_ = false;
  bool handler_loop_found_ = false;

  // Debugging.
  std::unordered_set<std::uint32_t> breakpoints_;
  bool skip_breakpoint_once_ = false;
  struct Watch {
    std::uint32_t address, length;
    WatchType type;
  };
  std::vector<Watch> watches_;
  bool watch_stop_ = false;
  WatchHit watch_hit_;
  bool bkpt_stop_ = false;

  SemihostingHost* semihosting_ = nullptr;
  SleepController* sleep_controller_ = nullptr;
  std::optional<int> exit_code_;

  // Fast-forward and statistics.
  bool fast_forward_on_ = true;
  bool mmio_since_visit_ = false;  // a bus access (not a promised-stable read)
  Cycles stable_horizon_ = kNever;
  std::uint32_t last_head_ = 0;
  FastForward fast_forward_;
  CoreStats stats_;
  Cycles primask_since_ = 0;
  std::uint32_t primask_pc_ = 0;
};

}  // namespace quillop::sim
