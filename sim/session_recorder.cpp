#include "sim/session_recorder.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>

#include "sim/decimal_number.h"
#include "sim/script.h"
#include "sim/script_runner.h"

namespace quillop::sim {
namespace {

// The last line the firmware sent, as a person would read it (no line ends).
std::string_view last_line(std::string_view text) {
  while (!text.empty() && (text.back() == '\r' || text.back() == '\n')) text.remove_suffix(1);
  const std::size_t start = text.find_last_of("\r\n");
  return start == std::string_view::npos ? text : text.substr(start + 1);
}

// expect-output with the text line by line, continuation strings indented
// under the first; `prefix` names a port other than UART0 ("uart1 ").
std::string expect_output(std::string_view text, const std::string& prefix = "") {
  std::string out = prefix + "expect-output ";
  const std::string indent(out.size(), ' ');
  bool first = true;
  do {
    const std::size_t newline = text.find('\n');
    const std::size_t length = newline == std::string_view::npos ? text.size() : newline + 1;
    out += (first ? "" : indent) + ("\"" + EscapeForScript(text.substr(0, length)) + "\"\n");
    text.remove_prefix(length);
    first = false;
  } while (!text.empty());
  return out;
}

// The shortest of %g and %.17g that reads back as the same number, so that
// a replay sets exactly what the session did.
std::string ExactDecimal(double value) {
  char text[40];
  std::snprintf(text, sizeof text, "%g", value);
  if (ParseDecimal(text) != value) {
    std::snprintf(text, sizeof text, "%.17g", value);
  }
  return text;
}

}  // namespace

SessionRecorder::SessionRecorder(const Board& board, const std::string& replay_arguments,
                                 const std::string& note)
    : board_(board),
      script_("# A session on the virtual board, recorded by quillop-board --record.\n"
              "# Replay it: quillop-board --script THIS_FILE " + replay_arguments + "\n") {
  for (std::size_t at = 0; at < note.size();) {
    const std::size_t end = std::min(note.find('\n', at), note.size());
    script_ += "# " + note.substr(at, end - at) + "\n";
    at = end + 1;
  }
  script_ +=
      "# Each input comes at the core cycle it reached the chip (\"at\"), after a check\n"
      "# of everything the firmware sent since the previous input and of the LEDs.\n";
}

void SessionRecorder::round_comment(std::string_view received) {
  const std::string_view line = last_line(received);
  char stamp[48];
  std::snprintf(stamp, sizeof stamp, "%.6f s", board_.seconds());
  script_ += "\n# " + std::string(stamp);
  if (!line.empty()) script_ += ", after \"" + EscapeForScript(line) + "\"";
  script_ += "\n";
}

void SessionRecorder::checkpoint() {
  const std::string_view received = std::string_view(board_.transcript()).substr(seen_[0]);
  const Cycles now = board_.now();
  bool other_ports = false;
  for (unsigned port = 1; port < Board::kSerialPorts; ++port) {
    other_ports = other_ports || board_.transcript(port).size() != seen_[port];
  }
  if (!any_at_ || now != last_at_ || !received.empty() || other_ports) {
    round_comment(received);
    script_ += "at " + std::to_string(now) + "\n";
    expect_received();
    script_ += "expect-leds " + DescribeLeds(board_.leds()) + "\n";
  }
  any_at_ = true;
  last_at_ = now;
}

void SessionRecorder::expect_received() {
  for (unsigned port = 0; port < Board::kSerialPorts; ++port) {
    const std::string& transcript = board_.transcript(port);
    const std::string_view received = std::string_view(transcript).substr(seen_[port]);
    if (port == 0 || !received.empty()) {
      script_ += expect_output(received, port == 0 ? "" : "uart" + std::to_string(port) + " ");
    }
    seen_[port] = transcript.size();
  }
}

void SessionRecorder::uart0_bytes(std::string_view bytes) { uart_bytes(0, bytes); }

void SessionRecorder::uart_bytes(unsigned port, std::string_view bytes) {
  if (bytes.empty()) return;
  checkpoint();
  script_ += (port == 0 ? "" : "uart" + std::to_string(port) + " ") + "send \"" + EscapeForScript(bytes) + "\"\n";
}

void SessionRecorder::reset_button() {
  checkpoint();
  script_ += "reset\n";
}

void SessionRecorder::push_button(Button button, bool pressed) {
  checkpoint();
  script_ += std::string(pressed ? "press " : "release ") + (button == Button::kSw1 ? "SW1" : "SW3") + "\n";
}

void SessionRecorder::sensor(std::string_view command, std::initializer_list<double> values) {
  checkpoint();
  script_ += std::string(command);
  for (const double value : values) {
    script_ += " " + ExactDecimal(value);
  }
  script_ += "\n";
}

void SessionRecorder::firmware_stopped(const std::string& handler) {
  checkpoint();
  script_ += "expect-fault \"" + EscapeForScript(handler) + "\"\n";
}

void SessionRecorder::not_replayable(const std::string& what) {
  if (noted_.find(what + "\n") != std::string::npos) return;
  noted_ += what + "\n";
  script_ += "# Not replayed: " + what + " at cycle " + std::to_string(board_.now()) +
             "; from here on the replay may differ.\n";
}

std::string SessionRecorder::finish() {
  round_comment(std::string_view(board_.transcript()).substr(seen_[0]));
  script_ += "# the end of the session\n";
  script_ += "at " + std::to_string(board_.now()) + "\n";
  expect_received();
  script_ += "expect-leds " + DescribeLeds(board_.leds()) + "\n";
  return script_;
}

}  // namespace quillop::sim
