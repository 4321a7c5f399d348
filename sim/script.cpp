#include "sim/script.h"

#include <cctype>
#include <charconv>
#include <cstdio>
#include <numeric>
#include <optional>

#include "sim/decimal_number.h"

namespace quillop::sim {
namespace {

class LineParser {
 public:
  LineParser(std::string_view line, std::string_view name, unsigned number)
      : rest_(line), name_(name), number_(number) {}

  [[noreturn]] void fail(const std::string& reason) const {
    throw ScriptError(std::string(name_) + ":" + std::to_string(number_) + ": " + reason);
  }

  void skip_spaces() {
    while (!rest_.empty() && (rest_.front() == ' ' || rest_.front() == '\t' || rest_.front() == '\r')) {
      rest_.remove_prefix(1);
    }
  }

  // True at the end of the line or at a comment.
  bool at_end() {
    skip_spaces();
    return rest_.empty() || rest_.front() == '#';
  }

  bool at_quote() {
    skip_spaces();
    return !rest_.empty() && rest_.front() == '"';
  }

  std::string_view word() {
    skip_spaces();
    std::size_t n = 0;
    while (n < rest_.size() && rest_[n] != ' ' && rest_[n] != '\t' && rest_[n] != '\r' &&
           rest_[n] != '#') {
      ++n;
    }
    const std::string_view w = rest_.substr(0, n);
    rest_.remove_prefix(n);
    return w;
  }

  // The next word, left in place.
  std::string_view peek_word() {
    const std::string_view saved = rest_;
    const std::string_view w = word();
    rest_ = saved;
    return w;
  }

  std::string quoted() {
    skip_spaces();
    if (rest_.empty() || rest_.front() != '"') {
      fail("expected a string in double quotes");
    }
    rest_.remove_prefix(1);
    std::string out;
    for (;;) {
      if (rest_.empty()) {
        fail("unterminated string");
      }
      const char c = rest_.front();
      rest_.remove_prefix(1);
      if (c == '"') {
        return out;
      }
      if (c != '\\') {
        out.push_back(c);
        continue;
      }
      out.push_back(escape());
    }
  }

  void expect_end(std::string_view command) {
    if (!at_end()) {
      fail("unexpected '" + std::string(word()) + "' after " + std::string(command));
    }
  }

 private:
  char escape() {
    if (rest_.empty()) {
      fail("unterminated string");
    }
    const char c = rest_.front();
    rest_.remove_prefix(1);
    switch (c) {
      case 'r': return '\r';
      case 'n': return '\n';
      case 't': return '\t';
      case '\\': return '\\';
      case '"': return '"';
      case 'x': {
        unsigned value = 0;
        if (rest_.size() < 2 ||
            std::from_chars(rest_.data(), rest_.data() + 2, value, 16).ptr != rest_.data() + 2) {
          fail("\\x needs two hex digits");
        }
        rest_.remove_prefix(2);
        return static_cast<char>(value);
      }
      default:
        fail(std::string("unknown escape \\") + c);
    }
  }

