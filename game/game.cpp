// One game and its rounds: the dialogue, the judging, the retries, the LEDs.
#include "game/game.h"

float TicksToSeconds(UInt32 ticks) {
  return static_cast<float>(static_cast<double>(ticks) * 0.01);
}

void ResetGameState(GameState& state, const BuildSwitches& switches) {
  state.userInputChar = 0;
  state.userInputInt = 0;
  state.userInputTime = 0;
  state.userInputTimeSeconds = 0.0F;
  state.stopWatchCountPtr = GetStopWatchCountAddress();
  state.gameRound = 0;
  state.magicNumber = kNoMagicNumber;
  state.numberCorrect = 0;
  state.totalUserInputTime = 0.0F;
  state.devMode = switches.devMode;
  state.cheatMode = switches.cheatMode;
}

void RunLedTestMenuPass(GameState& state) {
  Print("Enter a '1' to turn on the LEDs, a '0' to turn them off: \r\n");
  const Int8 userChar = GetChar();
  const auto userInput = static_cast<UInt8>(static_cast<UInt8>(userChar) - 0x30U);
  WriteToRedLED(userInput);
  WriteToGreenLED(userInput);
  if (userInput == 1) {
    Print("You entered a '1'\r\n");
    writeToBinaryLEDs(15);
  } else if (userInput == 0) {
    Print("You entered a '0'\r\n");
    writeToBinaryLEDs(0);
  } else if (userInput == 9) {
    Print("You entered a '9'. Turning off dev mode. \r\n");
    state.devMode = 0;
  } else {
    Print("You entered an invalid character\r\n");
  }
}

static void PrintBanner() {
  Print("\r\n\r\n\r\n\r\n\r\n\r\n");
  Print("\t\t\tWelcome to Quillop!\r\n");
  Print("Enter the hex code of what is displayed on the LEDs in binary within 5 seconds\r\n");
  Print("for example, if the LEDs are displaying [On][Off][On][Off] = 1010, enter 'A'\r\n");
}

void PlayGame(GameState& state, const BuildSwitches& switches) {
  WriteToGreenLED(0);
  WriteToRedLED(0);
  writeToBinaryLEDs(0);
  ResetGameState(state, switches);
  while (state.devMode != 0) {
    RunLedTestMenuPass(state);
  }
  PrintBanner();
  while (state.gameRound < kRoundsPerGame) {
    PlayRound(state);
    state.gameRound = static_cast<UInt8>(state.gameRound + 1U);
  }
  PrintSummary(state);
}

static void PrintMagicNumberLine(UInt8 magicNumber) {
  Print("The magic number was: ");
  PutChar(int_To_ASCII(magicNumber));
  Print("\r\n");
}

// Waits for a key with the stopwatch running and takes its time and value.
static void TakeGuess(GameState& state) {
  StartStopWatch();
  state.userInputChar = GetChar();
  state.userInputTime = PauseStopWatch();
  state.userInputTimeSeconds = TicksToSeconds(state.userInputTime);
  state.userInputInt = ASCII_To_Int(state.userInputChar);
}

static UInt32 WholeSeconds(float seconds) {
  return static_cast<UInt32>(seconds);
}

static bool InTime(float seconds) {
  return seconds <= kTimeLimitSeconds;
}

static void ShowVerdict(bool correct) {
  WriteToGreenLED(correct ? 1U : 0U);
  WriteToRedLED(correct ? 0U : 1U);
}

void PlayRound(GameState& state) {
  writeToBinaryLEDs(0);
  Print("Press any key to start the round ");
  // The start key's wait is timed only to be thrown away below; the moment
  // the key arrives is what draws the magic number.
  StartStopWatch();
  (void)GetChar();
  (void)PauseStopWatch();
  state.magicNumber = RandomNibble();
  *state.stopWatchCountPtr = 0;
  if (state.cheatMode != 0) {
    PrintMagicNumberLine(state.magicNumber);
  }
  writeToBinaryLEDs(state.magicNumber);
  WriteToGreenLED(1);
  WriteToRedLED(1);
  Print(" - Round Started, enter your guess within 5 seconds\r\n");

  TakeGuess(state);
  Print("Your input '");
  PutChar(state.userInputChar);
  Print("' took: ");
  PutNumUB(WholeSeconds(state.userInputTimeSeconds));
  Print(" seconds \r\n");

  if (state.userInputInt == state.magicNumber) {
    if (InTime(state.userInputTimeSeconds)) {
      Print("You got it!\r\n");
      ShowVerdict(true);
      state.numberCorrect = static_cast<UInt8>(state.numberCorrect + 1U);
    } else {
      // Late but right: both LEDs stay lit and nothing is counted.
      Print("You got it, but it took you too long.\r\n");
    }
  } else {
    Print("You got it wrong!\r\n");
    ShowVerdict(false);
    RunRetryLoop(state);
    PrintMagicNumberLine(state.magicNumber);
  }
  state.totalUserInputTime += state.userInputTimeSeconds;
  Print("\r\n\r\n");
}

// Retries share the round's count: it is not reset between tries, so each
// try's time is the round's accumulated time.
void RunRetryLoop(GameState& state) {
  while (InTime(state.userInputTimeSeconds) && state.userInputInt != state.magicNumber) {
    Print("     You still have time! Guess again quick! \r\n");
    TakeGuess(state);
    Print("     Your input '");
    PutChar(state.userInputChar);
    Print("' took: ");
    PutNumHex(WholeSeconds(state.userInputTimeSeconds));
    Print(" seconds \r\n");
    if (state.userInputInt == state.magicNumber) {
      if (InTime(state.userInputTimeSeconds)) {
        Print("     Wow You got it!\r\n");
        ShowVerdict(true);
        state.numberCorrect = static_cast<UInt8>(state.numberCorrect + 1U);
      } else {
        Print("     TOO SLOW \r\n");
        ShowVerdict(false);
      }
    }
  }
}
