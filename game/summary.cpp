// The results summary after the tenth round, with its IEEE arithmetic.
#include "game/game.h"

UInt8 TotalTimeOutput(float totalUserInputTime) {
  return static_cast<UInt8>(static_cast<UInt32>(totalUserInputTime));
}

// The allowed time is 10 rounds of 5 seconds: twice the seconds is the
// percentage used. Not capped.
Int32 PercentOfTotalTimeTaken(float totalUserInputTime) {
  return static_cast<Int32>(totalUserInputTime * 2.0F);
}

Int32 PercentCorrect(UInt8 numberCorrect) {
  return static_cast<Int32>(numberCorrect) * 100 / 10;
}

// Weighted from the whole percentage, not from the 8 bits printed of it.
Int32 UserScore(Int32 percentOfTotalTimeTaken, Int32 percentCorrect) {
  return static_cast<Int32>(static_cast<double>(percentOfTotalTimeTaken) * 0.2 +
                            static_cast<double>(percentCorrect) * 0.8);
}

static UInt32 LowByte(Int32 value) {
  return static_cast<UInt32>(value) & 0xFFU;
}

void PrintSummary(const GameState& state) {
  Print("You have completed 10 rounds!\r\n");
  Print(" You got ");
  PutNumUB(state.numberCorrect);
  Print(" correct answers!\r\n");

  const UInt8 totalTimeOutput = TotalTimeOutput(state.totalUserInputTime);
  Print(" Your total time was: ");
  PutNumUB(totalTimeOutput);
  Print(" seconds. \r\n");

  const Int32 percentOfTotalTimeTaken = PercentOfTotalTimeTaken(state.totalUserInputTime);
  Print(" You took ");
  PutNumUB(LowByte(percentOfTotalTimeTaken));
  Print("% of total allowed time. \r\n");

  const Int32 percentCorrect = PercentCorrect(state.numberCorrect);
  Print(" You got ");
  PutNumUB(LowByte(percentCorrect));
  Print("% correct. \r\n");

  const Int32 userScore = UserScore(percentOfTotalTimeTaken, percentCorrect);
  Print(" your score was: ");
  PutNumUB(LowByte(userScore));
  Print("% \r\n");
  Print("Thanks for playing!\r\n");
  Print("\r\n");
}
