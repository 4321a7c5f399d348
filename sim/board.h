// The virtual board: an MKL46Z256 on its board, running an unmodified
// firmware image.
//
// One Board is one chip with its wiring: a Cortex-M0+ core (sim/cpu: an
// ARMv6-M interpreter with the M0+ cycle timings), 256 KiB flash at 0,
// 32 KiB SRAM at 0x1FFFE000, the peripheral models on the bus, the six LEDs and the reset
// button, and the terminals at the far ends of UART0's, UART1's and UART2's lines.
//
// Time is virtual: core clock cycles since power-on, never reset, moved only
// by the core and by the exact fast-forward of idle loops. Nothing here reads
// the wall clock; the same image with the same terminal input gives the same
// bytes and LED changes at the same cycle stamps on every run, with
// fast-forward on or off.
//
// Threads: a Board is used by one thread. The only call another thread (or a
// signal handler) may make is request_halt().
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "sim/peripheral.h"
#include "sim/time/scheduler.h"

namespace quillop::sim {

struct ElfImage;
struct ElfSymbol;

struct BoardOptions {
  // Jump over loops that provably change nothing until the next event.
  bool fast_forward = true;
  // Without the 8 MHz crystal OSC0 never reports OSCINIT0.
  bool crystal_present = true;
  // The terminal's baud rate (the far end of UART0's line).
  double host_baud = 9600.0;
  // The baud rates of UART1's and UART2's terminals.
  double uart1_host_baud = 9600.0;
  double uart2_host_baud = 9600.0;
  // SRAM holds no defined value after reset; the board fills it with this
  // byte so that a start-up which forgets to zero something shows it.
  std::uint8_t ram_fill = 0xA5;
  // Answer the ARM semihosting calls (BKPT 0xAB): console output, time,
  // SYS_EXIT. Off, such a BKPT is what it is on a board without a probe.
  bool semihosting = false;
  // The flash array as a previous run left it (flash_contents()), or empty
  // for an erased chip. The image is programmed over it as a flash
  // programmer does: each 1 KiB sector the image occupies is erased and
  // written; the other sectors keep their bytes.
  std::vector<std::uint8_t> flash_contents{};
};

// The six LEDs as a person sees them (true = lit).
struct LedState {
  bool red = false;
  bool green = false;
  std::uint8_t display = 0;  // bit 0 PTE19, bit 1 PTE17, bit 2 PTE6, bit 3 PTE3
  bool operator==(const LedState&) const = default;
};

// The FRDM-KL46Z's push buttons (the reset button is reset()).
enum class Button { kSw1, kSw3 };
// The share of time the red and green LEDs are lit (0..1): 0 or 1 while
// their pin holds a level, the lit part of each period while a TPM channel
// drives the pin with a running PWM (what the eye sees as brightness).
struct LedDuty {
  double red = 0;
  double green = 0;
  bool operator==(const LedDuty&) const = default;
};

// The core registers a debugger or a test may read and write. R0..PC keep
// their architectural numbers (GDB's too); SP is the main stack pointer.
enum class Reg : unsigned {
  R0 = 0, R1, R2, R3, R4, R5, R6, R7, R8, R9, R10, R11, R12,
  SP = 13, LR = 14, PC = 15,
  XPSR = 16,     // APSR flags, EPSR T bit, IPSR exception number
  MSP = 17,
  PSP = 18,
  PRIMASK = 19,  // bit 0
  CONTROL = 20,
};

enum class StopReason {
  kLimit,          // virtual time reached the limit
  kPredicate,      // the caller's predicate became true
  kHandlerLoop,    // firmware stuck in a fault or default handler: see fault()
  kBreakpoint,     // pc is the breakpoint's address; not yet executed
  kWatchpoint,     // the access has completed; address and write say which
  kHaltRequest,    // request_halt() was called
  kStep,           // step() executed one instruction
  kLockup,         // a fault in HardFault or an unusable vector: see fault()
  kExit,           // semihosting SYS_EXIT: see exit_code()
};

std::string_view to_string(StopReason reason);

struct StopInfo {
  StopReason reason = StopReason::kLimit;
  Cycles when = 0;
  std::uint32_t pc = 0;
  std::uint32_t address = 0;  // watchpoint: the accessed address
  bool write = false;         // watchpoint: a store
  std::uint32_t value = 0;    // watchpoint: the value loaded or stored
};

// Where and why the firmware stopped in an endless handler loop.
struct FaultReport {
  unsigned exception = 0;       // 2 NMI, 3 HardFault, 11 SVCall, 16 + n IRQ n
  std::string name;             // "HardFault", "IRQ 5 (DMA1_IRQHandler)", ...
  std::uint32_t stacked_pc = 0; // the return address in the exception frame
  std::uint32_t handler = 0;    // the address the core is looping at
  std::string cause;            // why a HardFault was raised, or empty
  Cycles when = 0;
};

// One load or store that reached a peripheral or the core's private
// peripherals (NVIC, SCB, SysTick): what a register trace shows.
struct RegisterAccess {
  Cycles when;
  std::uint32_t pc;
  bool write;
  unsigned width;           // 1, 2 or 4 bytes
  std::uint32_t address;
  std::uint32_t value;      // read: what the core got; write: what it stored
  std::string_view name;    // "UART0_C2", or empty if the model has no name
};

struct ExceptionStats {
  std::uint64_t entries = 0;
  Cycles min_cycles = 0;  // entry to return, exception overhead included
  Cycles max_cycles = 0;
  Cycles total_cycles = 0;
  double mean_cycles() const {
    return entries == 0 ? 0.0
                        : static_cast<double>(total_cycles) / static_cast<double>(entries);
  }
};

// Virtual seconds spent in one power mode (RUN, VLPR, WAIT, VLPW, STOP,
// VLPS, LLS, VLLS0, VLLS1, VLLS3).
struct PowerModeTime {
  std::string mode;
  double seconds = 0;
};

struct BoardStats {
  std::uint64_t instructions = 0;      // executed, not fast-forwarded
  Cycles cycles = 0;                   // now()
  Cycles fast_forwarded_cycles = 0;    // part of `cycles` skipped by fast-forward
  std::uint64_t fast_forward_jumps = 0;
  std::uint32_t lowest_sp = 0xFFFFFFFF;   // of MSP: where SP moves down and at exception entries
  std::uint32_t lowest_psp = 0xFFFFFFFF;  // of PSP, the same way (an RTOS's task stacks)
  Cycles longest_primask_cycles = 0;   // longest stretch with PRIMASK set
  std::uint32_t longest_primask_pc = 0;  // where that stretch began
  std::uint64_t chip_resets = 0;       // button, watchdog, SYSRESETREQ
  std::vector<ExceptionStats> exceptions = std::vector<ExceptionStats>(48);  // by number
  std::vector<PowerModeTime> power_modes;  // the modes the chip was in, in the order above
};

enum class WatchKind { kRead, kWrite, kAccess };

class Board {
 public:
  // Loads the image's segments into flash and resets the chip. Throws
  // std::invalid_argument if a segment lies outside flash or SRAM, and
  // std::runtime_error if the core cannot be created.
  explicit Board(const ElfImage& image, const BoardOptions& options = {});
  ~Board();
  Board(const Board&) = delete;
  Board& operator=(const Board&) = delete;

