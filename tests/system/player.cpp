#include "tests/system/player.h"

#include <stdexcept>

namespace quillop::system_test {

Try Right(std::uint32_t ticks) { return {Try::Key::kRight, ticks}; }
Try Wrong(std::uint32_t ticks) { return {Try::Key::kWrong, ticks}; }
Try Given(char key, std::uint32_t ticks) { return {Try::Key::kGiven, ticks, key}; }

namespace {

char KeyFor(const Try& t, std::uint8_t magic) {
  switch (t.key) {
    case Try::Key::kRight: return Player::Digit(magic);
    case Try::Key::kWrong: return Player::Digit(magic + 1U);
    case Try::Key::kGiven: return t.given;
  }
  return 0;
}

}  // namespace

bool Player::WaitForPrompt(double seconds) {
  atPrompt_ = fw_.WaitFor(kPrompt, seconds);
  return atPrompt_;
}

std::uint8_t Player::PlayRound(const std::vector<Try>& tries) {
  if (!atPrompt_ && !WaitForPrompt()) {
    throw std::runtime_error("no start prompt");
  }
  atPrompt_ = false;
  fw_.Send("s");
  std::uint8_t magic = 0;
  for (std::size_t i = 0; i < tries.size(); ++i) {
    if (!fw_.RunToStopwatchStart()) {
      throw std::runtime_error("the stopwatch did not start for try " + std::to_string(i));
    }
    if (i == 0) {
      magic = fw_.board().leds().display;  // what the player reads off the display
    }
    fw_.SendAfterTicks(KeyFor(tries[i], magic), tries[i].ticks);
  }
  return magic;
}

std::string Expand(const std::string& text, std::uint8_t magic) {
  std::string out;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '{' && i + 2 < text.size() && text[i + 2] == '}') {
      const char field = text[i + 1];
      out.push_back(field == 'W' ? Player::Digit(magic + 1U) : Player::Digit(magic));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

}  // namespace quillop::system_test
