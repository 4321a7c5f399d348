// ADC0 on the whole board: the calibration an image runs at start-up, and
// software-triggered conversions of the light sensor's pin (PTE22,
// ADC0_SE3) at the voltages the board's analog source puts on it, read by
// the COCO interrupt; conversions on LPTMR0's hardware trigger.
#include <gtest/gtest.h>

#include <vector>

#include "tests/sim/test_image.h"

namespace quillop::sim {
namespace {

using testing::LoadImage;
using testing::ReadWord;

TEST(AdcBoardTest, CalibratesThenConvertsTheLightSensorPin) {
  auto board = LoadImage("adc");
  ASSERT_TRUE(board);
  board->run_for(0.03);  // calibrating at ADCK = 1.3 MHz takes about 18 ms
  EXPECT_EQ(ReadWord(*board, "calibration_failed"), 0U);
  EXPECT_EQ(board->read_word(0x4003B024) & 0x80, 0U) << "SC3[CAL] cleared at the end";
  EXPECT_EQ(board->read_word(0x4003B028), 0U) << "OFS from the calibration";
  // CLPS + CLP4..CLP0 at their reset values: 0x400, halved, with bit 15,
  // the gain registers' own reset value.
  EXPECT_EQ(board->read_word(0x4003B02C), 0x8200U);
  EXPECT_EQ(board->read_word(0x4003B030), 0x8200U);

  const struct {
    double volts;
    std::uint32_t code;
  } cases[] = {{0.0, 0}, {1.65, 2048}, {0.8, 993}, {3.3, 4095}, {5.0, 4095}};
  for (const auto& c : cases) {
    board->set_analog_input('E', 22, c.volts);
    const std::uint32_t before = ReadWord(*board, "conversions");
    board->run_for(0.001);
    EXPECT_EQ(ReadWord(*board, "adc_result"), c.code) << c.volts << " V";
    EXPECT_GT(ReadWord(*board, "conversions"), before + 10);
  }
  EXPECT_TRUE(board->warnings().empty()) << board->warnings().front();
}

// SIM_SOPT7 ADC0TRGSEL 14 with ADC0ALTTRGEN and ADC0_SC2 ADTRG: each LPTMR0
// compare match (TCF setting, cleared or not) starts a conversion of SC1A.
// CMR = 9 on the LPO: matches 11 ms after TEN (one cycle of synchronisation)
// and every 10 ms after; each result is ready within a few microseconds.
TEST(AdcBoardTest, Lptmr0CompareMatchesTriggerConversions) {
  constexpr std::uint32_t kLptmrCsr = 0x40040000, kAdcRa = 0x4003B010;
  auto board = LoadImage("adc_lptmr");
  ASSERT_TRUE(board);
  board->set_analog_input('E', 22, 1.65);
  Cycles enabled = 0;
  std::vector<Cycles> results;
  board->add_access_listener([&](const RegisterAccess& access) {
    if (access.write && access.address == kLptmrCsr && access.value == 0x01) {
      enabled = access.when;
    } else if (!access.write && access.address == kAdcRa) {
      results.push_back(access.when);
    }
  });
  board->run_for(0.105);
  ASSERT_EQ(results.size(), 10U);
  EXPECT_EQ(ReadWord(*board, "conversions"), 10U);
  EXPECT_EQ(ReadWord(*board, "adc_result"), 2048U);
  const double core_hz = 32768.0 * 640;  // FEI after reset
  for (std::size_t k = 0; k < results.size(); ++k) {
    const double match_s = 0.011 + 0.010 * static_cast<double>(k);
    const double at_s = static_cast<double>(results[k] - enabled) / core_hz;
    EXPECT_GT(at_s, match_s) << "result " << k;
    EXPECT_LT(at_s, match_s + 100e-6) << "result " << k;
  }
  EXPECT_TRUE(board->warnings().empty()) << board->warnings().front();
}

}  // namespace
}  // namespace quillop::sim
