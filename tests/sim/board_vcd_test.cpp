// The VCD of whole runs on our test images: TPM0's PWMs on the red and
// green LEDs' pins at their edges' instants, and I2C0's SCL and SDA bit by
// bit, decoded back to what the image said to the sensors.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "sim/frontends/vcd_recorder.h"
#include "tests/sim/frontends/vcd_reader.h"
#include "tests/sim/test_image.h"

namespace quillop::sim {
namespace {

using testing::LoadImage;
using testing::RunToDone;
using testing::WriteWord;

// A VCD recorder on a board, as --vcd attaches it.
struct RecordedRun {
  explicit RecordedRun(Board& board)
      : recorder(out, board.clocks().core_hz, [&board] { return board.now(); }) {
    recorder.set_change_clock([&board] { return board.model_now(); });
    board.add_observer(recorder);
  }
  test::VcdFile finish() {
    recorder.finish();
    return test::parse_vcd(out.str());
  }
  std::ostringstream out;
  VcdRecorder recorder;
};

// TPM0 at 48 MHz (PEE), MOD = 47999: a 1 ms period. C2V = 12000 drives
// PTE29 high for 250 us of each; C5V = 36000 drives PTD5 high for 750 us.
// Edge-aligned PWM: the output is set at the counter's overflow and cleared
// at the match, so each pin's high and low stretches alternate exactly, and
// each VCD edge is where the LED listener saw the pin change: with the core
// asleep between the TPM's events, and with it running (an event then falls
// inside a block of instructions the core executes past it).
class BoardVcdPwm : public ::testing::TestWithParam<bool> {};

TEST_P(BoardVcdPwm, EdgesOnTheLedPinsAtTheirInstants) {
  auto board = LoadImage("tpm");
  ASSERT_TRUE(board);
  WriteWord(*board, "tpm_busy", GetParam() ? 1 : 0);
  WriteWord(*board, "tpm_clock", 1);
  WriteWord(*board, "tpm_mod", 47999);
  WriteWord(*board, "tpm_cnv", 12000);
  WriteWord(*board, "tpm_cnv_green", 36000);
  std::vector<std::uint64_t> red_ns;  // from the LED listener's cycle stamps
  bool red_lit = false;
  board->add_led_listener([&](const LedState& leds, Cycles when) {
    if (leds.red != red_lit) red_ns.push_back(static_cast<std::uint64_t>(std::llround(board->seconds_at(when) * 1e9)));
    red_lit = leds.red;
  });
  RecordedRun run(*board);
  board->run_for(0.02);
  const test::VcdFile vcd = run.finish();
  ASSERT_EQ(vcd.error, "");
  for (const auto& [name, high_ns] : {std::pair{"PTE29_red", 250e3}, {"PTD5_green", 750e3}}) {
    const std::vector<test::VcdChange>& pin = vcd.changes.at(name);
    ASSERT_GE(pin.size(), 30U) << name;
    for (std::size_t i = pin.size() - 20; i < pin.size(); ++i) {
      const auto span = static_cast<double>(pin[i].time - pin[i - 1].time);
      // A falling edge ends a high stretch.
      const double want = pin[i].value == '0' ? high_ns : 1e6 - high_ns;
      EXPECT_NEAR(span, want, 1) << name << " change " << i << " at " << pin[i].time;
    }
  }
  const std::vector<test::VcdChange>& red = vcd.changes.at("PTE29_red");
  ASSERT_GE(red_ns.size(), 20U);
  for (const std::uint64_t when : red_ns) {
    EXPECT_TRUE(std::any_of(red.begin(), red.end(),
                            [when](const test::VcdChange& c) { return c.time + 1 >= when && c.time <= when + 1; }))
        << "the pin's change at " << when << " ns is in the dump at its own instant";
  }
}

INSTANTIATE_TEST_SUITE_P(Core, BoardVcdPwm, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& param) { return param.param ? "Running" : "Asleep"; });

// The i2c image reads the MMA8451Q's WHO_AM_I (0x1D, register 0x0D) and the
// MAG3110's (0x0E, register 0x07), each with a repeated START and the read
// byte NAKed by the master, then addresses 0x3A, where nobody answers.
// I2C0_F = 0x14 (MULT 1, ICR 0x14: divider 80): SCL = bus clock / 80.
TEST(BoardVcd, I2c0LinesDecodeToTheTransfersAtI2cFsRate) {
  auto board = LoadImage("i2c");
  ASSERT_TRUE(board);
  RecordedRun run(*board);
  RunToDone(*board);
  const double period_ns = 80 / board->clocks().bus_hz * 1e9;
  board->run_for(0.001);
  const test::VcdFile vcd = run.finish();
  ASSERT_EQ(vcd.error, "");
  const test::I2cDecode bus =
      test::decode_i2c(vcd.changes.at("PTE24_I2C0_SCL"), vcd.changes.at("PTE25_I2C0_SDA"));
  const std::vector<std::string> want = {
      "S", "3A A", "0D A", "Sr", "3B A", "1A N", "P",  // MMA8451Q at 0x1D: WHO_AM_I = 0x1A
      "S", "1C A", "07 A", "Sr", "1D A", "C4 N", "P",  // MAG3110 at 0x0E: WHO_AM_I = 0xC4
      "S", "74 N", "P"};                                // 0x3A: nobody acknowledges
  EXPECT_EQ(bus.items, want);
  // Within a byte the clock rises once per SCL period.
  ASSERT_EQ(bus.scl_rises.size(), 9U * 9);
  for (std::size_t byte = 0; byte < 9; ++byte) {
    for (std::size_t bit = 1; bit < 9; ++bit) {
      const std::size_t i = byte * 9 + bit;
      EXPECT_NEAR(static_cast<double>(bus.scl_rises[i] - bus.scl_rises[i - 1]), period_ns, 1.0)
          << "byte " << byte << " bit " << bit;
    }
  }
}

}  // namespace
}  // namespace quillop::sim
