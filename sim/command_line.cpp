#include "sim/command_line.h"

#include <cstdlib>
#include <string_view>

namespace quillop::sim {
namespace {

// "--name VALUE" or "--name=VALUE"; false if args[i] is not --name.
bool TakeValue(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
               std::string& value, std::string& error) {
  const std::string& arg = args[i];
  if (arg == name) {
    if (i + 1 >= args.size()) {
      error = name + " needs a value";
      return true;
    }
    value = args[++i];
    return true;
  }
  if (arg.rfind(name + "=", 0) == 0) {
    value = arg.substr(name.size() + 1);
    return true;
  }
  return false;
}

bool TakeFile(const std::vector<std::string>& args, std::size_t& i, const std::string& name,
              std::string& value, std::string& error) {
  if (!TakeValue(args, i, name, value, error)) return false;
  if (error.empty() && value.empty()) error = name + " needs a file name";
  return true;
}

bool ParseNumber(const std::string& text, double& out) {
  char* end = nullptr;
  out = std::strtod(text.c_str(), &end);
  return !text.empty() && end == text.c_str() + text.size() && out > 0;
}

bool IsFlag(std::string_view name) {
  return name == "--help" || name == "--version" || name == "--no-fast-forward" || name == "--no-crystal" ||
         name == "--semihosting" ||
         is_frontend_flag(name);
}

void TakeOption(const std::vector<std::string>& args, std::size_t& i, Arguments& parsed, std::string& error) {
  const std::string& arg = args[i];
  std::string value;
  if (arg == "--help" || arg == "-h") {
    parsed.help = true;
  } else if (arg == "--version" || arg == "-V") {
    parsed.version = true;
  } else if (arg == "--no-fast-forward") {
    parsed.board.fast_forward = false;
  } else if (arg == "--no-crystal") {
    parsed.board.crystal_present = false;
  } else if (arg == "--semihosting") {
    parsed.board.semihosting = true;
  } else if (TakeFile(args, i, "--script", parsed.script, error) ||
             TakeFile(args, i, "--transcript", parsed.transcript_file, error) ||
             TakeFile(args, i, "--leds", parsed.leds_file, error) ||
             TakeFile(args, i, "--record", parsed.record_file, error) ||
             TakeFile(args, i, "--flash-image", parsed.flash_image, error)) {
  } else if (TakeValue(args, i, "--timeout", value, error)) {
    if (error.empty() && !ParseNumber(value, parsed.timeout)) {
      error = "--timeout needs a positive number of seconds, not '" + value + "'";
    }
  } else if (TakeValue(args, i, "--host-baud", value, error)) {
    if (error.empty() && !ParseNumber(value, parsed.board.host_baud)) {
      error = "--host-baud needs a positive rate, not '" + value + "'";
    }
  } else if (TakeValue(args, i, "--uart1-baud", value, error) || TakeValue(args, i, "--uart2-baud", value, error)) {
    const bool uart1 = arg.rfind("--uart1-baud", 0) == 0;
    double& baud = uart1 ? parsed.board.uart1_host_baud : parsed.board.uart2_host_baud;
    if (error.empty() && !ParseNumber(value, baud)) {
      error = std::string(uart1 ? "--uart1-baud" : "--uart2-baud") + " needs a positive rate, not '" + value + "'";
    }
  } else if (const auto equals = arg.find('='); equals != std::string::npos && IsFlag(arg.substr(0, equals))) {
    error = arg.substr(0, equals) + " takes no value";
  } else {
    error = "unknown option '" + arg + "'";
  }
}

void TakeImage(const std::string& arg, Arguments& parsed, std::string& error) {
  if (parsed.image.empty()) {
    parsed.image = arg;
  } else {
    error = "more than one image: '" + parsed.image + "' and '" + arg + "'";
  }
}

// Standard input and output belong to one port: UART0's unless it is on
// --pty; a script's run prints UART0's output there and has no terminals.
void CheckPortTerminals(const Arguments& parsed, std::string& error) {
  using Kind = PortTerminal::Kind;
  const auto& uarts = parsed.frontend.uarts;
  for (unsigned port = 1; port < uarts.size() && error.empty(); ++port) {
    const std::string option = "--uart" + std::to_string(port);
    const Kind kind = uarts[port].kind;
    if (!parsed.script.empty() && (kind == Kind::kPty || kind == Kind::kStdio)) {
      error = option + (kind == Kind::kPty ? " pty" : " stdio");
      error += " is for play, not for --script (use " + option + " FILE)";
    } else if (kind == Kind::kStdio && !parsed.frontend.pty) {
      error = option + " stdio needs --pty: standard input and output are UART0's otherwise";
    }
  }
  if (error.empty() && uarts[1].kind == Kind::kStdio && uarts[2].kind == Kind::kStdio) {
    error = "--uart1 stdio and --uart2 stdio: only one port can have standard input and output";
  }
}

}  // namespace

bool ParseArguments(std::vector<std::string> args, Arguments& parsed, std::string& error) {
  // Everything after "--" is an operand, even if it starts with '-'.
  std::vector<std::string> operands;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--") {
      operands.assign(args.begin() + static_cast<std::ptrdiff_t>(i) + 1, args.end());
      args.resize(i);
      break;
    }
  }
  if (!take_frontend_options(args, parsed.frontend, error)) {
    return false;
  }
  for (std::size_t i = 0; i < args.size() && error.empty(); ++i) {
    if (args[i].size() > 1 && args[i][0] == '-') {
      TakeOption(args, i, parsed, error);
    } else {
      TakeImage(args[i], parsed, error);
    }
  }
  for (const std::string& operand : operands) {
    if (error.empty()) TakeImage(operand, parsed, error);
  }
  if (error.empty() && !parsed.help && !parsed.version && parsed.image.empty()) {
    error = "no image given (the firmware's ELF file, e.g. build/firmware/quillop.elf)";
  }
  if (error.empty() && parsed.frontend.pty_no_wait && !parsed.frontend.pty) {
    error = "--pty-no-wait needs --pty";
  }
  if (error.empty()) CheckPortTerminals(parsed, error);
  return error.empty();
}

