// The FRDM-KL46Z's LCD through the whole board: a firmware sets up the
// SLCD and writes waveforms; the board reads the glass back as text.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sim/script.h"
#include "sim/script_runner.h"
#include "test_image.h"

namespace quillop::sim {
namespace {

using testing::LoadImage;
using testing::RunToDone;
using testing::WriteWord;

std::unique_ptr<Board> Show(std::uint32_t value, std::uint32_t marks) {
  auto board = LoadImage("lcd");
  if (board) {
    WriteWord(*board, "lcd_value", value);
    WriteWord(*board, "lcd_marks", marks);
  }
  return board;
}

TEST(BoardLcdTest, DigitsPointsAndColonAsTheFirmwareWroteThem) {
  const struct {
    std::uint32_t value;
    std::uint32_t marks;  // bits 0-2 DP1-DP3, bit 3 the colon
    const char* text;
  } cases[] = {{0x1234, 0x0, "1234"},   {0x1234, 0x8, "12:34"},     {0xAA42, 0x0, "  42"},
               {0x0999, 0x1, "0.999"},  {0x5678, 0x6, "56.7.8"},    {0xAAAA, 0x0, "    "},
               {0xB1C0, 0x4, "-1[ad].0"}, {0x2359, 0xA, "23.:59"}};
  for (const auto& c : cases) {
    auto board = Show(c.value, c.marks);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->lcd_text(), "    ") << "dark before the firmware runs";
    RunToDone(*board);
    EXPECT_EQ(board->lcd_text(), c.text) << std::hex << c.value << " marks " << c.marks;
  }
}

// PADSAFE hides the set-up, so the listener hears the finished display once.
TEST(BoardLcdTest, ListenerHearsEachChangeOfText) {
  auto board = Show(0x1234, 0x8);
  ASSERT_NE(board, nullptr);
  std::vector<std::string> texts;
  board->add_lcd_listener([&texts](const std::string& text, Cycles) { texts.push_back(text); });
  RunToDone(*board);
  EXPECT_EQ(texts, (std::vector<std::string>{"12:34"}));
  board->reset();
  EXPECT_EQ(board->lcd_text(), "    ") << "a chip reset clears the SLCD";
  EXPECT_EQ(texts, (std::vector<std::string>{"12:34", "    "}));
}

TEST(BoardLcdTest, ScriptExpectsTheLcdText) {
  auto board = Show(0x1234, 0x8);
  ASSERT_NE(board, nullptr);
  ScriptRunner runner(*board, "lcd.script", {});
  const auto good = runner.run(ParseScript("delay 1ms\nexpect-lcd \"12:34\"\n", "lcd.script"));
  EXPECT_EQ(good.status, ScriptOutcome::Status::kCompleted) << good.message;
  const auto bad = runner.run(ParseScript("# the time\nexpect-lcd \"12:35\"\n", "lcd.script"));
  EXPECT_EQ(bad.status, ScriptOutcome::Status::kFailed);
  EXPECT_EQ(bad.message, "lcd.script:2: expected the LCD to show \"12:35\", it shows \"12:34\"");
  EXPECT_EQ(ExitCode(bad), 1);
  ASSERT_EQ(runner.led_timeline().size(), 1U);
  const std::string& line = runner.led_timeline()[0];
  EXPECT_EQ(line.substr(line.find(" lcd=")), " lcd=\"12:34\"") << line;
}

// A button interrupt counter: SW1's presses on the LCD, SW3 clears them.
class CounterTest : public ::testing::Test {
 protected:
  CounterTest() : board(LoadImage("counter")) {
    if (board) settle();
  }
  void settle() { board->run_for(0.002); }
  void click(Button button) {
    board->press(button);
    settle();
    board->release(button);
    settle();
  }
  std::unique_ptr<Board> board;
};

TEST_F(CounterTest, ShowsTheCountOfPresses) {
  ASSERT_NE(board, nullptr);
  EXPECT_EQ(board->lcd_text(), "   0");
  for (const char* text : {"   1", "   2", "   3"}) {
    click(Button::kSw1);
    EXPECT_EQ(board->lcd_text(), text);
  }
  click(Button::kSw3);
  EXPECT_EQ(board->lcd_text(), "   0");
  for (int i = 0; i < 10; ++i) click(Button::kSw1);
  EXPECT_EQ(board->lcd_text(), "  10");
}

TEST_F(CounterTest, CarriesThroughEveryDigitAndWraps) {
  ASSERT_NE(board, nullptr);
  const struct {
    std::uint32_t before;
    const char* after;
  } cases[] = {{0x0999, "1000"}, {0x0099, " 100"}, {0x1909, "1910"}, {0x9999, "   0"}};
  for (const auto& c : cases) {
    WriteWord(*board, "count_bcd", c.before);
    click(Button::kSw1);
    EXPECT_EQ(board->lcd_text(), c.after) << std::hex << c.before;
  }
}

TEST_F(CounterTest, ScriptPressesAndReadsTheLcd) {
  ASSERT_NE(board, nullptr);
  ScriptRunner runner(*board, "counter.script", {});
  const auto outcome = runner.run(ParseScript(
      "press SW1\ndelay 5ms\nrelease SW1\ndelay 5ms\npress SW1\ndelay 5ms\nexpect-lcd \"   2\"\n"
      "release SW1\npress SW3\ndelay 5ms\nrelease SW3\ndelay 5ms\nexpect-lcd \"   0\"\n",
      "counter.script"));
  EXPECT_EQ(outcome.status, ScriptOutcome::Status::kCompleted) << outcome.message;
}

// The board outlives a script runner: a runner destroyed while the board
// goes on must not be called again (ASan: heap use after free), and the
// next runner's timeline holds only what changed in its own run.
TEST_F(CounterTest, ASecondScriptRunnerFollowsADestroyedOne) {
  ASSERT_NE(board, nullptr);
  const auto press = ParseScript("press SW1\ndelay 5ms\nrelease SW1\ndelay 5ms\n", "counter.script");
  {
    ScriptRunner first(*board, "counter.script", {});
    ASSERT_EQ(first.run(press).status, ScriptOutcome::Status::kCompleted);
    ASSERT_FALSE(first.led_timeline().empty());
    EXPECT_NE(first.led_timeline().back().find(" lcd=\"   1\""), std::string::npos);
  }
  click(Button::kSw1);  // the LCD changes with no runner listening
  ScriptRunner second(*board, "counter.script", {});
  ASSERT_EQ(second.run(press).status, ScriptOutcome::Status::kCompleted);
  // Its first line is the LCD on its way from "   2" (the digit's segments
  // are written one register at a time), its last "   3".
  ASSERT_FALSE(second.led_timeline().empty());
  EXPECT_NE(second.led_timeline().back().find(" lcd=\"   3\""), std::string::npos);
  for (const std::string& line : second.led_timeline()) {
    EXPECT_EQ(line.find(" lcd=\"   2\""), std::string::npos) << "the click no runner saw: " << line;
  }
}

}  // namespace
}  // namespace quillop::sim
