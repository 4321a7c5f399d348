// ADC0's hardware triggers from the TPMs, routed by SIM_SOPT7, on the whole
// set of chip models.
#include "sim/chip/adc_triggers.h"

#include <gtest/gtest.h>

#include "fake_context.h"
#include "sim/chip/kl46z_peripherals.h"

namespace quillop::sim {
namespace {

using testing::FakeContext;

constexpr std::uint32_t kSopt2 = 0x1004, kSopt7 = 0x1018, kScgc6 = 0x103C;
constexpr std::uint32_t kTpmSc = 0x00, kTpmMod = 0x08, kCmodCounter = 0x08;
constexpr std::uint32_t kAdcSc1a = 0x00, kAdcSc1b = 0x04, kAdcCfg1 = 0x08, kAdcSc2 = 0x20;
constexpr std::uint32_t kAdtrg = 0x40, kDmaen = 0x04;

// SOPT7: ADC0ALTTRGEN clear makes TPM1 CH0 trigger A and CH1 trigger B;
// set, ADC0TRGSEL 8..10 picks a TPM's overflow and ADC0PRETRGSEL A or B.
TEST(AdcTriggerRouting, Sopt7Table) {
  constexpr unsigned kOverflow = TpmModel::kOverflow;
  const struct {
    std::uint32_t sopt7;
    unsigned tpm;
    unsigned source;
    std::optional<bool> trigger;
  } cases[] = {
      {0x00, 1, 0, false},        {0x00, 1, 1, true},          {0x00, 0, 0, std::nullopt},
      {0x00, 1, kOverflow, std::nullopt}, {0x88, 0, kOverflow, false}, {0x98, 0, kOverflow, true},
      {0x89, 1, kOverflow, false}, {0x8A, 2, kOverflow, false}, {0x88, 1, kOverflow, std::nullopt},
      {0x88, 0, 2, std::nullopt}, {0x84, 0, kOverflow, std::nullopt} /* PIT */,
  };
  for (const auto& c : cases) {
    EXPECT_EQ(adc_trigger_from_tpm(c.sopt7, c.tpm, c.source), c.trigger)
        << "SOPT7 " << c.sopt7 << " TPM" << c.tpm << " source " << c.source;
  }
}

class AdcTriggerTest : public ::testing::Test {
 protected:
  AdcTriggerTest() : chip(context, BoardOptions{}) {
    chip.sim().write(kScgc6, 4, chip.sim().read(kScgc6, 4) | (0xFU << 24));  // TPMs, ADC0
    chip.sim().write(kSopt2, 4, 0x01000000);                                  // TPM on MCGFLLCLK
    chip.adc().on_dma_request = [this] { ++conversions; };
    chip.adc().write(kAdcCfg1, 4, 0x00);  // 8-bit, bus clock
    chip.adc().write(kAdcSc2, 4, kAdtrg | kDmaen);
  }

