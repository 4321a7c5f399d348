// One round as the player sees it: the dialogue, the judging of the first
// guess and of retries, the time kept for the summary, and the LEDs.
#include <string>
#include <vector>

#include "tests/host/game_test_fixture.h"

namespace {

using fake::Key;

class RoundTest : public GameTest {
 protected:
  // Plays one round with these guesses; one more key waits behind them, so a
  // round that asks for one key too many takes it instead of ending the test.
  void PlayScriptedRound(UInt8 magicNumber, const std::vector<Key>& guesses) {
    drivers.ScriptRound(magicNumber, guesses);
    drivers.AddKey('Z');
    PlayRound(state);
  }
};

TEST_F(RoundTest, ExampleRoundPrintsTheDialogueByteForByte) {
  PlayScriptedRound(10, {{'5', 230}, {'a', 180}});

  EXPECT_EQ(output(), kRoundOpening +
                          "Your input '5' took: 2 seconds \r\n"
                          "You got it wrong!\r\n"
                          "     You still have time! Guess again quick! \r\n"
                          "     Your input 'a' took: 00000004 seconds \r\n"
                          "     Wow You got it!\r\n"
                          "The magic number was: A\r\n"
                          "\r\n\r\n");
  EXPECT_EQ(state.totalUserInputTime, 4.1F);
  EXPECT_EQ(state.numberCorrect, 1);
  EXPECT_EQ(drivers.keysLeft(), 1U);
}

TEST_F(RoundTest, RoundTimeAddsToTheTotalInSinglePrecision) {
  state.totalUserInputTime = 20.0F;
  PlayScriptedRound(10, {{'5', 230}, {'a', 180}});
  EXPECT_EQ(state.totalUserInputTime, 20.0F + 4.1F);
}

TEST_F(RoundTest, MagicNumberIsDrawnOnceRightAfterTheStartKey) {
  PlayScriptedRound(6, {{'6', 10}});
  // One timer read, made when exactly one key (the start key) had been taken.
  EXPECT_EQ(drivers.timerReads(), std::vector<std::size_t>{1});
  EXPECT_EQ(drivers.otherHardwareAccesses(), 0);
}

TEST_F(RoundTest, StartKeyWaitIsNotCountedInTheGuessTime) {
  drivers.ScriptRound(3, {{'3', 120}}, 40000);
  PlayRound(state);
  EXPECT_NE(output().find("Your input '3' took: 1 seconds \r\nYou got it!\r\n"), std::string::npos)
      << output();
  EXPECT_EQ(state.totalUserInputTime, 1.2F);
}

// The first guess alone decides the round: no retry key is taken.
struct FirstGuessCase {
  const char* name;
  UInt8 magicNumber;
  Key guess;
  const char* reportAndVerdict;
  UInt8 counted;
  fake::Leds leds;
  float total;
};

class FirstGuessTest : public GameCaseTest<FirstGuessCase> {};

TEST_P(FirstGuessTest, IsReportedJudgedAndTimed) {
  const FirstGuessCase& c = GetParam();
  drivers.ScriptRound(c.magicNumber, {c.guess});
  drivers.AddKey('Z');
  PlayRound(state);

  EXPECT_EQ(output(), kRoundOpening + c.reportAndVerdict + kRoundEnd);
  EXPECT_EQ(state.numberCorrect, c.counted);
  EXPECT_EQ(state.totalUserInputTime, c.total);
  EXPECT_EQ(drivers.leds(), c.leds);
  EXPECT_EQ(drivers.keysLeft(), 1U);
}

const FirstGuessCase kFirstGuessCases[] = {
    {"CorrectAtOnceCounts", 10, {'A', 0},
     "Your input 'A' took: 0 seconds \r\nYou got it!\r\n", 1, GreenAlone(10), 0.0F},
    {"CorrectAtExactly500TicksCounts", 10, {'A', 500},
     "Your input 'A' took: 5 seconds \r\nYou got it!\r\n", 1, GreenAlone(10), 5.0F},
    {"CorrectAt501TicksIsLateAndLeavesBothLit", 10, {'A', 501},
     "Your input 'A' took: 5 seconds \r\nYou got it, but it took you too long.\r\n", 0, BothLit(10),
     5.01F},
    {"LowercaseCountsAndIsEchoedAsTyped", 10, {'a', 230},
     "Your input 'a' took: 2 seconds \r\nYou got it!\r\n", 1, GreenAlone(10), 2.3F},
    {"LowercaseFCountsAsFifteen", 15, {'f', 499},
     "Your input 'f' took: 4 seconds \r\nYou got it!\r\n", 1, GreenAlone(15), 4.99F},
    {"WrongAfter501TicksGetsNoRetry", 10, {'5', 501},
     "Your input '5' took: 5 seconds \r\nYou got it wrong!\r\nThe magic number was: A\r\n", 0,
     RedAlone(10), 5.01F},
    {"ThirtyThousandTicksAreReportedAs44Seconds", 3, {'3', 30000},
     "Your input '3' took: 44 seconds \r\nYou got it, but it took you too long.\r\n", 0, BothLit(3),
     300.0F},
    {"ZeroMatchesKeyZero", 0, {'0', 100},
     "Your input '0' took: 1 seconds \r\nYou got it!\r\n", 1, GreenAlone(0), 1.0F},
    {"ZeroMatchesNonHexLetter", 0, {'x', 100},
     "Your input 'x' took: 1 seconds \r\nYou got it!\r\n", 1, GreenAlone(0), 1.0F},
    {"ZeroMatchesSpace", 0, {' ', 100},
     "Your input ' ' took: 1 seconds \r\nYou got it!\r\n", 1, GreenAlone(0), 1.0F},
    {"ZeroMatchesEnter", 0, {'\r', 100},
     "Your input '\r' took: 1 seconds \r\nYou got it!\r\n", 1, GreenAlone(0), 1.0F},
    {"ZeroMatchesAByteAbove127EchoedRaw", 0, {'\xFF', 100},
     "Your input '\xFF' took: 1 seconds \r\nYou got it!\r\n", 1, GreenAlone(0), 1.0F},
};
INSTANTIATE_TEST_SUITE_P(Round, FirstGuessTest, ::testing::ValuesIn(kFirstGuessCases), CaseName{});

// A wrong first guess within the limit opens the retry loop; every try is
// timed on the round's one count.
struct RetryCase {
  const char* name;
  UInt8 magicNumber;
  std::vector<Key> guesses;
  std::string afterFirstReport;
  UInt8 counted;
  fake::Leds leds;
  float total;  // the last try's accumulated time, not the sum of the tries
};

class RetryTest : public GameCaseTest<RetryCase> {};

TEST_P(RetryTest, IsReportedJudgedAndTimedOnTheAccumulatedCount) {
  const RetryCase& c = GetParam();
  drivers.ScriptRound(c.magicNumber, c.guesses);
  drivers.AddKey('Z');
  PlayRound(state);

  const std::string firstReport = std::string("Your input '") + c.guesses.front().character +
                                  "' took: ";
  ASSERT_EQ(output().compare(0, kRoundOpening.size() + firstReport.size(),
                             kRoundOpening + firstReport),
            0)
      << output();
  EXPECT_EQ(output().substr(kRoundOpening.size() + firstReport.size()), c.afterFirstReport);
  EXPECT_EQ(state.numberCorrect, c.counted);
  EXPECT_EQ(state.totalUserInputTime, c.total);
  EXPECT_EQ(drivers.leds(), c.leds);
  EXPECT_EQ(drivers.keysLeft(), 1U);
}

const std::string kWrong = " seconds \r\nYou got it wrong!\r\n";
const std::string kStillTime = "     You still have time! Guess again quick! \r\n";
std::string RetryReport(char key, const char* hexSeconds) {
  return std::string("     Your input '") + key + "' took: " + hexSeconds + " seconds \r\n";
}
const std::string kWow = "     Wow You got it!\r\n";
const std::string kTooSlow = "     TOO SLOW \r\n";
std::string MagicLine(char digit) {
  return std::string("The magic number was: ") + digit + "\r\n" + kRoundEnd;
}

const RetryCase kRetryCases[] = {
    {"RetryCorrectAtExactly500AccumulatedCounts", 10, {{'5', 200}, {'A', 300}},
     "2" + kWrong + kStillTime + RetryReport('A', "00000005") + kWow + MagicLine('A'), 1, GreenAlone(10),
     5.0F},
    {"RetryCorrectAt501AccumulatedIsTooSlow", 10, {{'5', 200}, {'A', 301}},
     "2" + kWrong + kStillTime + RetryReport('A', "00000005") + kTooSlow + MagicLine('A'), 0,
     RedAlone(10), 5.01F},
    {"RetryCorrectAfter300And250IsTooSlowWithRedAlone", 7, {{'5', 300}, {'7', 250}},
     "3" + kWrong + kStillTime + RetryReport('7', "00000005") + kTooSlow + MagicLine('7'), 0,
     RedAlone(7), 5.5F},
    {"RetryReportIsInHexadecimal", 12, {{'5', 100}, {'c', 1100}},
     "1" + kWrong + kStillTime + RetryReport('c', "0000000C") + kTooSlow + MagicLine('C'), 0,
     RedAlone(12), 12.0F},
    {"FirstWrongAtExactly500StillGetsARetry", 1, {{'5', 500}, {'1', 0}},
     "5" + kWrong + kStillTime + RetryReport('1', "00000005") + kWow + MagicLine('1'), 1, GreenAlone(1),
     5.0F},
    {"WrongRetryAsksAgainUntilACorrectOne", 2, {{'5', 100}, {'6', 100}, {'2', 100}},
     "1" + kWrong + kStillTime + RetryReport('6', "00000002") + kStillTime +
         RetryReport('2', "00000003") + kWow + MagicLine('2'),
     1, GreenAlone(2), 3.0F},
    {"WrongRetryTo520EndsTheLoopWithoutAVerdict", 10, {{'5', 200}, {'6', 320}},
     "2" + kWrong + kStillTime + RetryReport('6', "00000005") + MagicLine('A'), 0, RedAlone(10),
     5.2F},
    {"SecondWrongRetryPast500EndsTheLoopWithoutAVerdict", 10, {{'5', 200}, {'6', 200}, {'7', 120}},
     "2" + kWrong + kStillTime + RetryReport('6', "00000004") + kStillTime +
         RetryReport('7', "00000005") + MagicLine('A'),
     0, RedAlone(10), 5.2F},
    {"NonHexKeyIsAWrongGuessOfZero", 5, {{'G', 0}, {'5', 10}},
     "0" + kWrong + kStillTime + RetryReport('5', "00000000") + kWow + MagicLine('5'), 1, GreenAlone(5),
     0.1F},
};
INSTANTIATE_TEST_SUITE_P(Round, RetryTest, ::testing::ValuesIn(kRetryCases), CaseName{});

// The LEDs as the player sees them while each key is awaited.
TEST_F(RoundTest, LedsFollowTheRoundMomentByMoment) {
  WriteToGreenLED(1);  // the previous round: correct, magic number 5
  WriteToRedLED(0);
  writeToBinaryLEDs(5);
  PlayScriptedRound(6, {{'1', 100}, {'2', 100}, {'6', 100}});

  const std::vector<fake::LedMoment>& awaited = drivers.keyMoments();
  ASSERT_EQ(awaited.size(), 4U);
  EXPECT_EQ(awaited[0].leds, GreenAlone(0)) << "start key: display dark, verdict kept";
  EXPECT_EQ(awaited[1].leds, BothLit(6)) << "first guess: magic number shown";
  EXPECT_EQ(awaited[2].leds, RedAlone(6)) << "first retry: after a wrong first guess";
  EXPECT_EQ(awaited[3].leds, RedAlone(6)) << "second retry: a wrong retry changes nothing";
  EXPECT_EQ(drivers.leds(), GreenAlone(6)) << "after a correct retry";

  // The wrong retry touches no LED, not even for a moment.
  const std::size_t wrongRetry = output().find("     Your input '2'");
  const std::size_t nextAsk = output().find(kStillTime, wrongRetry);
  ASSERT_NE(nextAsk, std::string::npos);
  EXPECT_TRUE(LedChangesBetween(wrongRetry + 1, nextAsk).empty());
}

TEST_F(RoundTest, LateFirstGuessTouchesNoLed) {
  PlayScriptedRound(9, {{'9', 700}});
  const std::size_t report = output().find("Your input '9'");
  ASSERT_NE(report, std::string::npos);
  EXPECT_TRUE(LedChangesBetween(report, output().size()).empty());
  EXPECT_EQ(drivers.leds(), BothLit(9));
}

TEST_F(RoundTest, MagicNumberIsShownBeforeTheRoundStartsAndDarkBeforeTheStartKey) {
  writeToBinaryLEDs(7);  // the previous round's magic number
  PlayScriptedRound(13, {{'D', 50}});
  EXPECT_EQ(LedsAt(0).display, 0) << "dark before the start prompt";
  EXPECT_EQ(LedsAt(output().find(kRoundStarted)), BothLit(13));
}

// A cheat build names the magic number right after the draw.
struct RevealCase {
  const char* name;
  UInt8 magicNumber;
  char digit;
};

class CheatBuildTest : public GameCaseTest<RevealCase> {};

TEST_P(CheatBuildTest, RevealsTheMagicNumberBeforeTheRoundStarts) {
  const RevealCase& c = GetParam();
  ResetGameState(state, BuildSwitches{0, 1});
  drivers.ScriptRound(c.magicNumber, {{'x', 600}});
  PlayRound(state);

  const std::string reveal = std::string("The magic number was: ") + c.digit + "\r\n";
  const std::string expectedStart = kStartPrompt + reveal + kRoundStarted;
  EXPECT_EQ(output().substr(0, expectedStart.size()), expectedStart);
}

const RevealCase kRevealCases[] = {
    {"Zero", 0, '0'}, {"Nine", 9, '9'}, {"Ten", 10, 'A'}, {"Fifteen", 15, 'F'}};
INSTANTIATE_TEST_SUITE_P(Round, CheatBuildTest, ::testing::ValuesIn(kRevealCases), CaseName{});

TEST_F(RoundTest, CheatBuildWrongGuessNamesTheNumberTwice) {
  ResetGameState(state, BuildSwitches{0, 1});
  PlayScriptedRound(10, {{'5', 600}});
  EXPECT_EQ(output(), kStartPrompt + "The magic number was: A\r\n" + kRoundStarted +
                          "Your input '5' took: 6 seconds \r\n"
                          "You got it wrong!\r\n"
                          "The magic number was: A\r\n" +
                          kRoundEnd);
}

}  // namespace
