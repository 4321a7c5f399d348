#include "sim/script_runner.h"
#include "sim/hex.h"
#include "sim/led_brightness.h"

#include <cinttypes>
#include <cstdio>
#include <optional>
#include <tuple>
#include <utility>
#include <vector>

namespace quillop::sim {
namespace {

constexpr char kHexDigits[] = "0123456789ABCDEF";

bool IsFault(const StopInfo& stop) {
  return stop.reason == StopReason::kHandlerLoop || stop.reason == StopReason::kLockup;
}

std::string Bits(std::uint8_t display) {
  std::string bits;
  for (unsigned mask = 8; mask != 0; mask >>= 1) {
    bits.push_back((display & mask) != 0 ? '1' : '0');
  }
  return bits;
}

// "uart1 " before a command on UART1 or UART2 in messages; nothing for UART0.
std::string PortPrefix(unsigned port) { return port == 0 ? "" : "uart" + std::to_string(port) + " "; }
std::string OnPort(unsigned port) { return port == 0 ? "" : " on UART" + std::to_string(port); }

}  // namespace

std::string DescribeLeds(const LedState& leds, const LedDuty& duty) {
  return "red=" + BrightnessText(duty.red) + " green=" + BrightnessText(duty.green) +
         " display=" + Bits(leds.display);
}

int ExitCode(const ScriptOutcome& outcome) {
  switch (outcome.status) {
    case ScriptOutcome::Status::kCompleted: return 0;
    case ScriptOutcome::Status::kFailed: return 1;
    case ScriptOutcome::Status::kFirmwareStopped: return 3;
    case ScriptOutcome::Status::kFirmwareExited: return outcome.firmware_status;
  }
  return 1;
}

ScriptRunner::ScriptRunner(Board& board, std::string script_name, const ScriptRunOptions& options)
    : board_(board), name_(std::move(script_name)), options_(options), led_timeline_(board) {
  if (options_.echo != nullptr) {
    std::FILE* echo = options_.echo;
    board_.add_terminal_listener([echo](std::uint8_t byte, Cycles, bool) {
      std::fputc(byte, echo);
      std::fflush(echo);
    });
  }
}

std::string ScriptRunner::where(const ScriptCommand& command) const {
  return name_ + ":" + std::to_string(command.line) + ": ";
}

std::optional<ScriptOutcome> ScriptRunner::stopped(const StopInfo& stop,
                                                   const ScriptCommand& command) const {
  if (stop.reason == StopReason::kExit) {
    board_.finish_frames_in_flight();
    const int status = board_.exit_code().value_or(0);
    return ScriptOutcome{ScriptOutcome::Status::kFirmwareExited,
                         where(command) + "the firmware exited with status " + std::to_string(status), status};
  }
  if (!IsFault(stop)) {
    return std::nullopt;
  }
  const FaultReport report = *board_.fault();
  // What UART0 was already sending still arrives, as on the bench.
  board_.finish_frames_in_flight();
  std::string text = where(command) + "the firmware stopped in " + report.name + " (exception " +
                     std::to_string(report.exception) + "), stacked PC " + Hex(report.stacked_pc);
  if (!report.cause.empty()) {
    text += ": " + report.cause;
  }
  return ScriptOutcome{ScriptOutcome::Status::kFirmwareStopped, text};
}

namespace {

// Whether an expect-fault comes after commands[i], with only checks between.
bool FaultExpectedAfter(const std::vector<ScriptCommand>& commands, std::size_t i) {
  for (std::size_t next = i + 1; next < commands.size(); ++next) {
    switch (commands[next].kind) {
      case ScriptCommand::Kind::kExpectFault: return true;
      case ScriptCommand::Kind::kExpectOutput:
      case ScriptCommand::Kind::kExpectLeds:
      case ScriptCommand::Kind::kExpectLcd: continue;
      default: return false;
    }
  }
  return false;
}

}  // namespace

// The core reports a stuck handler at the cycle it proves the loop endless,
// which depends on where the proof began (how the runs were sliced): a
// replay may see it at another cycle. So the fault is recorded at the end
// of the command's run, which the replay reaches exactly as well.
template <typename Run>
StopInfo ScriptRunner::through_expected_fault(const Run& run) {
  StopInfo stop = run();
  if (IsFault(stop) && fault_expected_) {
    stop = run();
    if (options_.record != nullptr && !IsFault(stop) && board_.fault()) {
      options_.record->firmware_stopped(board_.fault()->name);
    }
  }
  return stop;
}

ScriptOutcome ScriptRunner::run(const std::vector<ScriptCommand>& commands) {
  for (std::size_t i = 0; i < commands.size(); ++i) {
    const ScriptCommand& command = commands[i];
    fault_expected_ = FaultExpectedAfter(commands, i);
    ScriptOutcome outcome;
    switch (command.kind) {
      case ScriptCommand::Kind::kWait:
        outcome = wait(command);
        break;
      case ScriptCommand::Kind::kSend:
        send(command.text, command.port);
        break;
      case ScriptCommand::Kind::kDelay:
        outcome = delay(command);
        break;
      case ScriptCommand::Kind::kAt:
        outcome = at(command);
        break;
      case ScriptCommand::Kind::kExpectOutput:
        outcome = expect_output(command);
        break;
      case ScriptCommand::Kind::kExpectLeds:
        outcome = expect_leds(command);
        break;
      case ScriptCommand::Kind::kExpectFault:
        outcome = expect_fault(command);
        break;
      case ScriptCommand::Kind::kAnswer:
      case ScriptCommand::Kind::kAnswerWrong: {
        const unsigned shown = board_.leds().display & 0xFU;
        const unsigned digit =
            command.kind == ScriptCommand::Kind::kAnswer ? shown : (shown + 1U) & 0xFU;
        send(std::string(1, kHexDigits[digit]));
        break;
      }
      case ScriptCommand::Kind::kReset:
        reset();
        break;
      case ScriptCommand::Kind::kExpectLcd:
        outcome = expect_lcd(command);
        break;
      case ScriptCommand::Kind::kPress:
      case ScriptCommand::Kind::kRelease:
        push_button(command.button, command.kind == ScriptCommand::Kind::kPress);
        break;
      case ScriptCommand::Kind::kAccel:
      case ScriptCommand::Kind::kMag:
      case ScriptCommand::Kind::kLight:
      case ScriptCommand::Kind::kTouch:
        set_sensor(command);
        break;
    }
    if (outcome.status != ScriptOutcome::Status::kCompleted) {
      return outcome;
    }
  }
  return {};
}

ScriptOutcome ScriptRunner::wait(const ScriptCommand& command) {
  const std::string& text = command.text;
  const std::string& transcript = board_.transcript(command.port);
  std::size_t& seen = seen_[command.port];
  std::size_t found = std::string::npos;
  auto arrived = [&] {
    found = transcript.find(text, seen);
    return found != std::string::npos;
  };
  if (!arrived()) {
    const double deadline = board_.seconds() + options_.timeout_seconds;
    const StopInfo stop =
        through_expected_fault([&] { return board_.run_for(deadline - board_.seconds(), arrived); });
    if (auto outcome = stopped(stop, command)) {
      return *outcome;
    }
    if (found == std::string::npos) {
      char seconds[32];
      std::snprintf(seconds, sizeof seconds, "%g", options_.timeout_seconds);
      return {ScriptOutcome::Status::kFailed,
              where(command) + PortPrefix(command.port) + "wait \"" + EscapeForScript(text) +
                  "\" timed out after " + seconds +
                  " s of virtual time; received since the previous wait: \"" +
                  EscapeForScript(std::string_view(transcript).substr(seen)) + "\""};
    }
  }
  seen = found + text.size();
  return {};
}

void ScriptRunner::send(std::string_view bytes, unsigned port) {
  if (options_.record != nullptr) options_.record->uart_bytes(port, bytes);
  board_.terminal_send(port, bytes);
}

void ScriptRunner::reset() {
  if (options_.record != nullptr) options_.record->reset_button();
  board_.reset();
}

void ScriptRunner::push_button(Button button, bool pressed) {
  if (options_.record != nullptr) options_.record->push_button(button, pressed);
  if (pressed) {
    board_.press(button);
  } else {
    board_.release(button);
  }
}

void ScriptRunner::set_sensor(const ScriptCommand& command) {
  const auto& v = command.values;
  switch (command.kind) {
    case ScriptCommand::Kind::kAccel:
      if (options_.record != nullptr) options_.record->sensor("accel", {v[0], v[1], v[2]});
      board_.set_acceleration(v[0], v[1], v[2]);
      break;
    case ScriptCommand::Kind::kMag:
      if (options_.record != nullptr) options_.record->sensor("mag", {v[0], v[1], v[2]});
      board_.set_magnetic_field(v[0], v[1], v[2]);
      break;
    case ScriptCommand::Kind::kTouch:
      if (options_.record != nullptr) {
        if (command.off) {
          options_.record->sensor("touch off", {});
        } else {
          options_.record->sensor("touch", {v[0]});
        }
      }
      board_.set_touch(command.off ? std::nullopt : std::optional<double>(v[0]));
      break;
    default:
      if (options_.record != nullptr) options_.record->sensor("light", {v[0]});
      board_.set_light(v[0]);
      break;
  }
}

ScriptOutcome ScriptRunner::delay(const ScriptCommand& command) {
  const Cycles until = board_.now() + command.cycles.value_or(0);
  const double end = board_.seconds() + command.seconds;
  const StopInfo stop = through_expected_fault([&] {
    return command.cycles ? board_.run_until(until) : board_.run_for(end - board_.seconds());
  });
  if (auto outcome = stopped(stop, command)) {
    return *outcome;
  }
  return {};
}

// The core stops between blocks of instructions, so a run to a cycle ends
// at the first block boundary at or after it: in a recording, the very
// cycle the input came at, since the session stopped there too.
ScriptOutcome ScriptRunner::at(const ScriptCommand& command) {
  std::optional<StopInfo> stop;
  if (command.cycles) {
    if (board_.now() > *command.cycles) {
      return {ScriptOutcome::Status::kFailed, where(command) + "at " + std::to_string(*command.cycles) +
                                                  ": the board is already at cycle " + std::to_string(board_.now())};
    }
    stop = through_expected_fault([&] { return board_.run_until(*command.cycles); });
  } else {
    if (board_.seconds() > command.seconds) {
      char text[96];
      std::snprintf(text, sizeof text, "at %.9fs: the board is already at %.9f s", command.seconds,
                    board_.seconds());
      return {ScriptOutcome::Status::kFailed, where(command) + text};
    }
    stop = through_expected_fault([&] { return board_.run_for(command.seconds - board_.seconds()); });
  }
  if (auto outcome = stopped(*stop, command)) {
    return *outcome;
  }
  return {};
}

ScriptOutcome ScriptRunner::expect_output(const ScriptCommand& command) {
  std::size_t& seen = seen_[command.port];
  const std::string_view came = std::string_view(board_.transcript(command.port)).substr(seen);
  const std::string& want = command.text;
  if (came == want) {
    seen += came.size();
    return {};
  }
  std::size_t same = 0;
  while (same < came.size() && same < want.size() && came[same] == want[same]) ++same;
  // Show the difference with a little of what led up to it.
  const std::size_t from = same > 24 ? same - 24 : 0;
  const auto tail = [&](std::string_view text) {
    const std::string_view shown = text.substr(from, same - from + 40);
    return (from > 0 ? "..." : "") + std::string("\"") + EscapeForScript(shown) + "\"" +
           (from + shown.size() < text.size() ? "..." : "");
  };
  return {ScriptOutcome::Status::kFailed,
          where(command) + "expected the firmware to have sent " + tail(want) + OnPort(command.port) +
              ", it sent " + tail(came) +
              " (they differ from byte " + std::to_string(same) + " on)"};
}

// on and off are exact (fully lit, dark); a percentage is the brightness
// within half a percentage point.
ScriptOutcome ScriptRunner::expect_leds(const ScriptCommand& command) const {
  const LedState leds = board_.leds();
  const LedDuty duty = board_.led_duty();
  const LedExpectation& want = command.leds;
  const auto is = [](const std::optional<bool>& on, double lit) { return !on || lit == (*on ? 1.0 : 0.0); };
  std::vector<std::string> failures;
  if (!is(want.red, duty.red) || !is(want.green, duty.green) ||
      (want.display && *want.display != leds.display)) {
    std::string expected;
    if (want.red) expected += std::string(" red=") + (*want.red ? "on" : "off");
    if (want.green) expected += std::string(" green=") + (*want.green ? "on" : "off");
    if (want.display) expected += " display=" + Bits(*want.display);
    failures.push_back("expected" + expected + ", the LEDs show " + DescribeLeds(leds, duty));
  }
  for (const auto& [name, percent, lit] : {std::tuple{"red", want.red_percent, duty.red},
                                           std::tuple{"green", want.green_percent, duty.green}}) {
    if (percent && !BrightnessMatches(lit, *percent)) {
      failures.push_back(std::string(name) + ": expected " + BrightnessInMessage(*percent / 100.0) + ", is " +
                         BrightnessInMessage(lit));
    }
  }
  if (failures.empty()) {
    return {};
  }
  std::string text = where(command);
  for (std::size_t i = 0; i < failures.size(); ++i) text += (i == 0 ? "" : "; ") + failures[i];
  return {ScriptOutcome::Status::kFailed, text};
}

ScriptOutcome ScriptRunner::expect_lcd(const ScriptCommand& command) const {
  const std::string shown = board_.lcd_text();
  if (shown == command.text) {
    return {};
  }
  return {ScriptOutcome::Status::kFailed, where(command) + "expected the LCD to show \"" +
                                              EscapeForScript(command.text) + "\", it shows \"" +
                                              EscapeForScript(shown) + "\""};
}

ScriptOutcome ScriptRunner::expect_fault(const ScriptCommand& command) {
  // A run to an instant can end with the core in the handler's loop before
  // it has proven the loop endless: one look on, to the next instruction.
  if (!board_.fault() && IsFault(board_.run_until(board_.now() + 1)) && options_.record != nullptr) {
    options_.record->firmware_stopped(board_.fault()->name);
  }
  const std::optional<FaultReport>& fault = board_.fault();
  if (fault && fault->name == command.text) {
    return {};
  }
  return {ScriptOutcome::Status::kFailed,
          where(command) + "expected the firmware stopped in " + command.text + ", " +
              (fault ? "it stopped in " + fault->name : std::string("it runs"))};
}

}  // namespace quillop::sim
