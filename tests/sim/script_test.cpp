// The script language: what each command line means, and the message a bad
// line gives (file and line named).
#include "sim/script.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

namespace quillop::sim {
namespace {

using Kind = ScriptCommand::Kind;

struct GoodLine {
  const char* line;
  Kind kind;
  const char* text;
  double seconds;
};

class ScriptGoodLineTest : public ::testing::TestWithParam<GoodLine> {};

TEST_P(ScriptGoodLineTest, Parses) {
  const GoodLine& c = GetParam();
  const auto commands = ParseScript(c.line, "game.script");
  ASSERT_EQ(commands.size(), 1U);
  EXPECT_EQ(commands[0].kind, c.kind);
  EXPECT_EQ(commands[0].text, c.text);
  EXPECT_DOUBLE_EQ(commands[0].seconds, c.seconds);
  EXPECT_EQ(commands[0].line, 1U);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptGoodLineTest,
    ::testing::Values(
        GoodLine{"wait \"Press any key\"", Kind::kWait, "Press any key", 0},
        GoodLine{"  send   \"x\"  # the first key", Kind::kSend, "x", 0},
        GoodLine{"wait \"a\\r\\n\\t\\\\\\\"\\x41\\x7f\"", Kind::kWait, "a\r\n\t\\\"A\x7f", 0},
        GoodLine{"send \"# not a comment\"", Kind::kSend, "# not a comment", 0},
        GoodLine{"delay 2.3s", Kind::kDelay, "", 2.3},
        GoodLine{"delay 230ms", Kind::kDelay, "", 0.23},
        GoodLine{"delay 0s", Kind::kDelay, "", 0},
        GoodLine{"delay 15us", Kind::kDelay, "", 15e-6},
        GoodLine{"delay 800ns", Kind::kDelay, "", 800e-9},
        GoodLine{"at 1.5s", Kind::kAt, "", 1.5},
        GoodLine{"at 20ms", Kind::kAt, "", 0.02},
        GoodLine{"expect-output \"You got it!\\r\\n\"", Kind::kExpectOutput, "You got it!\r\n", 0},
        GoodLine{"expect-output \"\"  # nothing came", Kind::kExpectOutput, "", 0},
        GoodLine{"expect-fault \"IRQ 5 (DMA1_IRQHandler)\"", Kind::kExpectFault, "IRQ 5 (DMA1_IRQHandler)", 0},
        GoodLine{"answer", Kind::kAnswer, "", 0},
        GoodLine{"answer-wrong", Kind::kAnswerWrong, "", 0},
        GoodLine{"reset\r", Kind::kReset, "", 0},
        GoodLine{"expect-lcd \"12:34\"", Kind::kExpectLcd, "12:34", 0},
        GoodLine{"expect-lcd \" 1.5[ad]\"", Kind::kExpectLcd, " 1.5[ad]", 0}));

TEST(ScriptTest, ExpectLedsTakesAnySubset) {
  const auto all = ParseScript("expect-leds red=on green=off display=1010", "s");
  ASSERT_EQ(all.size(), 1U);
  EXPECT_EQ(all[0].leds.red, true);
  EXPECT_EQ(all[0].leds.green, false);
  EXPECT_EQ(all[0].leds.display, 0b1010);  // bit 3 first
  const auto some = ParseScript("expect-leds display=0001", "s");
  EXPECT_FALSE(some[0].leds.red.has_value());
  EXPECT_FALSE(some[0].leds.green.has_value());
  EXPECT_EQ(some[0].leds.display, 1);
}

// A percentage is a brightness, a separate expectation from on and off;
// the last word for an LED counts.
TEST(ScriptTest, ExpectLedsTakesABrightnessInPercent) {
  const auto commands =
      ParseScript("expect-leds red=50% green=12.5%\nexpect-leds red=0% green=100% display=0000\n"
                  "expect-leds red=on red=25% green=75% green=off\n", "s");
  ASSERT_EQ(commands.size(), 3U);
  const LedExpectation& first = commands[0].leds;
  EXPECT_EQ(first.red_percent, 50.0);
  EXPECT_EQ(first.green_percent, 12.5);
  EXPECT_FALSE(first.red.has_value());
  EXPECT_FALSE(first.green.has_value());
  EXPECT_FALSE(first.display.has_value());
  EXPECT_EQ(commands[1].leds.red_percent, 0.0);
  EXPECT_EQ(commands[1].leds.green_percent, 100.0);
  const LedExpectation& last = commands[2].leds;
  EXPECT_EQ(last.red_percent, 25.0);
  EXPECT_FALSE(last.red.has_value());
  EXPECT_EQ(last.green, false);
  EXPECT_FALSE(last.green_percent.has_value());
}

TEST(ScriptTest, PressAndReleaseNameTheirButton) {
  const auto commands = ParseScript("press SW1\nrelease SW1\npress SW3 # hold\nrelease SW3\n", "s");
  ASSERT_EQ(commands.size(), 4U);
  const Kind kinds[] = {Kind::kPress, Kind::kRelease, Kind::kPress, Kind::kRelease};
  const Button buttons[] = {Button::kSw1, Button::kSw1, Button::kSw3, Button::kSw3};
  for (std::size_t i = 0; i < 4; ++i) {
    EXPECT_EQ(commands[i].kind, kinds[i]) << i;
    EXPECT_EQ(commands[i].button, buttons[i]) << i;
  }
}

TEST(ScriptTest, SensorCommandsTakeTheirNumbers) {
  const auto commands = ParseScript("accel 0.5 -1 1e-3\nmag -25.5 0 48 # north\nlight 100\nlight 0\n", "s");
  ASSERT_EQ(commands.size(), 4U);
  EXPECT_EQ(commands[0].kind, Kind::kAccel);
  EXPECT_EQ(commands[0].values, (std::array<double, 3>{0.5, -1, 1e-3}));
  EXPECT_EQ(commands[1].kind, Kind::kMag);
  EXPECT_EQ(commands[1].values, (std::array<double, 3>{-25.5, 0, 48}));
  EXPECT_EQ(commands[2].kind, Kind::kLight);
  EXPECT_EQ(commands[2].values[0], 100);
  EXPECT_EQ(commands[3].values[0], 0);
  const auto touch = ParseScript("touch 62.5\ntouch off # lifted\n", "s");
  ASSERT_EQ(touch.size(), 2U);
  EXPECT_EQ(touch[0].kind, Kind::kTouch);
  EXPECT_FALSE(touch[0].off);
  EXPECT_EQ(touch[0].values[0], 62.5);
  EXPECT_EQ(touch[1].kind, Kind::kTouch);
  EXPECT_TRUE(touch[1].off);
}

TEST(ScriptTest, CountsLinesThroughCommentsAndBlanks) {
  const auto commands = ParseScript("# a game\n\nwait \"x\"\n   \n# more\nanswer\n", "s");
  ASSERT_EQ(commands.size(), 2U);
  EXPECT_EQ(commands[0].line, 3U);
  EXPECT_EQ(commands[1].line, 6U);
}

// Recordings place inputs at core cycles: exact integers, never seconds.
TEST(ScriptTest, CycleCountsAreExact) {
  const auto commands = ParseScript("at 18446744073709551615\nat 91444188\ndelay 1000cycles\n", "s");
  ASSERT_EQ(commands.size(), 3U);
  EXPECT_EQ(commands[0].kind, Kind::kAt);
  EXPECT_EQ(commands[0].cycles, Cycles{18446744073709551615ULL});
  EXPECT_EQ(commands[1].cycles, Cycles{91444188});
  EXPECT_EQ(commands[2].kind, Kind::kDelay);
  EXPECT_EQ(commands[2].cycles, Cycles{1000});
  EXPECT_FALSE(ParseScript("at 1.5s", "s")[0].cycles.has_value());
}

// A string on a line of its own goes on with the string above it, so that a
// recorded output reads line by line.
TEST(ScriptTest, AStringOnItsOwnLineContinuesTheCommandAbove) {
  const auto commands = ParseScript("expect-output \"a\\r\\n\"\n"
                                    "              \"b\\r\\n\"   # the second line\n"
                                    "\n"
                                    "              \"c\"\n"
                                    "send \"x\"\n"
                                    "\"y\"\n",
                                    "s");
  ASSERT_EQ(commands.size(), 2U);
  EXPECT_EQ(commands[0].text, "a\r\nb\r\nc");
  EXPECT_EQ(commands[0].line, 1U);
  EXPECT_EQ(commands[1].text, "xy");
}

// A port prefix puts wait, send and expect-output on UART1's or UART2's
// terminal; without one (or with uart0) they are UART0's, and a string on
// its own line keeps the port of the command it continues.
TEST(ScriptTest, APortPrefixNamesTheUartOfWaitSendAndExpectOutput) {
  const auto commands = ParseScript("uart1 send \"ab\"\n"
                                    "uart2   wait \"cd\"   # UART2's\n"
                                    "uart1 expect-output \"e\\r\\n\"\n"
                                    "                    \"f\"\n"
                                    "send \"g\"\n"
                                    "uart0 wait \"h\"\n"
                                    "uart2 expect-output \"\"\n",
                                    "s");
  const struct {
    const char* text;
    Kind kind;
    unsigned port;
  } expected[] = {{"ab", Kind::kSend, 1}, {"cd", Kind::kWait, 2}, {"e\r\nf", Kind::kExpectOutput, 1},
                  {"g", Kind::kSend, 0},  {"h", Kind::kWait, 0},  {"", Kind::kExpectOutput, 2}};
  ASSERT_EQ(commands.size(), std::size(expected));
  for (std::size_t i = 0; i < commands.size(); ++i) {
    EXPECT_EQ(commands[i].kind, expected[i].kind) << i;
    EXPECT_EQ(commands[i].text, expected[i].text) << i;
    EXPECT_EQ(commands[i].port, expected[i].port) << i;
  }
}

struct BadLine {
  const char* line;
  const char* message;  // part of the error after "NAME:LINE: "
};

class ScriptBadLineTest : public ::testing::TestWithParam<BadLine> {};

TEST_P(ScriptBadLineTest, NamesFileLineAndReason) {
  const BadLine& c = GetParam();
  try {
    ParseScript(std::string("# first\n") + c.line + "\n", "play.script");
    FAIL() << "accepted: " << c.line;
  } catch (const ScriptError& error) {
    const std::string text = error.what();
    EXPECT_EQ(text.rfind("play.script:2: ", 0), 0U) << text;
    EXPECT_NE(text.find(c.message), std::string::npos) << text;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ScriptBadLineTest,
    ::testing::Values(
        BadLine{"jump", "unknown command 'jump'"},
        BadLine{"wait Press", "expected a string in double quotes"},
        BadLine{"wait \"open", "unterminated string"},
        BadLine{"wait \"\"", "non-empty string"},
        BadLine{"send \"\\q\"", "unknown escape \\q"},
        BadLine{"send \"\\x4\"", "two hex digits"},
        BadLine{"send \"a\" \"b\"", "unexpected"},
        BadLine{"delay", "delay needs a time"},
        BadLine{"delay 5", "delay needs a time"},
        BadLine{"delay -1s", "bad delay"},
        BadLine{"delay 2.3.4s", "bad delay"},
        BadLine{"delay 1.5cycles", "bad delay"},
        BadLine{"delay 10 ms", "delay needs a time such as 2.3s, 230ms, 15us, 800ns or 1000cycles, got '10'"},
        BadLine{"at", "at needs a core cycle count"},
        BadLine{"at -5", "at needs a core cycle count such as 123456789, or a time such as 1.5s, got '-5'"},
        BadLine{"at 99999999999999999999", "bad at"},
        BadLine{"at 1.5", "at needs a core cycle count such as 123456789, or a time"},
        BadLine{"expect-output", "expected a string in double quotes"},
        BadLine{"expect-fault HardFault", "expected a string in double quotes"},
        BadLine{"expect-fault \"\"", "expect-fault needs the handler's name, such as \"HardFault\""},
        BadLine{"\"x\"", "a string on its own line continues a wait, send or expect-output"},
        BadLine{"expect-leds", "needs red="},
        BadLine{"expect-leds red=dim", "red must be on, off or a brightness such as 50%"},
        BadLine{"expect-leds green=101%", "green must be on, off or a brightness such as 50%, got '101%'"},
        BadLine{"expect-leds red=%", "red must be on, off or a brightness"},
        BadLine{"expect-leds red=-1%", "red must be on, off or a brightness"},
        BadLine{"expect-leds red=50", "red must be on, off or a brightness"},
        BadLine{"expect-leds display=101", "four binary digits"},
        BadLine{"expect-leds display=10a1", "four binary digits"},
        BadLine{"expect-leds blue=on", "unknown LED 'blue'"},
        BadLine{"answer now", "unexpected 'now'"},
        BadLine{"press", "press needs a button, SW1 or SW3"},
        BadLine{"expect-lcd 1234", "expected a string in double quotes"},
        BadLine{"expect-lcd \"12\" \"34\"", "unexpected"},
        BadLine{"release SW2", "unknown button 'SW2'"},
        BadLine{"press sw1", "unknown button 'sw1'"},
        BadLine{"press SW1 SW3", "unexpected 'SW3'"},
        BadLine{"accel 0 0", "accel needs three numbers X Y Z in g"},
        BadLine{"accel 0 x 1", "accel needs three numbers X Y Z in g, got 'x'"},
        BadLine{"accel 0 0 1 2", "unexpected '2'"},
        BadLine{"mag 1,2,3", "mag needs three numbers X Y Z in microtesla, got '1,2,3'"},
        BadLine{"light", "light needs a brightness from 0 to 100 (%)"},
        BadLine{"light 50%", "light needs a brightness from 0 to 100 (%), got '50%'"},
        BadLine{"light 101", "light needs a brightness from 0 to 100 (%)"},
        BadLine{"light -1", "light needs a brightness from 0 to 100 (%)"},
        BadLine{"touch", "touch needs a position from 0 to 100 (%) or off"},
        BadLine{"touch on", "touch needs a position from 0 to 100 (%) or off, got 'on'"},
        BadLine{"touch 100.5", "touch needs a position from 0 to 100 (%) or off"},
        BadLine{"touch off 5", "unexpected '5'"},
        BadLine{"uart1", "uart1 needs wait, send or expect-output"},
        BadLine{"uart2 reset", "uart2 needs wait, send or expect-output, got 'reset'"},
        BadLine{"uart1 send", "expected a string in double quotes"},
        BadLine{"uart1 wait \"\"", "wait needs a non-empty string"},
        BadLine{"uart3 send \"x\"", "unknown command 'uart3'"},
        BadLine{"uart1 send \"x\" uart2", "unexpected 'uart2'"}));

TEST(ScriptTest, EscapesForMessagesAsScriptsWriteThem) {
  EXPECT_EQ(EscapeForScript("a\r\n\"\\\x01"), "a\\r\\n\\\"\\\\\\x01");
}

}  // namespace
}  // namespace quillop::sim
