// Board's public face over Board::Impl, and what the models report.
#include "sim/board.h"

#include <algorithm>
#include <cmath>

#include "sim/board_impl.h"
#include "sim/chip/kl46z_peripherals.h"
#include "sim/frdm/frdm_parts.h"

namespace quillop::sim {
std::string_view to_string(StopReason reason) {
  switch (reason) {
    case StopReason::kLimit: return "limit";
    case StopReason::kPredicate: return "predicate";
    case StopReason::kHandlerLoop: return "handler loop";
    case StopReason::kBreakpoint: return "breakpoint";
    case StopReason::kWatchpoint: return "watchpoint";
    case StopReason::kHaltRequest: return "halt request";
    case StopReason::kStep: return "step";
    case StopReason::kLockup: return "lockup";
    case StopReason::kExit: return "exit";
  }
  return "?";
}

// --- What the models report ------------------------------------------------

bool Board::Impl::reset_pin_works() {
  if (chip_->ftfa().reset_pin_enabled()) {
    return true;
  }
  if (!reset_pin_warned_) {
    reset_pin_warned_ = true;
    on_warning("the reset button does nothing: the flash option byte FOPT has RESET_PIN_CFG 0, "
               "so PTA20 is not RESET_b");
  }
  return false;
}

void Board::Impl::request_chip_reset(ResetCause cause, std::string_view why) {
  if (cause == ResetCause::kPin && !reset_pin_works()) {
    return;
  }
  reset_requested_ = true;
  reset_cause_ = cause;
  reset_reason_ = std::string(why);
  core_.request_return();
}

void Board::Impl::store(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  if (address > flash_.size() || bytes.size() > flash_.size() - address) {
    return;
  }
  std::copy(bytes.begin(), bytes.end(), flash_.data() + address);
  core_.invalidate_code(address, static_cast<std::uint32_t>(bytes.size()));
}

// Only while a command runs does the core hear of its fetches from flash;
// otherwise they stay on its fast path.
void Board::Impl::set_command_running(bool running) {
  if (!running) {
    core_.set_flash_fetch_hook({});
    return;
  }
  core_.set_flash_fetch_hook([this](std::uint32_t pc) {
    chip_->ftfa().on_read_collision(pc);
    if (nvic_.changed) {
      core_.attend();
    }
  });
}

void Board::Impl::on_pin(char port, unsigned pin, bool level, bool output) {
  for (BoardObserver* each : observers_) {
    each->on_pin(port, pin, level, output);
  }
}

void Board::Impl::on_uart_line(Cycles when, bool tx, bool level) {
  for (BoardObserver* each : observers_) {
    each->on_uart_line(when, tx, level);
  }
}

void Board::Impl::on_port_line(unsigned port, Cycles when, bool tx, bool level) {
  for (BoardObserver* each : observers_) {
    each->on_port_line(port, when, tx, level);
  }
}

void Board::Impl::on_terminal_byte(std::uint8_t byte, bool framing_error) {
  port_byte(0, byte, framing_error);
  for (BoardObserver* each : observers_) {
    each->on_terminal_byte(byte, framing_error);
  }
}

void Board::Impl::on_port_byte(unsigned port, std::uint8_t byte, bool framing_error) {
  port_byte(port, byte, framing_error);
  for (BoardObserver* each : observers_) {
    each->on_port_byte(port, byte, framing_error);
  }
}

void Board::Impl::port_byte(unsigned port, std::uint8_t byte, bool framing_error) {
  PortSide& side = ports_.at(port);
  side.transcript.push_back(static_cast<char>(byte));
  const Cycles when = scheduler_.now();
  for (const ByteListener& listener : side.listeners) {
    listener(byte, when, framing_error);
  }
  if (predicate_ != nullptr) {
    core_.request_return();
  }
}

void Board::Impl::on_clocks(const Clocks& clocks) {
  const Cycles now = std::max(scheduler_.now(), cycle_at_clock_change_);
  if (clocks_.core_hz > 0) {
    seconds_at_clock_change_ +=
        static_cast<double>(now - cycle_at_clock_change_) / clocks_.core_hz;
  }
  cycle_at_clock_change_ = now;
  if (clocks.core_hz != clocks_.core_hz && stop_on_core_clock_change_) {
    // A run bounded in seconds must recompute its cycle limit.
    core_clock_changed_ = true;
    core_.request_return();
  }
  clocks_ = clocks;
  for (BoardObserver* each : observers_) {
    each->on_clocks(clocks);
  }
}

void Board::Impl::on_i2c(const I2cBusEvent& event) {
  for (BoardObserver* each : observers_) {
    each->on_i2c(event);
  }
}

void Board::Impl::on_warning(const std::string& text) {
  warnings_.push_back(text);
  for (BoardObserver* each : observers_) {
    each->on_warning(text);
  }
}

void Board::Impl::write_output(int fd, std::string_view bytes) {
  semihosting_output_.append(bytes);
  for (const OutputListener& listener : output_listeners_) {
    listener(fd, bytes);
  }
}

double Board::Impl::seconds() const {
  const Cycles now = std::max(core_.cycles(), cycle_at_clock_change_);
  if (clocks_.core_hz <= 0) {
    return seconds_at_clock_change_;
  }
  return seconds_at_clock_change_ + static_cast<double>(now - cycle_at_clock_change_) / clocks_.core_hz;
}

// --- Board -------------------------------------------------------------------

Board::Board(const ElfImage& image, const BoardOptions& options)
    : impl_(std::make_unique<Impl>(image, options)) {}

Board::~Board() = default;

void Board::reset(ResetCause cause) {
  if (cause == ResetCause::kPin && !impl_->reset_pin_works()) {
    return;
  }
  impl_->reset_cause_ = cause;
  impl_->chip_reset(cause == ResetCause::kPowerOn);
}

StopInfo Board::run_until(Cycles limit) { return impl_->run(limit, nullptr); }

StopInfo Board::run_until(Cycles limit, const std::function<bool()>& predicate) {
  return impl_->run(limit, &predicate);
}

StopInfo Board::run_for(double seconds, const std::function<bool()>& predicate) {
  const double target = impl_->seconds() + seconds;
  impl_->stop_on_core_clock_change_ = true;
  struct Restore {
    Impl& impl;
    ~Restore() { impl.stop_on_core_clock_change_ = false; }
  } restore{*impl_};
  for (;;) {
    const double remaining = target - impl_->seconds();
    const double hz = impl_->clocks_.core_hz > 0 ? impl_->clocks_.core_hz : 1e6;
    const auto cycles = static_cast<Cycles>(std::ceil(std::max(remaining, 0.0) * hz));
    impl_->core_clock_changed_ = false;
    const StopInfo info = impl_->run(impl_->core_.cycles() + cycles, &predicate);
    // A change of the core clock ended the run early (its cycle limit was
    // computed at the old rate): go on at the new one.
    const bool clock_changed = impl_->core_clock_changed_;
    if ((info.reason != StopReason::kLimit && !clock_changed) || impl_->seconds() >= target ||
        cycles == 0) {
      return info;
    }
  }
}

StopInfo Board::step() { return impl_->step(); }

void Board::finish_frames_in_flight(double seconds) {
  Kl46zPeripherals& chip = *impl_->chip_;
  run_for(seconds, [&chip] {
    for (unsigned port = 0; port < kSerialPorts; ++port) {
      if (!chip.transmit_complete(port) || chip.terminal(port).receiving()) return false;
    }
    return true;
  });
}

void Board::request_halt() { impl_->halt_.store(true); }

Cycles Board::now() const { return impl_->core_.cycles(); }

Cycles Board::model_now() const { return impl_->scheduler_.now(); }

double Board::seconds() const { return impl_->seconds(); }

double Board::seconds_at(Cycles when) const {
  const Impl& b = *impl_;
  if (b.clocks_.core_hz <= 0 || when < b.cycle_at_clock_change_) {
    return b.seconds_at_clock_change_;
  }
  return b.seconds_at_clock_change_ +
         static_cast<double>(when - b.cycle_at_clock_change_) / b.clocks_.core_hz;
}

const Clocks& Board::clocks() const { return impl_->clocks_; }

void Board::terminal_send(std::string_view bytes) { terminal_send(0, bytes); }

std::size_t Board::terminal_pending() const { return terminal_pending(0); }

const std::string& Board::transcript() const { return transcript(0); }

double Board::host_baud(unsigned port) const { return impl_->chip_->terminal(port).host_baud(); }

void Board::add_terminal_listener(ByteListener listener) { add_terminal_listener(0, std::move(listener)); }

void Board::terminal_send(unsigned port, std::string_view bytes) { impl_->chip_->terminal(port).send(bytes); }

std::size_t Board::terminal_pending(unsigned port) const { return impl_->chip_->terminal(port).pending(); }

const std::string& Board::transcript(unsigned port) const { return impl_->ports_.at(port).transcript; }

void Board::add_terminal_listener(unsigned port, ByteListener listener) {
  impl_->ports_.at(port).listeners.push_back(std::move(listener));
}

void Board::press(Button button) { impl_->frdm_->buttons().set(button, true); }

void Board::release(Button button) { impl_->frdm_->buttons().set(button, false); }

bool Board::pressed(Button button) const { return impl_->frdm_->buttons().pressed(button); }

std::string Board::lcd_text() const { return impl_->frdm_->lcd().text(); }

Board::ListenerId Board::add_lcd_listener(LcdListener listener) {
  impl_->lcd_listeners_.push_back(std::move(listener));
  return impl_->lcd_listeners_.size() - 1;
}

// The slot stays, emptied, so that the other listeners keep their ids.
void Board::remove_lcd_listener(ListenerId id) { impl_->lcd_listeners_.at(id) = nullptr; }

LedState Board::leds() const { return impl_->chip_->wiring().leds(); }
LedDuty Board::led_duty() const { return impl_->chip_->wiring().led_duty(); }
void Board::set_analog_input(char port, unsigned pin, double volts) {
  impl_->chip_->analog().set_pin_volts(port, pin, volts);
}

void Board::set_acceleration(double x, double y, double z) {
  impl_->chip_->accelerometer().set_acceleration(x, y, z);
}
void Board::set_magnetic_field(double x, double y, double z) {
  impl_->chip_->magnetometer().set_field(x, y, z);
}
void Board::set_light(double percent) { impl_->frdm_->light().set(percent); }
void Board::set_touch(std::optional<double> percent) { impl_->frdm_->slider().set(percent); }

Board::ListenerId Board::add_led_listener(LedListener listener) {
  impl_->led_listeners_.push_back(std::move(listener));
  return impl_->led_listeners_.size() - 1;
}

void Board::remove_led_listener(ListenerId id) { impl_->led_listeners_.at(id) = nullptr; }

void Board::add_access_listener(AccessListener listener) {
  impl_->access_listeners_.push_back(std::move(listener));
}

void Board::add_observer(BoardObserver& observer) { impl_->observers_.push_back(&observer); }

const std::vector<std::string>& Board::warnings() const { return impl_->warnings_; }

const std::vector<std::uint8_t>& Board::flash_contents() const { return impl_->flash_; }

bool Board::read_memory(std::uint32_t address, std::span<std::uint8_t> out) {
  return impl_->debug_read(address, out);
}

bool Board::write_memory(std::uint32_t address, std::span<const std::uint8_t> bytes) {
  return impl_->debug_write(address, bytes);
}

std::uint32_t Board::read_word(std::uint32_t address) {
  std::uint8_t bytes[4] = {};
  if (!impl_->debug_read(address, bytes)) {
    return 0;
  }
  return static_cast<std::uint32_t>(bytes[0]) | (static_cast<std::uint32_t>(bytes[1]) << 8) |
         (static_cast<std::uint32_t>(bytes[2]) << 16) | (static_cast<std::uint32_t>(bytes[3]) << 24);
}

std::uint32_t Board::reg(Reg r) const { return impl_->reg(r); }

void Board::set_reg(Reg r, std::uint32_t value) { impl_->set_reg(r, value); }

std::optional<std::uint32_t> Board::symbol(std::string_view name) const {
  const ElfSymbol* found = impl_->image_.find_symbol(name);
  if (found == nullptr) {
    return std::nullopt;
  }
  return found->type == kSttFunc ? (found->value & ~1U) : found->value;
}

const ElfSymbol* Board::symbol_at(std::uint32_t address) const {
  const ElfSymbol* best = nullptr;
  for (const ElfSymbol& candidate : impl_->image_.symbols) {
    if (candidate.type != kSttFunc && candidate.type != kSttObject) {
      continue;
    }
    const std::uint32_t start =
        candidate.type == kSttFunc ? (candidate.value & ~1U) : candidate.value;
    if (address - start < std::max(candidate.size, 1U) &&
        (best == nullptr || (best->bind == kStbLocal && candidate.bind != kStbLocal))) {
      best = &candidate;
    }
  }
  return best;
}

const ElfImage& Board::image() const { return impl_->image_; }

namespace {

WatchType CoreWatchType(WatchKind kind) {
  switch (kind) {
    case WatchKind::kRead: return WatchType::kRead;
    case WatchKind::kWrite: return WatchType::kWrite;
    default: return WatchType::kAccess;
  }
}

}  // namespace

void Board::add_breakpoint(std::uint32_t address) { impl_->core_.add_breakpoint(address & ~1U); }

void Board::remove_breakpoint(std::uint32_t address) {
  impl_->core_.remove_breakpoint(address & ~1U);
}

void Board::add_watchpoint(std::uint32_t address, std::uint32_t length, WatchKind kind) {
  impl_->core_.add_watchpoint(address, std::max(length, 1U), CoreWatchType(kind));
}

void Board::remove_watchpoint(std::uint32_t address, std::uint32_t length, WatchKind kind) {
  impl_->core_.remove_watchpoint(address, std::max(length, 1U), CoreWatchType(kind));
}

void Board::set_debugger_attached(bool attached) { impl_->core_.debugger_attached = attached; }

std::optional<int> Board::exit_code() const { return impl_->core_.exit_code(); }

void Board::add_output_listener(OutputListener listener) {
  impl_->output_listeners_.push_back(std::move(listener));
}

const std::string& Board::semihosting_output() const { return impl_->semihosting_output_; }

const BoardStats& Board::stats() const {
  BoardStats& stats = impl_->stats_;
  const CoreStats& core = impl_->core_.stats();
  stats.instructions = core.instructions;
  stats.cycles = impl_->core_.cycles();
  stats.fast_forwarded_cycles = core.fast_forwarded_cycles;
  stats.fast_forward_jumps = core.fast_forward_jumps;
  stats.lowest_sp = impl_->core_.lowest_msp();
  stats.lowest_psp = impl_->core_.lowest_psp();
  stats.longest_primask_cycles = core.longest_primask_cycles;
  stats.longest_primask_pc = core.longest_primask_pc;
  stats.exceptions.resize(core.exceptions.size());
  for (std::size_t i = 0; i < core.exceptions.size(); ++i) {
    const ExceptionCounts& from = core.exceptions[i];
    stats.exceptions[i] = ExceptionStats{from.entries, from.min_cycles, from.max_cycles,
                                         from.total_cycles};
  }
  stats.power_modes.clear();
  for (std::size_t n = 0; n < kPowerModeCount; ++n) {
    const auto mode = static_cast<PowerMode>(n);
    const double in_mode = impl_->chip_->power().seconds_in(mode);
    if (in_mode > 0) {
      stats.power_modes.push_back({std::string(power_mode_name(mode)), in_mode});
    }
  }
  return stats;
}

const std::optional<FaultReport>& Board::fault() const { return impl_->report_; }

std::string Board::exception_name(unsigned number) const { return impl_->exception_name(number); }

}  // namespace quillop::sim
