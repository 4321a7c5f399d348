#include "tools/fuzz/session.h"

#include <cstdio>
#include <utility>

#include "sim/script.h"

namespace quillop::fuzz {

Action Delay(double seconds) { return {Action::Kind::kDelay, seconds, {}}; }
Action Send(std::string bytes) { return {Action::Kind::kSend, 0, std::move(bytes)}; }
Action Answer() { return {Action::Kind::kAnswer, 0, {}}; }
Action AnswerWrong() { return {Action::Kind::kAnswerWrong, 0, {}}; }
Action Reset() { return {Action::Kind::kReset, 0, {}}; }

// splitmix64: every seed, 0 included, gives a well-mixed sequence.
std::uint64_t Random::Next() {
  state_ += 0x9E3779B97F4A7C15ULL;
  std::uint64_t z = state_;
  z = (z ^ (z >> 30U)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27U)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31U);
}

std::uint64_t Random::Between(std::uint64_t low, std::uint64_t high) {
  return low + Next() % (high - low + 1);
}

double Random::Uniform(double low, double high) {
  const double unit = static_cast<double>(Next() >> 11U) * 0x1.0p-53;
  return low + unit * (high - low);
}

namespace {

// Delays are whole microseconds, so that the script prints them exactly.
double Microseconds(std::uint64_t us) { return static_cast<double>(us) * 1e-6; }

double RandomDelay(Random& r) {
  const auto pick = r.Between(1, 100);
  if (pick <= 20) return 0;                                      // typed ahead
  if (pick <= 50) return Microseconds(r.Between(1000, 300000));  // quick keys
  if (pick <= 75) return Microseconds(r.Between(300000, 4950000));
  if (pick <= 90) return Microseconds(r.Between(4950000, 5060000));  // at the limit
  if (pick <= 99) return Microseconds(r.Between(5060000, 12000000));
  return Microseconds(r.Between(256000000, 320000000));  // seconds wrap past 255
}

char HexDigit(Random& r) {
  static constexpr char kDigits[] = "0123456789ABCDEFabcdef";
  return kDigits[r.Between(0, sizeof kDigits - 2)];
}

std::string Burst(Random& r) {
  const auto length = r.Between(2, 120);
  const bool anyByte = r.Chance(50);
  std::string bytes;
  for (std::uint64_t i = 0; i < length; ++i) {
    bytes.push_back(anyByte ? static_cast<char>(r.Between(0, 255)) : HexDigit(r));
  }
  return bytes;
}

Action RandomKeyAction(Random& r) {
  const auto pick = r.Between(1, 100);
  if (pick <= 35) return Answer();
  if (pick <= 50) return AnswerWrong();
  if (pick <= 75) return Send(std::string(1, HexDigit(r)));
  if (pick <= 88) return Send(std::string(1, static_cast<char>(r.Between(0, 255))));
  if (pick <= 97) return Send(Burst(r));
  return Reset();
}

}  // namespace

Session Generate(std::uint64_t seed) {
  Random r(seed * 0x2545F4914F6CDD1DULL + 1);
  Session session;
  // Now and then keys arrive while the chip is still starting.
  session.push_back(Delay(r.Chance(10) ? Microseconds(r.Between(0, 30000))
                                       : Microseconds(r.Between(30000, 200000))));
  // Long sessions play whole games through the summary; short ones probe.
  const auto steps = r.Chance(30) ? r.Between(24, 60) : r.Between(2, 16);
  for (std::uint64_t i = 0; i < steps; ++i) {
    session.push_back(RandomKeyAction(r));
    const double delay = RandomDelay(r);
    if (delay > 0) {
      session.push_back(Delay(delay));
    }
  }
  return session;
}

std::string QuoteForScript(const std::string& bytes) {
  return "\"" + sim::EscapeForScript(bytes) + "\"";
}

std::string ScriptLine(const Action& action) {
  switch (action.kind) {
    case Action::Kind::kDelay: {
      char line[40];
      std::snprintf(line, sizeof line, "delay %.6fs", action.seconds);
      return line;
    }
    case Action::Kind::kSend: return "send " + QuoteForScript(action.bytes);
    case Action::Kind::kAnswer: return "answer";
    case Action::Kind::kAnswerWrong: return "answer-wrong";
    case Action::Kind::kReset: return "reset";
  }
  return {};
}

std::string ToScript(const Session& session) {
  std::string script;
  for (const Action& action : session) {
    script += ScriptLine(action) + "\n";
  }
  return script;
}

}  // namespace quillop::fuzz
