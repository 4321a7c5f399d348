// A fuzz session: what a player does to the board, in order, from power-on.
//
// The actions are those of the board's script language (delay, send,
// answer, answer-wrong, reset), so a session prints as a script that
// `quillop-board --script` replays.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace quillop::fuzz {

struct Action {
  enum class Kind { kDelay, kSend, kAnswer, kAnswerWrong, kReset };
  Kind kind = Kind::kDelay;
  double seconds = 0;  // kDelay: virtual time to let pass
  std::string bytes;   // kSend: the bytes the terminal sends, one frame each
  bool operator==(const Action&) const = default;
};

using Session = std::vector<Action>;

Action Delay(double seconds);
Action Send(std::string bytes);
Action Answer();
Action AnswerWrong();
Action Reset();

// A small, fast generator with the same sequence on every machine (the
// standard library's distributions differ between implementations).
class Random {
 public:
  explicit Random(std::uint64_t seed) : state_(seed) {}
  std::uint64_t Next();
  // Uniform in [low, high].
  std::uint64_t Between(std::uint64_t low, std::uint64_t high);
  double Uniform(double low, double high);
  bool Chance(unsigned percent) { return Between(1, 100) <= percent; }

 private:
  std::uint64_t state_;
};

// The session of one seed: keys of every byte value, hex digits in both
// cases, right answers, bursts beyond the receive queue's 80 bytes, keys
// typed ahead, delays near and across the 5-second limit and past 256 s,
// and resets at any moment.
Session Generate(std::uint64_t seed);

// One script line per action: `delay 0.123456789s`, `send "\x00a"`, ...
std::string ScriptLine(const Action& action);
std::string ToScript(const Session& session);

// The string as a script literal, with the escapes \r \n \t \\ \" \xHH.
std::string QuoteForScript(const std::string& bytes);

}  // namespace quillop::fuzz
