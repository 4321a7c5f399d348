// Whole games: the banner, exactly ten rounds, the summary, the next game at
// once, the fresh state of every game and the developer build's LED menu.
#include <cstddef>
#include <string>
#include <vector>

#include "tests/host/game_test_fixture.h"

namespace {

using fake::Key;

struct RoundPlay {
  UInt8 magicNumber;
  std::vector<Key> guesses;
};

std::vector<RoundPlay> Repeat(std::size_t times, const RoundPlay& round) {
  return std::vector<RoundPlay>(times, round);
}

std::vector<RoundPlay> Then(std::vector<RoundPlay> rounds, const RoundPlay& last) {
  rounds.push_back(last);
  return rounds;
}

std::size_t Occurrences(const std::string& text, const std::string& part) {
  std::size_t n = 0;
  for (std::size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1)) {
    ++n;
  }
  return n;
}

class GameLoopTest : public GameTest {
 protected:
  void Script(const std::vector<RoundPlay>& rounds) {
    for (const RoundPlay& round : rounds) {
      drivers.ScriptRound(round.magicNumber, round.guesses);
    }
  }
  void ScriptQuickCorrectRounds(std::size_t rounds) { Script(Repeat(rounds, {4, {{'4', 30}}})); }
};

TEST_F(GameLoopTest, GameIsBannerTenRoundsAndSummaryThenTheNextBannerAtOnce) {
  ScriptQuickCorrectRounds(10);
  PlayGame(state, BuildSwitches{0, 0});  // returns only if it asked for no eleventh key

  EXPECT_EQ(drivers.keysLeft(), 0U) << "fewer than ten rounds";
  const std::string game = output();
  EXPECT_EQ(game.substr(0, kBanner.size() + kRoundOpening.size()), kBanner + kRoundOpening);
  EXPECT_EQ(Occurrences(game, kStartPrompt), 10U);
  const std::string ending = "You got it!\r\n" + kRoundEnd + SummaryText(10, 2, 5, 100, 81);
  ASSERT_GE(game.size(), ending.size());
  EXPECT_EQ(game.substr(game.size() - ending.size()), ending);

  // The next game asks for nothing before its first start key.
  EXPECT_THROW(PlayGame(state, BuildSwitches{0, 0}), fake::OutOfKeys);
  EXPECT_EQ(output().substr(game.size()), kBanner + kStartPrompt);
}

TEST_F(GameLoopTest, GameStartDarkensAllLedsAndTheSummaryTouchesNone) {
  WriteToRedLED(1);
  WriteToGreenLED(1);
  writeToBinaryLEDs(15);
  ScriptQuickCorrectRounds(10);
  PlayGame(state, BuildSwitches{0, 0});

  EXPECT_EQ(LedsAt(0), kAllDark) << "before the banner";
  EXPECT_EQ(drivers.keyMoments().front().leds, kAllDark) << "while the first start key is awaited";
  const std::size_t summary = output().find("You have completed 10 rounds!");
  ASSERT_NE(summary, std::string::npos);
  EXPECT_TRUE(LedChangesBetween(summary, output().size()).empty());
  EXPECT_EQ(drivers.leds(), GreenAlone(4)) << "the last verdict stays through the summary";
}

TEST_F(GameLoopTest, GameTouchesNoHardwareButTheTimerReadOfEachRound) {
  ScriptQuickCorrectRounds(10);
  PlayGame(state, BuildSwitches{0, 0});
  EXPECT_EQ(drivers.timerReads().size(), 10U);
  EXPECT_EQ(drivers.otherHardwareAccesses(), 0);
}

TEST_F(GameLoopTest, EachGameStartsFromAFreshState) {
  ScriptQuickCorrectRounds(10);
  Script(Repeat(10, {1, {{'2', 600}}}));
  PlayGame(state, BuildSwitches{0, 0});
  const std::size_t firstGame = output().size();
  PlayGame(state, BuildSwitches{0, 0});

  EXPECT_EQ(output().substr(output().size() - SummaryText(0, 60, 120, 0, 24).size()),
            SummaryText(0, 60, 120, 0, 24));
  EXPECT_EQ(output().compare(firstGame, kBanner.size(), kBanner), 0);
}

// The summary of a played game: the rounds' times summed in single precision.
struct PlayedSummaryCase {
  const char* name;
  std::vector<RoundPlay> rounds;
  float total;
  int numberCorrect, totalSeconds, percentOfTime, percentCorrect, score;
};

class PlayedSummaryTest : public GameCaseTest<PlayedSummaryCase> {};