  // The reset button (or another cause, which RCM then reports; the button
  // does nothing while the flash option byte disables the RESET_b pin): every
  // model to its reset state, SRAM filled with options.ram_fill, SP and PC
  // from vector words 0 and 1, PRIMASK clear, every NVIC line disabled.
  // Virtual time runs on.
  void reset(ResetCause cause = ResetCause::kPin);

  // Runs until virtual time reaches `limit` or another stop. The predicate
  // is tested after every fired event, every byte the terminal receives and
  // every LED change (at the end of the block that changed it). kHandlerLoop
  // and kLockup are returned once, when they happen; fault() then stays set
  // until the next chip reset, and further runs go on: a handler loop spins
  // (a watchdog may still reset it), a lockup resets the chip (RCM reports
  // LOCKUP), unless it came from an unusable reset vector.
  StopInfo run_until(Cycles limit);
  StopInfo run_until(Cycles limit, const std::function<bool()>& predicate);
  // The same, bounded in virtual seconds from now (follows clock changes).
  StopInfo run_for(double seconds, const std::function<bool()>& predicate = {});
  // Executes one instruction, or enters one pending exception (then PC is
  // the handler's first instruction). Breakpoints do not stop a step.
  StopInfo step();
  // Thread- and signal-safe: the run stops at the next block boundary.
  void request_halt();

