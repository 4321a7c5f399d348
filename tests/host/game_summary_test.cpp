// The results summary: its arithmetic, exact to the bit, and its text.
#include <cstdint>
#include <string>

#include "tests/host/game_test_fixture.h"

namespace {

struct SummaryCase {
  const char* name;
  float totalUserInputTime;
  UInt8 numberCorrect;
  UInt8 totalTimeOutput;
  Int32 percentOfTotalTimeTaken;  // whole, before printing cuts it to 8 bits
  Int32 percentCorrect;
  Int32 userScore;
};

class SummaryArithmeticTest : public ::testing::TestWithParam<SummaryCase> {};

TEST_P(SummaryArithmeticTest, ComputesEveryNumber) {
  const SummaryCase& c = GetParam();
  EXPECT_EQ(TotalTimeOutput(c.totalUserInputTime), c.totalTimeOutput);
  EXPECT_EQ(PercentOfTotalTimeTaken(c.totalUserInputTime), c.percentOfTotalTimeTaken);
  EXPECT_EQ(PercentCorrect(c.numberCorrect), c.percentCorrect);
  EXPECT_EQ(UserScore(c.percentOfTotalTimeTaken, c.percentCorrect), c.userScore);
}

TEST_P(SummaryArithmeticTest, PrintsEveryNumberAsItsLowByte) {
  const SummaryCase& c = GetParam();
  fake::Drivers& drivers = fake::Drivers::instance();
  drivers.Reset();
  GameState state{};
  state.numberCorrect = c.numberCorrect;
  state.totalUserInputTime = c.totalUserInputTime;
  PrintSummary(state);

  EXPECT_EQ(drivers.output(), SummaryText(c.numberCorrect, c.totalTimeOutput,
                                          c.percentOfTotalTimeTaken & 0xFF,
                                          c.percentCorrect, c.userScore & 0xFF));
  EXPECT_TRUE(drivers.ledHistory().empty());
  EXPECT_EQ(drivers.keyMoments().size(), 0U);
}

const SummaryCase kSummaryCases[] = {
    {"SevenCorrectIn23Point47Seconds", 23.47F, 7, 23, 46, 70, 65},
    {"TotalJustBelowThreeTruncatesToTwo", 2.9999998F, 10, 2, 5, 100, 81},
    {"Total300AndAHalfWrapsAndScoresFromTheWholePercentage", 300.5F, 0, 44, 601, 0, 120},
    {"SeventyEightSecondsIsNotCapped", 78.0F, 9, 78, 156, 90, 103},
    {"AllCorrectIn29Point9Seconds", 29.9F, 10, 29, 59, 100, 91},
    {"NoCorrectAnswerScoresFromTimeAlone", 23.47F, 0, 23, 46, 0, 9},
    {"NothingAtAll", 0.0F, 0, 0, 0, 0, 0},
    {"PercentageJustBelow128SecondsStillFits", 127.9F, 5, 127, 255, 50, 91},
    {"PercentageWrapsAt128Seconds", 128.0F, 5, 128, 256, 50, 91},
    {"TotalWrapsAt256Seconds", 256.0F, 1, 0, 512, 10, 110},
    {"ScoreWrapsFrom256", 700.0F, 10, 188, 1400, 100, 360},
};
INSTANTIATE_TEST_SUITE_P(Summary, SummaryArithmeticTest, ::testing::ValuesIn(kSummaryCases),
                         CaseName{});

TEST(SummaryText, ExampleGamePrintsExactly) {
  fake::Drivers& drivers = fake::Drivers::instance();
  drivers.Reset();
  GameState state{};
  state.numberCorrect = 7;
  state.totalUserInputTime = 23.47F;
  PrintSummary(state);
  EXPECT_EQ(drivers.output(),
            "You have completed 10 rounds!\r\n"
            " You got 7 correct answers!\r\n"
            " Your total time was: 23 seconds. \r\n"
            " You took 46% of total allowed time. \r\n"
            " You got 70% correct. \r\n"
            " your score was: 65% \r\n"
            "Thanks for playing!\r\n"
            "\r\n");
}

TEST(SummaryArithmetic, TenRoundsOf30TicksSumJustBelowThree) {
  float total = 0.0F;
  for (int round = 0; round < 10; ++round) {
    total += TicksToSeconds(30);
  }
  EXPECT_EQ(total, 2.9999998F);
  EXPECT_LT(total, 3.0F);
}

TEST(SummaryArithmetic, PercentCorrectIsTenPerCorrectRound) {
  for (UInt8 correct = 0; correct <= 10; ++correct) {
    EXPECT_EQ(PercentCorrect(correct), correct * 10);
  }
}

// 0.2 and 0.8 are not exact in binary; the weighted sum must still truncate
// to the integer quotient over the whole range a game can reach.
TEST(SummaryArithmetic, ScoreEqualsTwoTimesTimePlusEightTimesCorrectOverTen) {
  for (Int32 percentCorrect = 0; percentCorrect <= 100; percentCorrect += 10) {
    for (Int32 percentOfTime = 0; percentOfTime <= 200000; ++percentOfTime) {
      const Int32 expected = (2 * percentOfTime + 8 * percentCorrect) / 10;
      const Int32 score = UserScore(percentOfTime, percentCorrect);
      if (score != expected) {
        FAIL() << "time " << percentOfTime << "%, correct " << percentCorrect << "%: " << score
               << " instead of " << expected;
      }
    }
  }
}

TEST(TicksToSeconds, LimitIsExactlyFiveSecondsAndOneTickMoreIsAbove) {
  EXPECT_EQ(TicksToSeconds(500), 5.0F);
  EXPECT_GT(TicksToSeconds(501), 5.0F);
  EXPECT_EQ(TicksToSeconds(0), 0.0F);
}

// Whole seconds printed are the float truncated; over 27 hours of ticks that
// must be the count divided by 100, so no report is off by one second.
TEST(TicksToSeconds, WholeSecondsAreTheCountOverAHundredUpToTenMillionTicks) {
  for (UInt32 ticks = 0; ticks <= 10'000'000U; ++ticks) {
    const auto whole = static_cast<UInt32>(TicksToSeconds(ticks));
    if (whole != ticks / 100U) {
      FAIL() << ticks << " ticks give " << whole << " whole seconds";
    }
  }
}

}  // namespace