  std::string_view rest_;
  std::string_view name_;
  unsigned number_;
};

struct Unit {
  std::string_view suffix;
  double scale;  // to seconds
};

constexpr std::string_view kDelayNeeds = "delay needs a time such as 2.3s, 230ms, 15us, 800ns or 1000cycles";
constexpr std::string_view kAtNeeds = "at needs a core cycle count such as 123456789, or a time such as 1.5s";

// "2.3s", "230ms", "15us", "800ns" in seconds, or "1000cycles" in cycles.
void ParseTime(const LineParser& parser, std::string_view verb, std::string_view text, ScriptCommand& command) {
  const auto bad = [&] { parser.fail("bad " + std::string(verb) + " '" + std::string(text) + "'"); };
  constexpr std::string_view kCycles = "cycles";
  if (text.size() > kCycles.size() && text.substr(text.size() - kCycles.size()) == kCycles) {
    const std::string_view number = text.substr(0, text.size() - kCycles.size());
    Cycles value = 0;
    const auto [end, error] = std::from_chars(number.data(), number.data() + number.size(), value);
    if (error != std::errc{} || end != number.data() + number.size()) bad();
    command.cycles = value;
    return;
  }
  // Longest suffix first: "ms" before "s".
  static constexpr Unit kUnits[] = {{"ms", 1e-3}, {"us", 1e-6}, {"ns", 1e-9}, {"s", 1.0}};
  for (const Unit& unit : kUnits) {
    if (text.size() <= unit.suffix.size() || text.substr(text.size() - unit.suffix.size()) != unit.suffix) continue;
    const std::string_view number = text.substr(0, text.size() - unit.suffix.size());
    const std::optional<double> value = ParseDecimal(number);
    if (!value || *value < 0) bad();
    command.seconds = *value * unit.scale;
    return;
  }
  parser.fail(std::string(verb == "at" ? kAtNeeds : kDelayNeeds) + ", got '" + std::string(text) + "'");
}

// "at 123456789": a bare number is a cycle count; otherwise as delay.
void ParseInstant(const LineParser& parser, std::string_view text, ScriptCommand& command) {
  if (!text.empty() && text.find_first_not_of("0123456789") == std::string_view::npos) {
    Cycles value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (error != std::errc{} || end != text.data() + text.size()) {
      parser.fail("bad at '" + std::string(text) + "'");
    }
    command.cycles = value;
    return;
  }
  ParseTime(parser, "at", text, command);
}

// red=on, red=off or red=N% (a brightness, 0 to 100).
void ParseBrightness(const LineParser& parser, std::string_view led, std::string_view value,
                     std::optional<bool>& on, std::optional<double>& percent) {
  if (value == "on" || value == "off") {
    on = value == "on";
    percent.reset();
    return;
  }
  const std::string needs = std::string(led) + " must be on, off or a brightness such as 50%, got '" +
                            std::string(value) + "'";
  if (value.size() < 2 || value.back() != '%') parser.fail(needs);
  const std::optional<double> number = ParseDecimal(value.substr(0, value.size() - 1));
  if (!number || *number < 0 || *number > 100) parser.fail(needs);
  percent = *number;
  on.reset();
}

LedExpectation ParseLeds(LineParser& parser) {
  LedExpectation leds;
  bool any = false;
  while (!parser.at_end()) {
    const std::string_view item = parser.word();
    const std::size_t eq = item.find('=');
    if (eq == std::string_view::npos) {
      parser.fail("expected red=, green= or display=, got '" + std::string(item) + "'");
    }
    const std::string_view key = item.substr(0, eq);
    const std::string_view value = item.substr(eq + 1);
    if (key == "red") {
      ParseBrightness(parser, key, value, leds.red, leds.red_percent);
    } else if (key == "green") {
      ParseBrightness(parser, key, value, leds.green, leds.green_percent);
    } else if (key == "display") {
      if (value.size() != 4 || value.find_first_not_of("01") != std::string_view::npos) {
        parser.fail("display needs four binary digits, bit 3 first, got '" + std::string(value) + "'");
      }
      leds.display = static_cast<std::uint8_t>(std::accumulate(
          value.begin(), value.end(), 0U,
          [](unsigned bits, char c) { return (bits << 1) | (c == '1' ? 1U : 0U); }));
    } else {
      parser.fail("unknown LED '" + std::string(key) + "'");
    }
    any = true;
  }
  if (!any) {
    parser.fail("expect-leds needs red=, green= or display=");
  }
  return leds;
}

Button ParseButton(LineParser& parser, std::string_view verb) {
  if (parser.at_end()) {
    parser.fail(std::string(verb) + " needs a button, SW1 or SW3");
  }
  const std::string_view name = parser.word();
  if (name != "SW1" && name != "SW3") {
    parser.fail("unknown button '" + std::string(name) + "' (the buttons are SW1 and SW3)");
  }
  return name == "SW1" ? Button::kSw1 : Button::kSw3;
}

double ParseNumber(LineParser& parser, std::string_view verb, std::string_view needs) {
  if (parser.at_end()) {
    parser.fail(std::string(verb) + " needs " + std::string(needs));
  }
  const std::string_view text = parser.word();
  const std::optional<double> value = ParseDecimal(text);
  if (!value) {
    parser.fail(std::string(verb) + " needs " + std::string(needs) + ", got '" + std::string(text) + "'");
  }
  return *value;
}

// accel X Y Z, mag X Y Z.
std::array<double, 3> ParseVector(LineParser& parser, std::string_view verb, std::string_view unit) {
  const std::string needs = "three numbers X Y Z in " + std::string(unit);
  // A braced list evaluates in order: X, then Y, then Z.
  return {ParseNumber(parser, verb, needs), ParseNumber(parser, verb, needs), ParseNumber(parser, verb, needs)};
}

// "uart0", "uart1", "uart2": the port a wait, send or expect-output is on.
std::optional<unsigned> PortPrefix(std::string_view word) {
  if (word.size() == 5 && word.substr(0, 4) == "uart" && word[4] >= '0' && word[4] <= '2') {
    return static_cast<unsigned>(word[4] - '0');
  }
  return std::nullopt;
}

}  // namespace

std::vector<ScriptCommand> ParseScript(std::string_view text, std::string_view name) {
  std::vector<ScriptCommand> commands;
  unsigned number = 0;
  while (!text.empty()) {
    const std::size_t newline = text.find('\n');
    const std::string_view line = text.substr(0, newline);
    text.remove_prefix(newline == std::string_view::npos ? text.size() : newline + 1);
    ++number;
    LineParser parser(line, name, number);
    if (parser.at_end()) {
      continue;
    }
    if (parser.at_quote()) {
      // A string on a line of its own continues the previous command's.
      const bool continues = !commands.empty() && (commands.back().kind == ScriptCommand::Kind::kWait ||
                                                   commands.back().kind == ScriptCommand::Kind::kSend ||
                                                   commands.back().kind == ScriptCommand::Kind::kExpectOutput);
      if (!continues) {
        parser.fail("a string on its own line continues a wait, send or expect-output");
      }
      commands.back().text += parser.quoted();
      parser.expect_end("the string");
      continue;
    }
    std::string_view verb = parser.word();
    ScriptCommand command{ScriptCommand::Kind::kReset, number, {}, 0, {}, {}};
    if (const std::optional<unsigned> port = PortPrefix(verb)) {
      command.port = *port;
      const std::string_view prefix = verb;
      verb = parser.word();
      if (verb != "wait" && verb != "send" && verb != "expect-output") {
        parser.fail(std::string(prefix) + " needs wait, send or expect-output" +
                    (verb.empty() ? std::string() : ", got '" + std::string(verb) + "'"));
      }
    }
    if (verb == "wait" || verb == "send") {
      command.kind = verb == "wait" ? ScriptCommand::Kind::kWait : ScriptCommand::Kind::kSend;
      command.text = parser.quoted();
      if (command.text.empty()) {
        parser.fail(std::string(verb) + " needs a non-empty string");
      }
    } else if (verb == "expect-output") {
      command.kind = ScriptCommand::Kind::kExpectOutput;
      command.text = parser.quoted();  // "" expects that nothing came
    } else if (verb == "delay") {
      command.kind = ScriptCommand::Kind::kDelay;
      if (parser.at_end()) {
        parser.fail(std::string(kDelayNeeds));
      }
      ParseTime(parser, verb, parser.word(), command);
    } else if (verb == "at") {
      command.kind = ScriptCommand::Kind::kAt;
      if (parser.at_end()) {
        parser.fail(std::string(kAtNeeds));
      }
      ParseInstant(parser, parser.word(), command);
    } else if (verb == "expect-fault") {
      command.kind = ScriptCommand::Kind::kExpectFault;
      command.text = parser.quoted();
      if (command.text.empty()) {
        parser.fail("expect-fault needs the handler's name, such as \"HardFault\"");
      }
    } else if (verb == "expect-lcd") {
      command.kind = ScriptCommand::Kind::kExpectLcd;
      command.text = parser.quoted();
    } else if (verb == "expect-leds") {
      command.kind = ScriptCommand::Kind::kExpectLeds;
      command.leds = ParseLeds(parser);
    } else if (verb == "answer") {
      command.kind = ScriptCommand::Kind::kAnswer;
    } else if (verb == "answer-wrong") {
      command.kind = ScriptCommand::Kind::kAnswerWrong;
    } else if (verb == "reset") {
      command.kind = ScriptCommand::Kind::kReset;
    } else if (verb == "press" || verb == "release") {
      command.kind = verb == "press" ? ScriptCommand::Kind::kPress : ScriptCommand::Kind::kRelease;
      command.button = ParseButton(parser, verb);
    } else if (verb == "accel" || verb == "mag") {
      command.kind = verb == "accel" ? ScriptCommand::Kind::kAccel : ScriptCommand::Kind::kMag;
      command.values = ParseVector(parser, verb, verb == "accel" ? "g" : "microtesla");
    } else if (verb == "light") {
      command.kind = ScriptCommand::Kind::kLight;
      command.values[0] = ParseNumber(parser, verb, "a brightness from 0 to 100 (%)");
      if (command.values[0] < 0 || command.values[0] > 100) {
        parser.fail("light needs a brightness from 0 to 100 (%)");
      }
    } else if (verb == "touch") {
      command.kind = ScriptCommand::Kind::kTouch;
      constexpr std::string_view kNeeds = "a position from 0 to 100 (%) or off";
      if (!parser.at_end() && parser.peek_word() == "off") {
        parser.word();
        command.off = true;
      } else {
        command.values[0] = ParseNumber(parser, verb, kNeeds);
        if (command.values[0] < 0 || command.values[0] > 100) {
          parser.fail("touch needs " + std::string(kNeeds));
        }
      }
    } else {
      parser.fail("unknown command '" + std::string(verb) + "'");
    }
    parser.expect_end(verb);
    commands.push_back(std::move(command));
  }
  return commands;
}

std::string EscapeForScript(std::string_view bytes) {
  std::string out;
  for (const char c : bytes) {
    switch (c) {
      case '\r': out += "\\r"; break;
      case '\n': out += "\\n"; break;
      case '\t': out += "\\t"; break;
      case '\\': out += "\\\\"; break;
      case '"': out += "\\\""; break;
      default:
        if (std::isprint(static_cast<unsigned char>(c)) != 0) {
          out.push_back(c);
        } else {
          char hex[8];
          std::snprintf(hex, sizeof hex, "\\x%02X", static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += hex;
        }
        break;
    }
  }
  return out;
}

}  // namespace quillop::sim