  Cycles now() const;
  // The instant the chip's models are at: while a listener or observer
  // hears of a change, the cycle stamp of that change (an event's own
  // stamp, a register access's), which can lie behind now() while the core
  // runs ahead of its events.
  Cycles model_now() const;
  double seconds() const;     // virtual seconds since power-on
  // The virtual seconds of a stamp since the last clock change (a listener's
  // `when`).
  double seconds_at(Cycles when) const;
  const Clocks& clocks() const;

  // Terminal side of UART0. Bytes go out one frame after another at the
  // host baud, after those still queued.
  void terminal_send(std::string_view bytes);
  std::size_t terminal_pending() const;  // bytes not yet completely sent
  double host_baud(unsigned port = 0) const;  // a terminal's baud (BoardOptions::host_baud, uart1_host_baud, ...)
  const std::string& transcript() const; // every byte the terminal received
  using ByteListener = std::function<void(std::uint8_t byte, Cycles when, bool framing_error)>;
  void add_terminal_listener(ByteListener listener);
  // UART1 and UART2 have a terminal each on their lines, at their host baud:
  // the same by port (0 UART0, 1 UART1, 2 UART2; another throws
  // std::out_of_range). The run predicate is tested after every byte of
  // each.
  static constexpr unsigned kSerialPorts = 3;
  void terminal_send(unsigned port, std::string_view bytes);
  std::size_t terminal_pending(unsigned port) const;
  const std::string& transcript(unsigned port) const;
  void add_terminal_listener(unsigned port, ByteListener listener);

  // SW1 (PTC3) and SW3 (PTC12): a button stays pressed until released,
  // across chip resets.
  void press(Button button);
  void release(Button button);
  bool pressed(Button button) const;

  // The four-digit LCD as a person reads it: "12:34", "1.234", "  42"
  // (digits 1 to 4, a '.' after a lit point, ':' after digit 2 for the
  // colon, ' ' for a dark digit, "[adg]" for segments that form no digit).
  std::string lcd_text() const;
  using LcdListener = std::function<void(const std::string& text, Cycles when)>;
  // A listener's handle, for an object that stops listening before the
  // board is destroyed: remove_...(id) makes sure it is never called again.
  using ListenerId = std::size_t;
  ListenerId add_lcd_listener(LcdListener listener);
  void remove_lcd_listener(ListenerId id);

  LedState leds() const;
  LedDuty led_duty() const;
  // Called whenever leds() or led_duty() changes: at every edge of a PWM
  // on the red or green LED's pin, and where its duty changes.
  using LedListener = std::function<void(const LedState& leds, Cycles when)>;
  ListenerId add_led_listener(LedListener listener);
  void remove_led_listener(ListenerId id);

  // The voltage that the board's analog sources put on a pin (ADC0's and
  // CMP0's inputs; 0 V until set), held to 0..3.3 V as the chip sees it.
  void set_analog_input(char port, unsigned pin, double volts);

  // The board's sensors, along each sensor's own axes; kept across chip
  // resets. The MMA8451Q (I2C0, 0x1D) measures the acceleration in g and
  // the MAG3110 (I2C0, 0x0E) the field in microtesla from their next sample
  // on. The ambient light, 0 (dark) to 100 %, sets PTE22 (ADC0_SE3) to
  // 3.3 V * (1 - percent / 100): dark reads high, as on the real board.
  void set_acceleration(double x, double y, double z);
  void set_magnetic_field(double x, double y, double z);
  void set_light(double percent);
  // A finger on the touch slider at percent (0 the TSI0_CH9 end, PTB16; 100
  // the TSI0_CH10 end, PTB17), or none: the electrodes' counts rise with
  // the share each is covered.
  void set_touch(std::optional<double> percent);

