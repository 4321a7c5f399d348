#include "tests/system/firmware_board.h"

#include <algorithm>
#include <iterator>
#include <stdexcept>
#include <string>

#include "board/registers.h"

namespace quillop::system_test {

using sim::Cycles;
using sim::Reg;
using sim::StopInfo;
using sim::StopReason;

const sim::ElfImage& FirmwareImage() {
  static const sim::ElfImage image = sim::LoadElfFile(QUILLOP_FIRMWARE_ELF);
  return image;
}

FirmwareBoard::FirmwareBoard(const sim::BoardOptions& options) : board_(FirmwareImage(), options) {
  board_.add_led_listener([this](const sim::LedState& leds, Cycles) {
    ledTimeline_.Change(printed_, {leds.red, leds.green, leds.display});
  });
  board_.add_access_listener([this](const sim::RegisterAccess& a) {
    if (a.write && a.address == kl46z::UART0_C2.address && a.value == 0xAC) {
      ++printed_;
    }
    if (tracing_) {
      trace_.push_back({a.when, a.write, a.width, a.address, a.value,
                        (board_.reg(Reg::PRIMASK) & 1U) != 0, (board_.reg(Reg::XPSR) & 0x3FU) != 0});
    }
  });
}

std::uint32_t FirmwareBoard::Symbol(std::string_view name) const {
  const auto address = board_.symbol(name);
  if (!address) {
    throw std::runtime_error("the image has no symbol " + std::string(name));
  }
  return *address & ~1U;  // Thumb functions carry bit 0
}

StopInfo FirmwareBoard::RunToCycle(Cycles limit, const std::function<bool()>& until) {
  for (;;) {
    const StopInfo stop = until ? board_.run_until(limit, until) : board_.run_until(limit);
    if (stop.reason != StopReason::kWatchpoint) {
      return stop;
    }
  }
}

bool FirmwareBoard::WaitFor(std::string_view text, double seconds) {
  const auto found = [&] { return board_.transcript().find(text, matched_) != std::string::npos; };
  if (!found()) {
    const auto limit = board_.now() + static_cast<Cycles>(seconds * board_.clocks().core_hz);
    RunToCycle(limit, found);
  }
  const auto at = board_.transcript().find(text, matched_);
  if (at == std::string::npos) {
    return false;
  }
  matched_ = at + text.size();
  return true;
}

std::string FirmwareBoard::SinceLastWait() const { return board_.transcript().substr(matched_); }

void FirmwareBoard::Run(double seconds) {
  RunToCycle(board_.now() + static_cast<Cycles>(seconds * board_.clocks().core_hz));
}

bool FirmwareBoard::RunTo(std::uint32_t address, double seconds) {
  board_.add_breakpoint(address);
  const StopInfo stop = RunToCycle(board_.now() + static_cast<Cycles>(seconds * board_.clocks().core_hz));
  board_.remove_breakpoint(address);
  return stop.reason == StopReason::kBreakpoint && stop.pc == address;
}

bool FirmwareBoard::RunToStopwatchStart(double seconds) {
  const std::uint32_t flag = MyData() + DriverData::kRunStopWatch;
  board_.add_watchpoint(flag, 1, sim::WatchKind::kWrite);
  const Cycles limit = board_.now() + static_cast<Cycles>(seconds * board_.clocks().core_hz);
  bool started = false;
  while (!started) {
    const StopInfo stop = board_.run_until(limit);
    if (stop.reason != StopReason::kWatchpoint) {
      break;
    }
    started = ReadByte(flag) != 0;
  }
  board_.remove_watchpoint(flag, 1, sim::WatchKind::kWrite);
  firstExpiry_ = board_.now() + CyclesToNextTick();
  return started;
}

Cycles FirmwareBoard::CyclesToNextTick() {
  const std::uint32_t cval = board_.read_word(kl46z::PIT_CVAL0.address);
  const double perBusCycle = board_.clocks().core_hz / board_.clocks().bus_hz;
  return static_cast<Cycles>((cval + 1.0) * perBusCycle);
}

void FirmwareBoard::SendAfterTicks(char key, std::uint32_t ticks) {
  if (ticks > 0) {
    const Cycles expiry = firstExpiry_ + (ticks - 1) * kCyclesPerTick;
    RunToCycle(expiry + kCyclesPerTick / 2 - kCyclesPerFrame);
  }
  Send(std::string(1, key));
}

void FirmwareBoard::StartTrace() {
  trace_.clear();
  tracing_ = true;
}

std::vector<Access> FirmwareBoard::StopTrace() {
  tracing_ = false;
  return std::move(trace_);
}

std::uint32_t FirmwareBoard::Call(std::string_view function, std::initializer_list<std::uint32_t> args,
                                  double seconds) {
  // Only from thread mode with interrupts unmasked, where the game runs.
  while ((board_.reg(Reg::XPSR) & 0x3FU) != 0 || (board_.reg(Reg::PRIMASK) & 1U) != 0) {
    board_.step();
  }
  const Reg kept[] = {Reg::R0, Reg::R1, Reg::R2, Reg::R3, Reg::R12, Reg::SP, Reg::LR, Reg::PC, Reg::XPSR};
  std::vector<std::uint32_t> saved(std::size(kept));
  std::transform(std::begin(kept), std::end(kept), saved.begin(), [this](Reg r) { return board_.reg(r); });
  unsigned n = 0;
  for (const std::uint32_t arg : args) {
    board_.set_reg(static_cast<Reg>(n++), arg);
  }
  // Return to a place the firmware never reaches again after reset.
  const std::uint32_t trap = Symbol("Reset_Handler");
  board_.set_reg(Reg::LR, trap | 1U);
  board_.set_reg(Reg::PC, Symbol(function));
  if (!RunTo(trap, seconds)) {
    throw std::runtime_error("the call of " + std::string(function) + " did not return");
  }
  const std::uint32_t result = board_.reg(Reg::R0);
  n = 0;
  for (const Reg r : kept) {
    board_.set_reg(r, saved[n++]);
  }
  return result;
}

std::vector<std::uint8_t> FirmwareBoard::ReadMemory(std::uint32_t address, std::uint32_t length) {
  std::vector<std::uint8_t> bytes(length);
  if (!board_.read_memory(address, bytes)) {
    throw std::runtime_error("unmapped memory");
  }
  return bytes;
}

}  // namespace quillop::system_test
