// Keys to values, values to digits, and the magic number drawn from the timer.
#include <string>

#include "tests/host/game_test_fixture.h"

namespace {

const std::string kUpperDigits = "0123456789ABCDEF";
const std::string kLowerDigits = "0123456789abcdef";

// Over every code: a hex digit in either case gives its value; every other
// code gives 0, the same as '0'.
TEST(AsciiToInt, EveryCodeGivesItsHexValueOrZero) {
  for (int code = 0; code <= 0xFF; ++code) {
    const auto character = static_cast<Int8>(code);
    std::size_t expected = kUpperDigits.find(character);
    if (expected == std::string::npos) {
      expected = kLowerDigits.find(character);
    }
    if (expected == std::string::npos) {
      expected = 0;
    }
    EXPECT_EQ(ASCII_To_Int(character), expected) << "code 0x" << std::hex << code;
  }
}

TEST(IntToAscii, EveryValueGivesItsUppercaseDigitOrZero) {
  for (int value = 0; value <= 0xFF; ++value) {
    const char expected = value < 16 ? kUpperDigits[static_cast<std::size_t>(value)] : '0';
    EXPECT_EQ(int_To_ASCII(static_cast<UInt8>(value)), expected) << "value " << value;
  }
}

TEST(IntToAscii, DigitConvertsBackToItsValue) {
  for (UInt8 value = 0; value < 16; ++value) {
    EXPECT_EQ(ASCII_To_Int(int_To_ASCII(value)), value);
  }
}

struct TimerCase {
  const char* name;
  UInt32 timerValue;
  UInt8 nibble;
};

class RandomNibbleTest : public GameCaseTest<TimerCase> {};

TEST_P(RandomNibbleTest, IsTheLowFourBitsOfOneTimerRead) {
  const TimerCase& c = GetParam();
  drivers.AddTimerSample(c.timerValue);
  EXPECT_EQ(RandomNibble(), c.nibble);
  EXPECT_EQ(drivers.timerReads().size(), 1U);
}

const TimerCase kTimerCases[] = {
    {"LoadValue", 239999, 15},       {"TopOfTheLastNibbleRun", 0x3A970, 0},
    {"Zero", 0, 0},                  {"MidPeriod", 0x12345, 5},
    {"HighBitsIgnored", 0xFFFFFFFF, 15},
};
INSTANTIATE_TEST_SUITE_P(Timer, RandomNibbleTest, ::testing::ValuesIn(kTimerCases), CaseName{});

}  // namespace