  // Every peripheral and private-peripheral access, in program order.
  using AccessListener = std::function<void(const RegisterAccess&)>;
  void add_access_listener(AccessListener listener);
  // Raw pin, line, clock and warning events from the models (VCD, panels).
  void add_observer(BoardObserver& observer);
  const std::vector<std::string>& warnings() const;

  // Test events: each makes one peripheral event happen at the present
  // instant, through the chip's own models, after the events due by then
  // have fired. Between step() calls that instant is an exact instruction
  // boundary, so a test can place an event at any boundary of a routine. An
  // interrupt request it raises is taken before the next instruction, as the
  // NVIC priorities and PRIMASK allow.
  //  - uart0_receive_now: a frame with `byte` completes in UART0's receiver
  //    as if its stop bit were sampled now: D = byte and RDRF set, or with
  //    RDRF still set the byte is lost and OR set; ignored while RE is clear.
  //    The terminal's own line is not involved.
  //  - uart0_transmit_done_now: the frame in the transmit shifter counts as
  //    sent now; a byte waiting in the buffer moves to the shifter and TDRE
  //    rises. On the line every frame stays whole and in order (the next one
  //    starts where the cut one would have ended). Nothing if the shifter is
  //    idle.
  //  - pit_expire_now: a running PIT channel 0 expires now: TIF set, the
  //    counter reloaded from LDVAL, its next expiry one whole period from
  //    now. Nothing if the channel is stopped.
  void uart0_receive_now(std::uint8_t byte);
  void uart0_transmit_done_now();
  void pit_expire_now();

  // After the firmware stopped (a fault): runs on until UART0, UART1 and
  // UART2 have shifted out what their buffers and shifters hold and their
  // terminals have received it,
  // at most `seconds` of virtual time, so that a transcript ends with every
  // byte that was already on its way.
  void finish_frames_in_flight(double seconds = 0.05);

  // Debugger access. Memory goes through the bus without faulting: flash and
  // SRAM directly, peripherals through their models (with their read side
  // effects, as a debug probe's would have). Writes to flash are allowed
  // here (loading). False if any byte is unmapped.
  bool read_memory(std::uint32_t address, std::span<std::uint8_t> out);
  bool write_memory(std::uint32_t address, std::span<const std::uint8_t> bytes);
  std::uint32_t read_word(std::uint32_t address);  // 0 where unmapped
  std::uint32_t reg(Reg r) const;
  void set_reg(Reg r, std::uint32_t value);

  // The address of a symbol (of a function: its code, without the Thumb bit).
  std::optional<std::uint32_t> symbol(std::string_view name) const;
  const ElfSymbol* symbol_at(std::uint32_t address) const;  // containing function/object
  const ElfImage& image() const;

  // Any number of each. A breakpoint stops before the instruction at its
  // address executes (resuming from it executes it). A watchpoint stops
  // right after the instruction that made the access, with its address and
  // value. Watchpoints slow every memory access while set.
  void add_breakpoint(std::uint32_t address);
  void remove_breakpoint(std::uint32_t address);
  void add_watchpoint(std::uint32_t address, std::uint32_t length, WatchKind kind);
  void remove_watchpoint(std::uint32_t address, std::uint32_t length, WatchKind kind);

  // A debugger is attached: a BKPT instruction stops the run (kBreakpoint)
  // instead of raising HardFault.
  void set_debugger_attached(bool attached);

  // Semihosting (options.semihosting): what the firmware wrote, by fd (1
  // stdout, 2 stderr), and its SYS_EXIT status once it has exited.
  using OutputListener = std::function<void(int fd, std::string_view bytes)>;
  void add_output_listener(OutputListener listener);
  const std::string& semihosting_output() const;
  std::optional<int> exit_code() const;

  // The whole flash array (256 KiB from address 0) as the image and the
  // firmware's own flash commands left it.
  const std::vector<std::uint8_t>& flash_contents() const;

  const BoardStats& stats() const;
  // Set once the firmware is stuck in a handler loop or locked up; cleared
  // by a chip reset.
  const std::optional<FaultReport>& fault() const;

  // The name of exception number n: "HardFault", "IRQ 12 (UART0_IRQHandler)".
  std::string exception_name(unsigned number) const;

  struct Impl;

 private:
  std::unique_ptr<Impl> impl_;
};

}  // namespace quillop::sim
