// The recorders a run can carry whatever drives the board (play, PTY,
// debugger or script): the register trace, the VCD, the statistics, and
// the files of --uart1 FILE and --uart2 FILE (what the firmware sends on
// that port, written as it comes).
// Attach them before the first run; finish() closes the files and gives the
// statistics text. The board must not run after finish().
#pragma once

#include <array>
#include <chrono>
#include <fstream>
#include <memory>
#include <optional>
#include <string>

#include "sim/board.h"
#include "sim/frontends/frontend_options.h"
#include "sim/frontends/register_trace.h"
#include "sim/frontends/vcd_recorder.h"

namespace quillop::sim {

class Recorders : public BoardObserver {
 public:
  // Nothing and the reason if a file cannot be opened.
  static std::unique_ptr<Recorders> attach(Board& board, const FrontendOptions& options, std::string& error);

  // Writes what is final so far (call between runs).
  void flush();
  // Closes the files; the statistics report if --stats was given, else "".
  std::string finish();

  void on_clocks(const Clocks& clocks) override;

 private:
  explicit Recorders(Board& board) : board_(board) {}

  Board& board_;
  std::ofstream trace_file_;
  std::optional<RegisterTraceWriter> trace_;
  std::ofstream vcd_file_;
  std::optional<VcdRecorder> vcd_;
  std::array<std::ofstream, Board::kSerialPorts> port_files_;  // by port
  bool stats_ = false;
  bool finished_ = false;
  std::chrono::steady_clock::time_point started_ = std::chrono::steady_clock::now();
};

}  // namespace quillop::sim
