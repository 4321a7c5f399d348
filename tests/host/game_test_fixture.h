// What the game's host tests share: a fresh fake and game state per test,
// the fixed texts a player sees, and ways to read the LEDs at a moment.
#pragma once

#include <gtest/gtest.h>

#include <cstddef>
#include <ostream>
#include <string>
#include <vector>

#include "game/game.h"
#include "tests/host/fake_drivers.h"

namespace fake {
inline void PrintTo(const Leds& leds, std::ostream* os) {
  *os << "{red " << (leds.red ? "on" : "off") << ", green " << (leds.green ? "on" : "off")
      << ", display " << static_cast<int>(leds.display) << "}";
}
}  // namespace fake

inline constexpr fake::Leds kAllDark{false, false, 0};
inline fake::Leds RedAlone(UInt8 display) { return {true, false, display}; }
inline fake::Leds GreenAlone(UInt8 display) { return {false, true, display}; }
inline fake::Leds BothLit(UInt8 display) { return {true, true, display}; }

inline const std::string kBanner =
    "\r\n\r\n\r\n\r\n\r\n\r\n"
    "\t\t\tWelcome to Quillop!\r\n"
    "Enter the hex code of what is displayed on the LEDs in binary within 5 seconds\r\n"
    "for example, if the LEDs are displaying [On][Off][On][Off] = 1010, enter 'A'\r\n";
inline const std::string kStartPrompt = "Press any key to start the round ";
inline const std::string kRoundStarted = " - Round Started, enter your guess within 5 seconds\r\n";
inline const std::string kRoundOpening = kStartPrompt + kRoundStarted;
inline const std::string kRoundEnd = "\r\n\r\n";

// Every test begins with no keys, no output, dark LEDs, a zero count and the
// delivered build's game state.
class GameHarness {
 protected:
  GameHarness() {
    drivers.Reset();
    ResetGameState(state, BuildSwitches{0, 0});
  }

  const std::string& output() const { return drivers.output(); }

  // The LEDs as they stood when the output had reached this length.
  fake::Leds LedsAt(std::size_t outputLength) const {
    fake::Leds leds{};
    for (const fake::LedMoment& moment : drivers.ledHistory()) {
      if (moment.outputLength > outputLength) {
        break;
      }
      leds = moment.leds;
    }
    return leds;
  }

  // Every LED state set while the output length lay in [from, to].
  std::vector<fake::Leds> LedChangesBetween(std::size_t from, std::size_t to) const {
    std::vector<fake::Leds> changes;
    for (const fake::LedMoment& moment : drivers.ledHistory()) {
      if (moment.outputLength >= from && moment.outputLength <= to) {
        changes.push_back(moment.leds);
      }
    }
    return changes;
  }

  fake::Drivers& drivers = fake::Drivers::instance();
  GameState state{};
};

class GameTest : public ::testing::Test, protected GameHarness {};

template <typename Case>
class GameCaseTest : public ::testing::TestWithParam<Case>, protected GameHarness {};

// Test names for tables of cases that carry a `name`.
struct CaseName {
  template <typename Case>
  std::string operator()(const ::testing::TestParamInfo<Case>& info) const {
    return info.param.name;
  }
};

// The summary as printed, from the five numbers it shows.
inline std::string SummaryText(int numberCorrect, int totalSeconds, int percentOfTime,
                               int percentCorrect, int score) {
  return "You have completed 10 rounds!\r\n"
         " You got " + std::to_string(numberCorrect) + " correct answers!\r\n"
         " Your total time was: " + std::to_string(totalSeconds) + " seconds. \r\n"
         " You took " + std::to_string(percentOfTime) + "% of total allowed time. \r\n"
         " You got " + std::to_string(percentCorrect) + "% correct. \r\n"
         " your score was: " + std::to_string(score) + "% \r\n"
         "Thanks for playing!\r\n"
         "\r\n";
}