  FakeContext context;
  Kl46zPeripherals chip;
  int conversions = 0;
};

TEST_F(AdcTriggerTest, EveryTpm0OverflowStartsAConversion) {
  chip.sim().write(kSopt7, 4, 0x88);
  chip.adc().write(kAdcSc1a, 4, 27);
  TpmModel& tpm = chip.tpm(0);
  tpm.write(kTpmMod, 4, 999);
  tpm.write(kTpmSc, 4, kCmodCounter);  // TOF is never cleared: the trigger does not need it
  context.run_for(10 * 1000 + 500);
  EXPECT_EQ(conversions, 10);
  chip.adc().write(kAdcSc2, 4, kDmaen);  // software trigger: the TPM's triggers stop counting
  context.run_for(5000);
  EXPECT_EQ(conversions, 10);
}

// ADC0TRGSEL 4 and 5: the PIT channels' reloads.
TEST(AdcTriggerRouting, PitChannelsWithTheAlternateTrigger) {
  EXPECT_EQ(adc_trigger_from_pit(0x84, 0), false);
  EXPECT_EQ(adc_trigger_from_pit(0x95, 1), true);
  EXPECT_EQ(adc_trigger_from_pit(0x85, 0), std::nullopt);
  EXPECT_EQ(adc_trigger_from_pit(0x04, 0), std::nullopt) << "ADC0ALTTRGEN clear";
}

TEST_F(AdcTriggerTest, PitChannelOneReloadsStartConversionsOfSc1b) {
  chip.sim().write(kScgc6, 4, chip.sim().read(kScgc6, 4) | (1U << 23));
  chip.sim().write(kSopt7, 4, 0x95);  // PIT trigger 1, pre-trigger B
  chip.adc().write(kAdcSc1b, 4, 27);
  PitModel& pit = chip.pit();
  pit.write(0x000, 4, 0);      // MCR: on
  pit.write(0x110, 4, 999);    // LDVAL1
  pit.write(0x118, 4, 1);      // TCTRL1: TEN
  context.run_for(10 * 2000 + 500);  // bus at half the core clock
  EXPECT_EQ(conversions, 10);
  EXPECT_EQ(chip.adc().read(kAdcSc1b, 4) & 0x80, 0x80U);
}

TEST_F(AdcTriggerTest, Tpm1ChannelMatchesTriggerAAndB) {
  chip.adc().write(kAdcSc1a, 4, 27);
  chip.adc().write(kAdcSc1b, 4, 29);
  TpmModel& tpm = chip.tpm(1);
  tpm.write(kTpmMod, 4, 999);
  tpm.write(0x0C, 4, 0x10);  // C0SC: software compare
  tpm.write(0x10, 4, 100);   // C0V
  tpm.write(0x14, 4, 0x10);  // C1SC
  tpm.write(0x18, 4, 600);   // C1V
  tpm.write(kTpmSc, 4, kCmodCounter);
  context.run_for(400);
  EXPECT_EQ(chip.adc().read(kAdcSc1a, 4) & 0x80, 0x80U);
  EXPECT_EQ(chip.adc().read(kAdcSc1b, 4) & 0x80, 0U);
  context.run_for(500);
  EXPECT_EQ(chip.adc().read(kAdcSc1b, 4) & 0x80, 0x80U);
  EXPECT_EQ(conversions, 2);
}

// SOPT7 ADC0TRGSEL, with ADC0ALTTRGEN set: 1 CMP0, 4 and 5 PIT 0 and 1,
// 12 RTC alarm, 13 RTC seconds, 14 LPTMR0; each only with its own number,
// and none with ADC0ALTTRGEN clear; ADC0PRETRGSEL picks A or B.
TEST(AdcTriggerRouting, AlternateSourcesByTheirNumbers) {
  using Source = AdcTriggerSource;
  const struct {
    std::uint32_t sopt7;
    Source source;
    std::optional<bool> trigger;
  } cases[] = {
      {0x81, Source::kCmp0, false},       {0x91, Source::kCmp0, true},
      {0x84, Source::kPit0, false},       {0x85, Source::kPit1, false},
      {0x8C, Source::kRtcAlarm, false},   {0x8D, Source::kRtcSeconds, false},
      {0x8E, Source::kLptmr0, false},     {0x9E, Source::kLptmr0, true},
      {0x0E, Source::kLptmr0, std::nullopt}, {0x8D, Source::kLptmr0, std::nullopt},
      {0x8E, Source::kRtcSeconds, std::nullopt}, {0x8C, Source::kRtcSeconds, std::nullopt},
      {0x80, Source::kCmp0, std::nullopt}, {0x88, Source::kLptmr0, std::nullopt},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(adc_trigger_from(c.sopt7, c.source), c.trigger)
        << "SOPT7 " << c.sopt7 << " source " << static_cast<int>(c.source);
  }
}

// ADC0TRGSEL 14: each LPTMR0 compare match (TCF setting) starts a
// conversion, whether or not TCF was cleared in between.
TEST_F(AdcTriggerTest, EveryLptmr0CompareMatchStartsAConversion) {
  constexpr std::uint32_t kScgc5 = 0x1038;
  chip.sim().write(kScgc5, 4, chip.sim().read(kScgc5, 4) | 1U);
  chip.sim().write(kSopt7, 4, 0x8E);
  chip.adc().write(kAdcSc1a, 4, 27);
  LptmrModel& lptmr = chip.lptmr();
  lptmr.write(0x4, 4, 0x05);  // PSR: the LPO, prescaler bypassed
  lptmr.write(0x8, 4, 4);     // CMR: a match every 5 ms
  lptmr.write(0x0, 4, 0x01);  // CSR: TEN; TCF is never cleared
  const auto ms = static_cast<Cycles>(context.clocks().core_hz / 1000);
  context.run_for(53 * ms);  // matches at 6, 11, ..., 51 ms
  EXPECT_EQ(conversions, 10);
  chip.sim().write(kSopt7, 4, 0x8D);  // the RTC seconds instead: LPTMR0's matches no longer count
  context.run_for(20 * ms);
  EXPECT_EQ(conversions, 10);
}

// ADC0TRGSEL 13 and 12: the RTC's seconds (each TSR increment) and its alarm
// (TAF setting, when TSR equals TAR and increments). The RTC counts
// RTC_CLKIN's 32.768 kHz (SOPT1 OSC32KSEL = 10).
TEST_F(AdcTriggerTest, RtcSecondsAndAlarmStartConversions) {
  constexpr std::uint32_t kSopt1 = 0x0000;
  const struct {
    std::uint32_t sopt7;
    int conversions;
  } cases[] = {{0x8D, 3}, {0x8C, 1}, {0x0D, 0}};
  for (const auto& c : cases) {
    chip.reset();
    chip.sim().write(0x1100, 4, 0);  // SIM_COPC: the watchdog off for the seconds to come
    chip.sim().write(kScgc6, 4, chip.sim().read(kScgc6, 4) | (1U << 29) | (1U << 27));
    chip.adc().write(kAdcSc2, 4, kAdtrg | kDmaen);
    chip.sim().write(kSopt1, 4, 2U << 18);
    chip.sim().write(kSopt7, 4, c.sopt7);
    chip.adc().write(kAdcSc1a, 4, 27);
    conversions = 0;
    RtcModel& rtc = chip.rtc();
    rtc.write(0x00, 4, 1);     // TSR = 1: TIF clears
    rtc.write(0x08, 4, 2);     // TAR = 2: TAF as TSR goes from 2 to 3
    rtc.write(0x14, 4, 0x10);  // SR: TCE
    context.run_for(static_cast<Cycles>(3.5 * context.clocks().core_hz));
    EXPECT_EQ(conversions, c.conversions) << "SOPT7 " << c.sopt7;
  }
}

// ADC0TRGSEL 1: COUT rising (PTE29 on IN5 crossing the 1.0 V bandgap on IN6)
// starts a conversion; falling does not.
TEST_F(AdcTriggerTest, Cmp0RisingOutputStartsAConversion) {
  constexpr std::uint32_t kScgc4 = 0x1034;
  chip.sim().write(kScgc4, 4, chip.sim().read(kScgc4, 4) | (1U << 19));
  chip.sim().write(kSopt7, 4, 0x81);
  chip.adc().write(kAdcSc1a, 4, 27);
  chip.analog().set_pin_volts('E', 29, 0.5);
  CmpModel& cmp = chip.cmp();
  cmp.write(0x5, 1, (5U << 3) | 6U);  // MUXCR: PSEL IN5, MSEL IN6
  cmp.write(0x1, 1, 0x01);            // CR1: EN
  const double levels[] = {2.0, 0.5, 2.0, 2.5, 0.2};
  for (const double volts : levels) {
    chip.analog().set_pin_volts('E', 29, volts);
    context.run_for(2000);  // longer than an 8-bit conversion
  }
  EXPECT_EQ(conversions, 2);
}

// ADC0TRGSEL 0: EXTRG_IN, PTC0 or PTC6 with MUX 3; a rising level starts a
// conversion, a falling one does not, and with another MUX the pin is no
// trigger.
TEST_F(AdcTriggerTest, ExtrgInPinRisingStartsAConversion) {
  constexpr std::uint32_t kScgc5 = 0x1038;
  chip.sim().write(kScgc5, 4, chip.sim().read(kScgc5, 4) | (1U << 11));  // PORTC
  chip.sim().write(kSopt7, 4, 0x80);
  chip.adc().write(kAdcSc1a, 4, 27);
  const struct {
    unsigned pin, mux, conversions;
  } cases[] = {{0, 3, 2}, {6, 3, 2}, {6, 1, 0}};
  for (const auto& c : cases) {
    PortModel& port_c = chip.port('C');
    port_c.drive_input(c.pin, false);
    port_c.write(c.pin * 4, 4, c.mux << 8);  // PCRn: MUX
    conversions = 0;
    for (const bool level : {true, false, true, false}) {
      port_c.drive_input(c.pin, level);
      context.run_for(2000);
    }
    EXPECT_EQ(conversions, static_cast<int>(c.conversions)) << "PTC" << c.pin << " MUX " << c.mux;
    port_c.write(c.pin * 4, 4, 0);
  }
}

}  // namespace
}  // namespace quillop::sim
