#include "examples/common/adc_calibration.h"

#include <stdint.h>

#include "board/registers_adc.h"

namespace {

constexpr uint32_t kSc1Coco = 1U << 7;
constexpr uint32_t kSc3Cal = 1U << 7;
constexpr uint32_t kSc3Calf = 1U << 6;
constexpr uint32_t kSc3Average32 = (1U << 2) | 3U;  // AVGE, AVGS 3
constexpr uint32_t kGainTopBit = 0x8000;

}  // namespace

namespace adc {

bool CalibrateAdc0() {
  using namespace kl46z;
  ADC0_SC2.write(0);  // software trigger, as calibration needs
  ADC0_SC3.write(kSc3Cal | kSc3Average32);
  while ((ADC0_SC1A.read() & kSc1Coco) == 0) {
  }
  if ((ADC0_SC3.read() & kSc3Calf) != 0) {
    return false;
  }
  const uint32_t plus = ADC0_CLP0.read() + ADC0_CLP1.read() + ADC0_CLP2.read() + ADC0_CLP3.read() +
                        ADC0_CLP4.read() + ADC0_CLPS.read();
  ADC0_PG.write((plus / 2U) | kGainTopBit);
  const uint32_t minus = ADC0_CLM0.read() + ADC0_CLM1.read() + ADC0_CLM2.read() + ADC0_CLM3.read() +
                         ADC0_CLM4.read() + ADC0_CLMS.read();
  ADC0_MG.write((minus / 2U) | kGainTopBit);
  return true;
}

}  // namespace adc
