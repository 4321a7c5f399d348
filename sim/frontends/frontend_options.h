// The command-line options of the board's front ends, taken out of the
// argument list before the rest is parsed.
//
//   --pty               UART0 on a pseudo-terminal (path printed at start)
//   --pty-link PATH     and a symbolic link to it at PATH (implies --pty)
//   --pty-no-wait       start at once instead of holding the chip in reset
//                       until a terminal opens the pseudo-terminal
//   --gdb PORT          GDB remote stub on 127.0.0.1:PORT; the board waits
//                       at reset for the debugger (0 picks a free port)
//   --trace FILE        every peripheral register access
//   --vcd FILE          the LED pins, the UARTs' lines and the buttons as a VCD
//   --stats             figures of the run, printed at exit
//   --uart1 pty|stdio|FILE, --uart2 pty|stdio|FILE
//                       UART1's or UART2's terminal: a pseudo-terminal of
//                       its own, standard input and output, or FILE, which
//                       gets what the firmware sends on it
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace quillop::sim {

// Where the terminal of UART1 or UART2 is. kNone: nowhere but the board
// (scripts reach it, the transcript keeps what it received).
struct PortTerminal {
  enum class Kind { kNone, kPty, kStdio, kFile };
  Kind kind = Kind::kNone;
  std::string file;  // kFile
};

struct FrontendOptions {
  bool pty = false;
  std::string pty_link;
  bool pty_no_wait = false;
  std::optional<std::uint16_t> gdb_port;
  std::string trace_file;
  std::string vcd_file;
  bool stats = false;
  // By port: [1] UART1, [2] UART2; [0] stays kNone (UART0 is --pty or this
  // terminal).
  std::array<PortTerminal, 3> uarts{};
};

// Removes the front ends' options (both "--opt VALUE" and "--opt=VALUE")
// from args, leaving every other argument in order. False, with the
// reason, on a missing or bad value.
bool take_frontend_options(std::vector<std::string>& args, FrontendOptions& options, std::string& error);

// Whether name is one of the options here that take no value.
bool is_frontend_flag(std::string_view name);

// The lines --help shows for them.
std::string frontend_usage();

// What the board says when there is no terminal to play on and no other
// way in was asked for.
std::string how_to_play(const std::string& program);

}  // namespace quillop::sim