TEST_P(PlayedSummaryTest, PrintsTheNumbersOfThePlayedRounds) {
  const PlayedSummaryCase& c = GetParam();
  for (const RoundPlay& round : c.rounds) {
    drivers.ScriptRound(round.magicNumber, round.guesses);
  }
  PlayGame(state, BuildSwitches{0, 0});

  EXPECT_EQ(state.totalUserInputTime, c.total);
  const std::string summary =
      SummaryText(c.numberCorrect, c.totalSeconds, c.percentOfTime, c.percentCorrect, c.score);
  ASSERT_GE(output().size(), summary.size());
  EXPECT_EQ(output().substr(output().size() - summary.size()), summary);
}

const PlayedSummaryCase kPlayedSummaryCases[] = {
    {"TenCorrectAfter30TicksTotalJustBelowThree", Repeat(10, {7, {{'7', 30}}}), 2.9999998F,
     10, 2, 5, 100, 81},
    {"Total300AndAHalfSecondsNoneCorrect",
     Then(Repeat(9, {1, {{'2', 600}}}), {1, {{'2', 24650}}}), 300.5F, 0, 44, 89, 0, 120},
    {"NineCorrectAfter200TicksOneWrongAfter6000",
     Then(Repeat(9, {4, {{'4', 200}}}), {4, {{'5', 6000}}}), 78.0F, 9, 78, 156, 90, 103},
    {"AllCorrectIn29Point9Seconds", Then(Repeat(9, {0, {{'0', 300}}}), {0, {{'0', 290}}}), 29.9F,
     10, 29, 59, 100, 91},
    // Ten single-precision 5.01 add up just above 50.1.
    {"NoCorrectAnswerScoresFromTimeAlone", Repeat(10, {9, {{'9', 501}}}), 50.100006F, 0, 50, 100,
     0, 20},
    {"RetriesAddOnlyTheLastTrysAccumulatedTime",
     Repeat(10, {10, {{'5', 200}, {'6', 200}, {'7', 120}}}), 52.000004F, 0, 52, 104, 0, 20},
};
INSTANTIATE_TEST_SUITE_P(Game, PlayedSummaryTest, ::testing::ValuesIn(kPlayedSummaryCases),
                         CaseName{});

// A developer build opens every game with the LED test menu until '9'.
struct MenuStep {
  char key;
  fake::Leds ledsAfter;
  const char* reply;
};

const std::string kMenuPrompt = "Enter a '1' to turn on the LEDs, a '0' to turn them off: \r\n";

TEST_F(GameLoopTest, DeveloperBuildRunsTheLedMenuUntilNine) {
  const MenuStep steps[] = {
      {'1', BothLit(15), "You entered a '1'\r\n"},
      {'x', BothLit(15), "You entered an invalid character\r\n"},
      {'0', kAllDark, "You entered a '0'\r\n"},
      {'/', BothLit(0), "You entered an invalid character\r\n"},  // 0x2F - 0x30 is 255
      {'A', BothLit(0), "You entered an invalid character\r\n"},
      {'0', kAllDark, "You entered a '0'\r\n"},
      {'9', BothLit(0), "You entered a '9'. Turning off dev mode. \r\n"},
  };
  std::string expected;
  for (const MenuStep& step : steps) {
    drivers.AddKey(step.key, 50);
    expected += kMenuPrompt + step.reply;
  }
  EXPECT_THROW(PlayGame(state, BuildSwitches{1, 0}), fake::OutOfKeys);

  EXPECT_EQ(output(), expected + kBanner + kStartPrompt);
  const std::vector<fake::LedMoment>& awaited = drivers.keyMoments();
  ASSERT_EQ(awaited.size(), std::size(steps) + 1);
  EXPECT_EQ(awaited[0].leds, kAllDark);
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    SCOPED_TRACE(std::string("after key '") + steps[i].key + "' (step " + std::to_string(i) + ")");
    EXPECT_EQ(awaited[i + 1].leds, steps[i].ledsAfter);
  }
}

TEST_F(GameLoopTest, DeveloperBuildMenuReturnsInTheNextGame) {
  drivers.AddKey('9');
  ScriptQuickCorrectRounds(10);
  PlayGame(state, BuildSwitches{1, 0});
  const std::size_t firstGame = output().size();

  EXPECT_THROW(PlayGame(state, BuildSwitches{1, 0}), fake::OutOfKeys);
  EXPECT_EQ(output().substr(firstGame), kMenuPrompt);
  EXPECT_EQ(drivers.keyMoments().back().leds, kAllDark);
}

TEST_F(GameLoopTest, CheatBuildRevealsInEveryGame) {
  drivers.ScriptRound(7, {});
  EXPECT_THROW(PlayGame(state, BuildSwitches{0, 1}), fake::OutOfKeys);
  EXPECT_EQ(output(), kBanner + kStartPrompt + "The magic number was: 7\r\n" + kRoundStarted);
}

}  // namespace
