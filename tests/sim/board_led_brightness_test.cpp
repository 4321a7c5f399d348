// The red and green LEDs' brightness under TPM0's PWMs (the tpm image at
// 48 MHz, PEE: one TPM count per core cycle): expect-leds red=N%, the LED
// timeline and a recorded session's checks.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "sim/script.h"
#include "sim/script_runner.h"
#include "sim/session_recorder.h"
#include "tests/sim/test_image.h"

namespace quillop::sim {
namespace {

using testing::LoadImage;
using testing::WriteWord;

constexpr Cycles kPeriod = 48000;  // MOD = 47999, edge-aligned
constexpr std::uint32_t kTpm0C2v = 0x40038020;

// High-true pulses of C2V counts on the red LED's pin and C5V on the
// green's: each LED lights at the low level, so it is lit the rest of the
// period. C2V = 24000: red 50 %; C5V = 36000: green 25 %.
std::unique_ptr<Board> PwmBoard(std::uint32_t red_cnv = 24000, std::uint32_t green_cnv = 36000) {
  auto board = LoadImage("tpm");
  if (!board) return board;
  WriteWord(*board, "tpm_clock", 1);
  WriteWord(*board, "tpm_mod", kPeriod - 1);
  WriteWord(*board, "tpm_cnv", red_cnv);
  WriteWord(*board, "tpm_cnv_green", green_cnv);
  return board;
}

struct LedCheck {
  const char* line;
  const char* failure;  // "" when the check holds
};

// A percentage holds within half a percentage point; on and off mean fully
// lit and dark, so a PWM's LED is neither, at whatever instant of its period.
TEST(LedBrightnessScript, ExpectLedsChecksAPwmsBrightness) {
  const LedCheck checks[] = {
      {"expect-leds red=50% green=25%", ""},
      {"expect-leds red=50.5% green=24.5%", ""},
      {"expect-leds red=25%", "b.script:1: red: expected 25 %, is 50 %"},
      {"expect-leds red=49.4%", "b.script:1: red: expected 49.4 %, is 50 %"},
      {"expect-leds green=50% red=75%",
       "b.script:1: red: expected 75 %, is 50 %; green: expected 50 %, is 25 %"},
      {"expect-leds red=on", "b.script:1: expected red=on, the LEDs show red=50% green=25% display=0000"},
      {"expect-leds green=off display=0000",
       "b.script:1: expected green=off display=0000, the LEDs show red=50% green=25% display=0000"},
      {"expect-leds red=100%", "b.script:1: red: expected 100 %, is 50 %"},
  };
  auto board = PwmBoard();
  ASSERT_TRUE(board);
  ScriptRunner runner(*board, "b.script", {});
  ASSERT_EQ(runner.run(ParseScript("delay 5ms", "b.script")).status, ScriptOutcome::Status::kCompleted);
  // At several instants of the period: the answer does not depend on it.
  for (const Cycles step : {Cycles{0}, Cycles{7001}, Cycles{20000}, Cycles{30011}}) {
    board->run_until(board->now() + step);
    for (const LedCheck& check : checks) {
      const ScriptOutcome outcome = runner.run(ParseScript(check.line, "b.script"));
      EXPECT_EQ(outcome.message, check.failure) << check.line << " at cycle " << board->now();
      EXPECT_EQ(outcome.status, *check.failure == '\0' ? ScriptOutcome::Status::kCompleted
                                                       : ScriptOutcome::Status::kFailed);
    }
  }
}

// CnV = 0 (no pulse) keeps the red LED's pin low: lit all the time, which
// is "on", as is 100 %; C5V > MOD keeps the green one high: dark.
TEST(LedBrightnessScript, APwmAtItsLimitsIsOnOrOff) {
  auto board = PwmBoard(0, kPeriod);
  ASSERT_TRUE(board);
  ScriptRunner runner(*board, "b.script", {});
  const ScriptOutcome outcome = runner.run(
      ParseScript("delay 5ms\nexpect-leds red=on green=off\nexpect-leds red=100% green=0%\n", "b.script"));
  EXPECT_EQ(outcome.status, ScriptOutcome::Status::kCompleted) << outcome.message;
}

// The timeline writes the brightness, not the PWM's edges; a new C2V,
// buffered by the TPM until the period ends, shows from the period it
// takes effect in: where the red LED goes dark at the counter's overflow.
TEST(LedBrightnessTimeline, OneLinePerBrightnessAtTheOverflowThatTakesIt) {
  auto board = PwmBoard();
  ASSERT_TRUE(board);
  std::vector<Cycles> red_dark;  // the red LED's lit-to-dark edges
  bool red_lit = false;
  board->add_led_listener([&](const LedState& leds, Cycles when) {
    if (red_lit && !leds.red) red_dark.push_back(when);
    red_lit = leds.red;
  });
  ScriptRunner runner(*board, "t.script", {});
  ASSERT_EQ(runner.run(ParseScript("delay 20ms", "t.script")).status, ScriptOutcome::Status::kCompleted);
  ASSERT_FALSE(runner.led_timeline().empty());
  const std::string& started = runner.led_timeline().back();
  EXPECT_EQ(started.substr(started.find(" red=")), " red=50% green=25% display=0000") << started;
  const std::size_t lines = runner.led_timeline().size();
  EXPECT_LE(lines, 4U) << "the set-up's steps, then the PWMs; not 40 edges";
  ASSERT_GE(red_dark.size(), 15U);

  const std::uint8_t cnv[4] = {0xE0, 0x2E, 0, 0};  // 12000: red lit 75 %
  const Cycles written = board->now();
  ASSERT_TRUE(board->write_memory(kTpm0C2v, cnv));
  ASSERT_EQ(runner.run(ParseScript("delay 5ms\nexpect-leds red=75% green=25%", "t.script")).status,
            ScriptOutcome::Status::kCompleted);
  ASSERT_EQ(runner.led_timeline().size(), lines + 1);
  const std::string& changed = runner.led_timeline().back();
  EXPECT_EQ(changed.substr(changed.find(" red=")), " red=75% green=25% display=0000") << changed;
  const Cycles at = std::stoull(changed.substr(changed.find(' ') + 1));
  EXPECT_GT(at, written);
  EXPECT_LE(at - written, kPeriod) << "at the first overflow after the write";
  EXPECT_EQ((at - red_dark.front()) % kPeriod, 0U) << "an overflow: a whole number of periods on";
  EXPECT_NE(std::find(red_dark.begin(), red_dark.end(), at), red_dark.end());
}

// A recorded session checks the brightness, and its replay passes.
TEST(LedBrightnessRecording, ARecordedSessionChecksThePwmsBrightness) {
  auto board = PwmBoard();
  ASSERT_TRUE(board);
  SessionRecorder recorder(*board, "tpm.elf");
  board->run_for(0.01);
  const std::string script = recorder.finish();
  EXPECT_NE(script.find("expect-leds red=50% green=25% display=0000\n"), std::string::npos) << script;

  auto replay = PwmBoard();
  ASSERT_TRUE(replay);
  ScriptRunner runner(*replay, "tpm.qs", {});
  const ScriptOutcome outcome = runner.run(ParseScript(script, "tpm.qs"));
  EXPECT_EQ(outcome.status, ScriptOutcome::Status::kCompleted) << outcome.message;
}

}  // namespace
}  // namespace quillop::sim
