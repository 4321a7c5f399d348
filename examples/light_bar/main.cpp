// ADC example: the board's ambient light sensor, a phototransistor on PTE22
// (ADC0_SE3) that pulls the pin from VDD towards ground as the light grows,
// read by ADC0 every 100 ms: software trigger, 16-bit single-ended, the
// hardware averaging 32 samples, after the module's calibration. The light
// is shown as a percentage on the LCD and, whenever it changes, as a bar of
// characters on the console, one '#' per 5 %.
#include <stdint.h>

#include "board/registers.h"
#include "board/registers_adc.h"
#include "board/registers_core.h"
#include "board/registers_port.h"
#include "board/vectors.h"
#include "examples/common/adc_calibration.h"
#include "examples/common/console.h"
#include "examples/common/lcd.h"

namespace {

constexpr uint32_t kCoreClockHz = 48000000;
constexpr uint32_t kTicksPerSecond = 1000;
constexpr uint32_t kSampleEveryMs = 100;
constexpr unsigned kBarLength = 20;
constexpr uint32_t kFullScale = 0xFFFF;

constexpr uint32_t kCsrEnable = 1U << 0;
constexpr uint32_t kCsrTickInt = 1U << 1;
constexpr uint32_t kCsrClkSourceCore = 1U << 2;

constexpr uint32_t kScgc6Adc0 = 1U << 27;
constexpr uint32_t kScgc5PortE = 1U << 13;
constexpr uint32_t kPcrAnalog = 0x00000000;  // MUX 0: the pin's analog function
constexpr uint32_t kLightChannel = 3;         // ADC0_SE3

// CFG1: ADIV 3 (bus / 8 = 3 MHz, within calibration's 4 MHz), ADLSMP (long
// sample for the sensor's high source impedance), MODE 3 (16-bit), ADICLK 0
// (the bus clock).
constexpr uint32_t kCfg1 = (3U << 5) | (1U << 4) | (3U << 2);
constexpr uint32_t kSc1Coco = 1U << 7;
constexpr uint32_t kSc3Average32 = (1U << 2) | 3U;  // AVGE, AVGS 3

volatile uint32_t g_milliseconds = 0;

void StartTick() {
  using namespace kl46z;
  SYST_RVR.write(kCoreClockHz / kTicksPerSecond - 1U);
  SYST_CVR.write(0);
  SYST_CSR.write(kCsrClkSourceCore | kCsrTickInt | kCsrEnable);
}

bool InitAdc() {
  using namespace kl46z;
  SIM_SCGC6.set(kScgc6Adc0);
  SIM_SCGC5.set(kScgc5PortE);
  PORTE_PCR22.write(kPcrAnalog);
  ADC0_CFG1.write(kCfg1);
  ADC0_CFG2.write(0);  // the a channels, the normal conversion speed
  const bool calibrated = adc::CalibrateAdc0();
  ADC0_SC3.write(kSc3Average32);  // single conversions, each averaging 32 samples
  return calibrated;
}

uint32_t ReadLight() {
  using namespace kl46z;
  ADC0_SC1A.write(kLightChannel);  // the write starts the conversion
  while ((ADC0_SC1A.read() & kSc1Coco) == 0) {
  }
  return ADC0_RA.read();
}

// Dark holds the pin at VDD (full scale), full light pulls it to ground.
uint32_t LightPercent(uint32_t code) { return ((kFullScale - code) * 100U + kFullScale / 2U) / kFullScale; }

void Show(uint32_t percent) {
  lcd::ShowNumber(percent, false);
  console::Write("light ");
  if (percent < 100U) {
    console::WriteChar(' ');
  }
  if (percent < 10U) {
    console::WriteChar(' ');
  }
  console::WriteDecimal(percent);
  console::Write("% [");
  const unsigned filled = percent * kBarLength / 100U;
  for (unsigned i = 0; i < kBarLength; ++i) {
    console::WriteChar(i < filled ? '#' : ' ');
  }
  console::Write("]\r\n");
}

}  // namespace

extern "C" void SysTick_Handler(void) { g_milliseconds = g_milliseconds + 1U; }

int main() {
  console::Init();
  lcd::Init();
  console::Write("ADC example: the ambient light on PTE22 as a percentage and a bar\r\n");
  if (!InitAdc()) {
    console::Write("ADC0 calibration failed\r\n");
  }
  StartTick();
  uint32_t shown = 0xFFFFFFFFU;
  uint32_t next_sample_ms = 0;
  for (;;) {
    const uint32_t now = g_milliseconds;
    if (now - next_sample_ms < 0x80000000U) {  // now has reached next_sample_ms
      next_sample_ms += kSampleEveryMs;
      const uint32_t percent = LightPercent(ReadLight());
      if (percent != shown) {
        shown = percent;
        Show(shown);
      }
    }
    __asm__ volatile("wfi");
  }
}