std::string TryHelp(const std::string& program) {
  return "Try '" + program + " --help' for more information.\n";
}

std::string Usage(const std::string& program) {
  return "usage: " + program + " [options] IMAGE.elf\n"
         "\n"
         "Runs the firmware image on a virtual FRDM-KL46Z: a Cortex-M0+ with the\n"
         "KL46Z's SIM, MCG, OSC0, PORT, GPIO, PIT, SLCD, UART0, UART1, UART2, I2C0\n"
         "and I2C1 (the accelerometer and magnetometer on I2C0), SPI0, SPI1, DMA0\n"
         "with DMAMUX0, TPM0..TPM2, ADC0, DAC0, CMP0, LPTMR0, RTC and TSI0, its power\n"
         "modes (SMC, PMC, LLWU), RCM and FTFA (every other module as its\n"
         "registers), the six LEDs, the four-digit LCD, the reset button, push\n"
         "buttons SW1 and SW3, the light sensor, the touch slider and a terminal on\n"
         "each of UART0, UART1 and UART2 at 9600 baud.\n"
         "Options take their value as --name VALUE or --name=VALUE.\n"
         "Interactive keys: Ctrl-] q quits, Ctrl-] r resets, Ctrl-] 1 and Ctrl-] 3\n"
         "press SW1 and SW3 (the same again releases them).\n"
         "\n"
         "Scripted mode (not paced to the wall clock):\n"
         "  --script FILE       run the script, print the firmware's output\n"
         "  --timeout SECONDS   bound of every wait, in virtual time (default 60)\n"
         "\n"
         "What a run writes (every mode):\n"
         "  --transcript FILE   every byte the firmware sent on UART0; UART1's and UART2's\n"
         "                      go to FILE with .uart1 or .uart2 before its extension\n"
         "                      (out.txt: out.uart1.txt), if the port sent any or has a\n"
         "                      terminal (--uart1, --uart2)\n"
         "  --leds FILE         the LED and LCD timeline, one line per change (of a\n"
         "                      PWM-driven LED: of its brightness, red=50%)\n"
         "  --record FILE       a script that replays this session exactly: every key\n"
         "                      and reset at the core cycle it reached the chip, and\n"
         "                      checks of the output and LEDs in between\n"
         "\n"
         "The board:\n"
         "  --no-fast-forward   execute idle loops instead of skipping them\n"
         "  --no-crystal        a board without its 8 MHz crystal\n"
         "  --semihosting       answer the firmware's semihosting calls (BKPT 0xAB), as\n"
         "                      QEMU's -semihosting: its console output on standard\n"
         "                      output and error, SYS_EXIT ends the run with its status\n"
         "  --host-baud RATE    the terminal's baud rate (default 9600)\n"
         "  --uart1-baud RATE   the baud rate of UART1's terminal (default 9600; a\n"
         "                      firmware baud over 2.5 % off it is warned of)\n"
         "  --uart2-baud RATE   the same for UART2\n"
         "  --flash-image FILE  keep the flash across runs: start from FILE if it\n"
         "                      exists (the image programmed over the sectors it\n"
         "                      occupies), write the flash back to FILE at the end\n"
         "\n"
         "Interactive, terminal, debugger and recording:\n" +
         frontend_usage() +
         "\n"
         "  -h, --help          this text\n"
         "  -V, --version       the version, and what the board was built with\n"
         "\n"
         "Script commands: wait \"TEXT\", send \"BYTES\", delay 2.3s|230ms|15us|800ns|1000cycles,\n"
         "at CYCLE|1.5s (run to that instant since power-on), expect-output \"TEXT\"\n"
         "(exactly what came since the last wait or expect-output), expect-leds red=on\n"
         "green=off display=1010 (red=50% green=12.5%: a PWM's brightness, within half a\n"
         "percentage point; on and off: fully lit and dark), expect-fault \"HardFault\"\n"
         "(stuck in that handler; the run before it goes on through the fault), answer,\n"
         "answer-wrong, reset,\n"
         "expect-lcd \"12:34\", press SW1|SW3, release SW1|SW3, accel X Y Z (g, the\n"
         "MMA8451Q), mag X Y Z (microtesla, the MAG3110), light N (0 dark .. 100 %: PTE22\n"
         "at 3.3 V * (1 - N/100)), touch N|off (the slider, N % from the TSI0_CH9 end),\n"
         "uart1 wait \"TEXT\", uart1 send \"BYTES\", uart1 expect-output \"TEXT\" (the same on\n"
         "UART1's terminal; uart2 ...: UART2's), # comments;\n"
         "strings take \\r \\n \\t \\\\ \\\" \\xHH. See docs/virtual-board.md.\n"
         "\n"
         "Exit status: 0 done, 1 a script expectation failed, 2 bad arguments,\n"
         "script or image, 3 the firmware stopped in a fault or default handler;\n"
         "with --semihosting, the firmware's own status when it exits.\n";
}

}  // namespace quillop::sim
