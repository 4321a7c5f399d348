#include "sim/frontends/frontend_options.h"

#include <charconv>
#include <string_view>

namespace quillop::sim {
namespace {

bool parse_port(std::string_view text, std::uint16_t& port) {
  unsigned value = 0;
  const auto [end, problem] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (problem != std::errc() || end != text.data() + text.size() || value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

bool take_frontend_options(std::vector<std::string>& args, FrontendOptions& options, std::string& error) {
  std::vector<std::string> rest;
  for (std::size_t i = 0; i < args.size(); ++i) {
    std::string_view arg = args[i];
    std::string value;
    bool has_value = false;
    const auto equals = arg.find('=');
    std::string_view name = arg;
    if (arg.substr(0, 2) == "--" && equals != std::string_view::npos) {
      name = arg.substr(0, equals);
      value = std::string(arg.substr(equals + 1));
      has_value = true;
    }
    const auto take_value = [&]() -> bool {
      if (has_value) return true;
      if (i + 1 >= args.size()) {
        error = std::string(name) + " needs a value";
        return false;
      }
      value = args[++i];
      return true;
    };
    if (name == "--pty" && !has_value) {
      options.pty = true;
    } else if (name == "--pty-no-wait" && !has_value) {
      options.pty_no_wait = true;
    } else if (name == "--stats" && !has_value) {
      options.stats = true;
    } else if (name == "--pty-link") {
      if (!take_value()) return false;
      options.pty = true;
      options.pty_link = value;
    } else if (name == "--gdb") {
      if (!take_value()) return false;
      std::uint16_t port = 0;
      if (!parse_port(value, port)) {
        error = "--gdb needs a TCP port number (0 to 65535), not '" + value + "'";
        return false;
      }
      options.gdb_port = port;
    } else if (name == "--trace") {
      if (!take_value()) return false;
      options.trace_file = value;
    } else if (name == "--uart1" || name == "--uart2") {
      if (!take_value()) return false;
      PortTerminal& port = options.uarts[name == "--uart1" ? 1 : 2];
      if (value.empty()) {
        error = std::string(name) + " needs pty, stdio or a file name";
        return false;
      }
      port.kind = value == "pty" ? PortTerminal::Kind::kPty
                  : value == "stdio" ? PortTerminal::Kind::kStdio
                                     : PortTerminal::Kind::kFile;
      port.file = port.kind == PortTerminal::Kind::kFile ? value : std::string();
    } else if (name == "--vcd") {
      if (!take_value()) return false;
      options.vcd_file = value;
    } else {
      rest.emplace_back(arg);
      continue;
    }
    if (value.empty() && (name == "--pty-link" || name == "--trace" || name == "--vcd")) {
      error = std::string(name) + " needs a file name";
      return false;
    }
  }
  args = std::move(rest);
  return true;
}

bool is_frontend_flag(std::string_view name) {
  return name == "--pty" || name == "--pty-no-wait" || name == "--stats";
}

std::string frontend_usage() {
  return "  --pty               UART0 on a pseudo-terminal; its path is printed at start\n"
         "                      (picocom -b 9600 PATH, or screen PATH 9600); the chip is\n"
         "                      held in reset until a terminal opens it\n"
         "  --pty-link PATH     also a symbolic link to it at PATH, removed at exit\n"
         "  --pty-no-wait       start the firmware at once, without waiting for a terminal\n"
         "  --gdb PORT          GDB remote stub on 127.0.0.1:PORT (0: a free port); the\n"
         "                      board waits at reset: gdb-multiarch IMAGE -ex 'target remote :PORT'\n"
         "  --trace FILE        write every peripheral register access to FILE\n"
         "  --vcd FILE          write the LED pins, the three UARTs' lines and the button\n"
         "                      pins to FILE (GTKWave, PulseView)\n"
         "  --stats             print figures of the run at exit\n"
         "  --uart1 pty|stdio|FILE\n"
         "                      UART1's terminal (PTE0 TX, PTE1 RX, ...): a pseudo-\n"
         "                      terminal of its own (path printed at start; the chip does\n"
         "                      not wait for it), standard input and output (UART0 must\n"
         "                      then be on --pty), or FILE, written with what the\n"
         "                      firmware sends\n"
         "  --uart2 pty|stdio|FILE\n"
         "                      the same for UART2 (PTD3 TX, PTD2 RX, ...)\n";
}

std::string how_to_play(const std::string& program) {
  return program + ": standard input is not a terminal, so there is nobody to play with.\n"
         "  play in this terminal:       " + program + " IMAGE.elf\n"
         "  play from a terminal program: " + program + " --pty IMAGE.elf   then picocom -b 9600 PATH\n"
         "  run a script of keys:        " + program + " --script FILE IMAGE.elf   (see --help)\n"
         "  debug with GDB:              " + program + " --gdb 3333 IMAGE.elf\n";
}

}  // namespace quillop::sim
