// DAC example: DAC0 drives PTE30, and on the chip PTE30 is also ADC0_SE23
// and CMP0_IN4, so the output can be measured without a wire. The DAC steps
// through a few codes; at each, ADC0 (12-bit, calibrated) reads the pin back
// and CMP0 compares it with half of VDD from its own 6-bit DAC. Each step
// prints the DAC's code, the ADC's code, the voltage in mV and whether the
// pin is above or below the comparator's threshold.
#include <stdint.h>

#include "board/registers.h"
#include "board/registers_adc.h"
#include "board/registers_cmp.h"
#include "board/registers_dac.h"
#include "board/registers_port.h"
#include "board/vectors.h"
#include "examples/common/adc_calibration.h"
#include "examples/common/console.h"

namespace {

constexpr uint32_t kVddMillivolts = 3300;
constexpr uint32_t kFullScale12 = 4096;

constexpr uint32_t kScgc4Cmp = 1U << 19;
constexpr uint32_t kScgc5PortE = 1U << 13;
constexpr uint32_t kScgc6Adc0 = 1U << 27;
constexpr uint32_t kScgc6Dac0 = 1U << 31;
constexpr uint32_t kPcrAnalog = 0x00000000;  // MUX 0: the pin's analog functions

// C0: DACEN, DACRFS (DACREF_2, the board's 3.3 V VDDA), software trigger;
// C1 0 leaves the buffer off, so the output follows data word 0 at once.
constexpr uint8_t kDacC0 = 0x80U | 0x40U | 0x20U;

// CFG1: ADIV 3 (bus / 8 = 3 MHz, within calibration's 4 MHz), MODE 1
// (12-bit single-ended), ADICLK 0 (the bus clock).
constexpr uint32_t kCfg1 = (3U << 5) | (1U << 2);
constexpr uint32_t kDacChannel = 23;  // ADC0_SE23, PTE30
constexpr uint32_t kSc1Coco = 1U << 7;

// CMP0: plus input IN4 (PTE30, the DAC's pin), minus input IN7 (the 6-bit
// DAC); the 6-bit DAC on Vin2 (VDD) at VOSEL 31: VDD x 32 / 64 = 1650 mV.
constexpr uint8_t kMuxPlusIn4MinusIn7 = (4U << 3) | 7U;
constexpr uint8_t kVosel = 31;
constexpr uint8_t kDaccr = 0x80U | 0x40U | kVosel;  // DACEN, VRSEL
constexpr uint8_t kCr1Enable = 0x01;
constexpr uint8_t kScrCout = 0x01;
constexpr uint32_t kThresholdMillivolts = kVddMillivolts * (kVosel + 1U) / 64U;

// Both ends, the comparator's threshold from either side, and steps between.
constexpr uint16_t kCodes[] = {0, 1023, 2047, 2048, 3071, 4095};

bool InitAnalog() {
  using namespace kl46z;
  SIM_SCGC4.set(kScgc4Cmp);
  SIM_SCGC5.set(kScgc5PortE);
  SIM_SCGC6.set(kScgc6Adc0 | kScgc6Dac0);
  PORTE_PCR30.write(kPcrAnalog);
  DAC0_C1.write(0);
  DAC0_C0.write(kDacC0);
  ADC0_CFG1.write(kCfg1);
  ADC0_CFG2.write(0);
  CMP0_CR0.write(0);
  CMP0_DACCR.write(kDaccr);
  CMP0_MUXCR.write(kMuxPlusIn4MinusIn7);
  CMP0_CR1.write(kCr1Enable);
  const bool calibrated = adc::CalibrateAdc0();
  ADC0_SC3.write(0);  // single conversions, no averaging
  return calibrated;
}

// The low byte first: the high byte completes the 12-bit word.
void SetDac(uint16_t code) {
  kl46z::DAC0_DAT0L.write(static_cast<uint8_t>(code & 0xFFU));
  kl46z::DAC0_DAT0H.write(static_cast<uint8_t>(code >> 8));
}

uint32_t ReadPin() {
  using namespace kl46z;
  ADC0_SC1A.write(kDacChannel);  // the write starts the conversion
  while ((ADC0_SC1A.read() & kSc1Coco) == 0) {
  }
  return ADC0_RA.read();
}

void WritePadded(uint32_t value, unsigned width) {
  unsigned digits = 1;
  for (uint32_t rest = value / 10U; rest != 0; rest /= 10U) {
    ++digits;
  }
  for (; digits < width; ++digits) {
    console::WriteChar(' ');
  }
  console::WriteDecimal(value);
}

void Step(uint16_t code) {
  SetDac(code);
  const uint32_t reading = ReadPin();
  const uint32_t millivolts = (reading * kVddMillivolts + kFullScale12 / 2U) / kFullScale12;
  const bool above = (kl46z::CMP0_SCR.read() & kScrCout) != 0;
  console::Write("DAC ");
  WritePadded(code, 4);
  console::Write(": ADC0 ");
  WritePadded(reading, 4);
  console::Write(", ");
  WritePadded(millivolts, 4);
  console::Write(" mV, ");
  console::Write(above ? "above" : "below");
  console::Write("\r\n");
}

}  // namespace

int main() {
  console::Init();
  console::Write("DAC example: DAC0 on PTE30 read by ADC0_SE23, compared by CMP0 with ");
  console::WriteDecimal(kThresholdMillivolts);
  console::Write(" mV\r\n");
  if (!InitAnalog()) {
    console::Write("ADC0 calibration failed\r\n");
  }
  for (const uint16_t code : kCodes) {
    Step(code);
  }
  console::Write("done\r\n");
  for (;;) {
    __asm__ volatile("wfi");
  }
}
