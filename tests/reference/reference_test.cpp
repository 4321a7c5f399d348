// The reference must be right before it can judge the board: its dialogue,
// its receive queue with drops, its LED timeline and its refusals of an
// observation that no run of the game could give.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "tests/reference/reference_game.h"

namespace quillop::reference {
namespace {

const std::string kBanner =
    "\r\n\r\n\r\n\r\n\r\n\r\n\t\t\tWelcome to Quillop!\r\n"
    "Enter the hex code of what is displayed on the LEDs in binary within 5 seconds\r\n"
    "for example, if the LEDs are displaying [On][Off][On][Off] = 1010, enter 'A'\r\n";
const std::string kPrompt = "Press any key to start the round ";
const std::string kStarted = " - Round Started, enter your guess within 5 seconds\r\n";

// Builds an observation the way the board reports one: bytes handed over,
// waits that end once the bytes so far are in, timer reads.
class Session {
 public:
  // Hands the keys over, then ends one wait per key with the given ticks.
  Session& Keys(const std::string& keys, const std::vector<std::uint32_t>& ticks) {
    Receive(keys);
    for (const std::uint32_t t : ticks) {
      observation.waits.push_back({handed_ + 1, t});
      ++handed_;
    }
    return *this;
  }
  // A round's start key followed by its draw and the guesses with ticks.
  Session& Round(std::uint8_t magic, const std::string& guesses, const std::vector<std::uint32_t>& ticks) {
    Keys("s", {0});
    observation.timerReads.push_back(0x1230U | magic);
    return Keys(guesses, ticks);
  }
  Session& Receive(const std::string& bytes) {
    observation.received.insert(observation.received.end(), bytes.begin(), bytes.end());
    return *this;
  }
  Observation observation;

