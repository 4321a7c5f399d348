#include "sim/frontends/recorders.h"

#include <cstdio>

#include "sim/image/elf.h"
#include "sim/frontends/run_stats.h"

namespace quillop::sim {
namespace {

std::string where(const Board& board, std::uint32_t address) {
  const ElfSymbol* symbol = board.symbol_at(address);
  if (symbol == nullptr) return {};
  // Thumb function symbols carry the T bit.
  const std::uint32_t start = symbol->value & ~1U;
  return address == start ? symbol->name : symbol->name + "+" + std::to_string(address - start);
}

}  // namespace

std::unique_ptr<Recorders> Recorders::attach(Board& board, const FrontendOptions& options, std::string& error) {
  std::unique_ptr<Recorders> recorders(new Recorders(board));
  if (!options.trace_file.empty()) {
    recorders->trace_file_.open(options.trace_file);
    if (!recorders->trace_file_) {
      error = "cannot write " + options.trace_file;
      return nullptr;
    }
    recorders->trace_.emplace(recorders->trace_file_, board.clocks().core_hz);
    Recorders* self = recorders.get();
    board.add_access_listener([self](const RegisterAccess& access) {
      if (self->trace_ && !self->finished_) self->trace_->write(access);
    });
  }
  if (!options.vcd_file.empty()) {
    recorders->vcd_file_.open(options.vcd_file);
    if (!recorders->vcd_file_) {
      error = "cannot write " + options.vcd_file;
      return nullptr;
    }
    recorders->vcd_.emplace(recorders->vcd_file_, board.clocks().core_hz, [&board] { return board.now(); });
    recorders->vcd_->set_change_clock([&board] { return board.model_now(); });
    board.add_observer(*recorders->vcd_);
  }
  for (unsigned port = 1; port < Board::kSerialPorts; ++port) {
    const PortTerminal& terminal = options.uarts[port];
    if (terminal.kind != PortTerminal::Kind::kFile) continue;
    std::ofstream& file = recorders->port_files_[port];
    file.open(terminal.file, std::ios::binary);
    if (!file) {
      error = "cannot write " + terminal.file;
      return nullptr;
    }
    Recorders* self = recorders.get();
    board.add_terminal_listener(port, [self, &file](std::uint8_t byte, Cycles, bool) {
      if (!self->finished_) file.put(static_cast<char>(byte));
    });
  }
  recorders->stats_ = options.stats;
  board.add_observer(*recorders);
  return recorders;
}

void Recorders::on_clocks(const Clocks& clocks) {
  if (trace_) trace_->set_core_clock(board_.now(), clocks.core_hz);
}

void Recorders::flush() {
  if (vcd_) vcd_->flush();
  for (std::ofstream& file : port_files_) {
    if (file.is_open()) file.flush();
  }
}

std::string Recorders::finish() {
  if (finished_) return {};
  finished_ = true;
  // The recorders stay in place (the board still holds them), only mute.
  if (vcd_) vcd_->finish();
  trace_file_.close();
  vcd_file_.close();
  for (std::ofstream& file : port_files_) file.close();
  if (!stats_) return {};
  RunFigures figures;
  figures.virtual_seconds = board_.seconds();
  figures.wall_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - started_).count();
  const auto top = board_.symbol("__initial_sp");
  const auto bottom = board_.symbol("Stack_Mem");
  if (top && bottom && *top > *bottom) {
    figures.stack_top = *top;
    figures.stack_size = *top - *bottom;
  }
  return format_stats(
      board_.stats(), figures, [this](unsigned n) { return board_.exception_name(n); },
      [this](std::uint32_t address) { return where(board_, address); });
}

}  // namespace quillop::sim