 private:
  std::uint32_t handed_ = 0;
};

std::string RoundStart() { return kPrompt + kStarted; }

TEST(ReferenceDialogue, TheRoundOfTheExampleByteForByte) {
  Session s;
  s.Round(10, "5a", {230, 180});
  const Prediction p = Predict(s.observation);
  ASSERT_EQ(p.contradiction, "");
  EXPECT_EQ(p.printed, kBanner + RoundStart() +
                           "Your input '5' took: 2 seconds \r\n"
                           "You got it wrong!\r\n"
                           "     You still have time! Guess again quick! \r\n"
                           "     Your input 'a' took: 00000004 seconds \r\n"
                           "     Wow You got it!\r\n"
                           "The magic number was: A\r\n"
                           "\r\n\r\n" +
                           kPrompt);
}

// Ten rounds correct after 30 ticks each: the total in single precision is
// 2.9999998, so 2 seconds, 5 %, 100 %, score 81; then the next banner.
TEST(ReferenceDialogue, SummaryAfterTenRoundsAndTheNextBanner) {
  Session s;
  for (int round = 0; round < 10; ++round) {
    s.Round(static_cast<std::uint8_t>(round), std::string(1, static_cast<char>('0' + round)), {30});
  }
  const Prediction p = Predict(s.observation);
  ASSERT_EQ(p.contradiction, "");
  const std::string summary =
      "You have completed 10 rounds!\r\n"
      " You got 10 correct answers!\r\n"
      " Your total time was: 2 seconds. \r\n"
      " You took 5% of total allowed time. \r\n"
      " You got 100% correct. \r\n"
      " your score was: 81% \r\n"
      "Thanks for playing!\r\n"
      "\r\n";
  EXPECT_EQ(p.printed.substr(p.printed.size() - summary.size() - kBanner.size() - kPrompt.size()),
            summary + kBanner + kPrompt);
}

TEST(ReferenceDialogue, ReportsSecondsModulo256AndEchoesAnyByte) {
  Session s;
  s.Round(0, std::string(1, '\xFF'), {30000});
  const Prediction p = Predict(s.observation);
  EXPECT_NE(p.printed.find("Your input '\xFF' took: 44 seconds \r\n"
                           "You got it, but it took you too long.\r\n\r\n\r\n"),
            std::string::npos);
}

// 81 keys typed while nothing takes them: the first 80 wait in the queue,
// the 81st is lost, and a key typed after the queue has room again is kept.
TEST(ReferenceQueue, The81stWaitingByteIsLostAndTheOthersKeepTheirOrder) {
  Session s;
  std::string typed;
  for (int i = 0; i < 81; ++i) {
    typed.push_back(static_cast<char>(0x80 + i));
  }
  s.Receive(typed);
  s.observation.waits.push_back({81, 0});  // start key: first of the 80
  s.observation.timerReads.push_back(0);   // magic 0: every non-digit is right
  s.Receive("zZ");
  // Waits alternate start key and guess (magic 0 each round). Byte 81 is
  // gone, so the 80th is followed by the late "zZ", handed over once the
  // queue has emptied.
  for (std::uint32_t taken = 1; taken <= 81; ++taken) {
    s.observation.waits.push_back({taken < 80 ? 81U : 83U, 0});
    if (taken % 2 == 0) {
      s.observation.timerReads.push_back(0);
    }
  }
  const Prediction p = Predict(s.observation);
  ASSERT_EQ(p.contradiction, "");
  EXPECT_NE(p.printed.find("Your input '\x81' took"), std::string::npos);
  EXPECT_EQ(p.printed.find('\xD0'), std::string::npos);  // the 81st
  EXPECT_LT(p.printed.find("Your input '\xCF' took"), p.printed.find("Your input 'Z' took"));
  EXPECT_NE(p.printed.find("Your input 'Z' took"), std::string::npos);
}

TEST(ReferenceQueue, ObservationsNoRunCouldGiveAreRefused) {
  struct Case {
    const char* name;
    Observation observation;
  };
  const std::vector<Case> cases = {
      {"key taken with nothing received", {{}, {{0, 0}}, {}, {}}},
      {"hand-over count going back", {{'a', 'b', 'c'}, {{2, 0}, {1, 0}}, {5}, {}}},
      {"more handed over than received", {{'a'}, {{2, 0}}, {5}, {}}},
      {"a draw the board never made", {{'a'}, {{1, 0}}, {}, {}}},
  };
  for (const Case& c : cases) {
    EXPECT_NE(Predict(c.observation).contradiction, "") << c.name;
  }
}

TEST(ReferenceReset, ARunEndedByAResetIsCutAtTheCharactersQueuedByThen) {
  Session s;
  s.Round(3, "", {});
  s.observation.printedBeforeReset = kBanner.size() + 10;
  const Prediction p = Predict(s.observation);
  EXPECT_EQ(p.contradiction, "");
  EXPECT_EQ(p.printed, kBanner + kPrompt.substr(0, 10));

  s.observation.printedBeforeReset = 100000;
  EXPECT_NE(Predict(s.observation).contradiction, "");
}

Leds L(bool red, bool green, std::uint8_t display) { return {red, green, display}; }

TEST(ReferenceLeds, OneMomentPerPrintedCountWithWhatItShowed) {
  LedTimeline t;
  // A display written pin by pin reads as one change.
  t.Change(5, L(false, false, 1));
  t.Change(5, L(false, false, 3));
  t.Change(5, L(false, false, 7));
  // Lit and darkened again before anything is printed: nothing to see.
  t.Change(9, L(true, false, 7));
  t.Change(9, L(false, false, 7));
  t.Change(12, L(false, true, 7));
  const std::vector<LedMoment> expected = {{5, L(false, false, 7)}, {12, L(false, true, 7)}};
  EXPECT_EQ(t.moments(), expected);
  EXPECT_EQ(t.Until(12), std::vector<LedMoment>(expected.begin(), expected.begin() + 1));
}

// The table of LED states over a game start, a wrong first guess and a late
// retry, and a right first guess: the moments the player sees.
TEST(ReferenceLeds, TheGameSignalsEveryVerdict) {
  Session s;
  s.Round(5, "05", {100, 500});  // wrong at 1 s, right at 6 s: too slow
  s.Round(12, "c", {20});        // right in time
  const Prediction p = Predict(s.observation);
  ASSERT_EQ(p.contradiction, "");
  std::vector<Leds> shown(p.leds.size());
  std::transform(p.leds.begin(), p.leds.end(), shown.begin(), [](const LedMoment& m) { return m.leds; });
  const std::vector<Leds> expected = {
      L(true, true, 5),    // magic number shown, round running
      L(true, false, 5),   // first guess wrong
      L(true, false, 0),   // next round: display dark, verdict kept
      L(true, true, 12),   // magic number shown
      L(false, true, 12),  // right in time
      L(false, true, 0),   // third round's prompt
  };
  EXPECT_EQ(shown, expected);
  EXPECT_EQ(p.leds.front().printed, kBanner.size() + kPrompt.size());
}

}  // namespace
}  // namespace quillop::reference
