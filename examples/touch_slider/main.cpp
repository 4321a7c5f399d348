// TSI example: the FRDM-KL46Z's touch slider, two electrodes side by side
// on PTB16 (TSI0_CH9) and PTB17 (TSI0_CH10), scanned by software trigger
// every 20 ms. A finger adds capacitance, so an electrode's count rises
// above its untouched baseline, taken at start-up; the slider is touched
// when the two rises together pass a threshold, and the finger's position
// is the CH10 electrode's share of them, 0 % at the CH9 end. Each change of
// position, and the finger's leaving, is printed on the console.
#include <stdint.h>

#include "board/registers.h"
#include "board/registers_core.h"
#include "board/registers_port.h"
#include "board/registers_tsi.h"
#include "board/vectors.h"
#include "examples/common/console.h"

namespace {

constexpr uint32_t kCoreClockHz = 48000000;
constexpr uint32_t kTicksPerSecond = 1000;
constexpr uint32_t kScanEveryMs = 20;

constexpr uint32_t kCsrEnable = 1U << 0;
constexpr uint32_t kCsrTickInt = 1U << 1;
constexpr uint32_t kCsrClkSourceCore = 1U << 2;

constexpr uint32_t kScgc5Tsi = 1U << 5;
constexpr uint32_t kScgc5PortB = 1U << 10;
constexpr uint32_t kPcrAnalog = 0x00000000;  // MUX 0: the pin's TSI function

// GENCS: REFCHRG and EXTCHRG both 4 (8 uA: equal currents), PS 2 (each of
// the electrode's oscillator periods counted over four), NSCN 15 (16 scans
// per measurement), TSIEN; software trigger (STM 0), no interrupt.
constexpr uint32_t kGencsSettings = (4U << 21) | (4U << 16) | (2U << 13) | (15U << 8);
constexpr uint32_t kGencsTsien = 1U << 7;
constexpr uint32_t kGencsEosf = 1U << 2;
constexpr uint32_t kDataSwts = 1U << 22;
constexpr uint32_t kDataTsicnt = 0xFFFF;
constexpr uint32_t kChannelLeft = 9;
constexpr uint32_t kChannelRight = 10;
// Touched when the two rises together exceed a twentieth of a baseline.
constexpr uint32_t kTouchDivisor = 20;
constexpr uint32_t kBaselineScans = 4;

volatile uint32_t g_milliseconds = 0;

void StartTick() {
  using namespace kl46z;
  SYST_RVR.write(kCoreClockHz / kTicksPerSecond - 1U);
  SYST_CVR.write(0);
  SYST_CSR.write(kCsrClkSourceCore | kCsrTickInt | kCsrEnable);
}

void InitTsi() {
  using namespace kl46z;
  SIM_SCGC5.set(kScgc5Tsi | kScgc5PortB);
  PORTB_PCR16.write(kPcrAnalog);
  PORTB_PCR17.write(kPcrAnalog);
  TSI0_GENCS.write(kGencsSettings | kGencsTsien | kGencsEosf);
}

// One measurement of an electrode: the count of its 16 scans.
uint32_t Scan(uint32_t channel) {
  using namespace kl46z;
  TSI0_DATA.write((channel << 28) | kDataSwts);
  while ((TSI0_GENCS.read() & kGencsEosf) == 0) {
  }
  const uint32_t count = TSI0_DATA.read() & kDataTsicnt;
  TSI0_GENCS.write(kGencsSettings | kGencsTsien | kGencsEosf);  // EOSF written one: cleared
  return count;
}

uint32_t Baseline(uint32_t channel) {
  uint32_t sum = 0;
  for (uint32_t i = 0; i < kBaselineScans; ++i) {
    sum += Scan(channel);
  }
  return sum / kBaselineScans;
}

uint32_t Rise(uint32_t count, uint32_t baseline) { return count > baseline ? count - baseline : 0U; }

}  // namespace

extern "C" void SysTick_Handler(void) { g_milliseconds = g_milliseconds + 1U; }

int main() {
  console::Init();
  console::Write("TSI example: the touch slider on TSI0_CH9 and TSI0_CH10\r\n");
  InitTsi();
  // Untouched at start-up, as the board is when it powers on.
  const uint32_t base_left = Baseline(kChannelLeft);
  const uint32_t base_right = Baseline(kChannelRight);
  console::Write("baselines ");
  console::WriteDecimal(base_left);
  console::Write(" and ");
  console::WriteDecimal(base_right);
  console::Write("\r\n");
  const uint32_t threshold = (base_left + base_right) / (2U * kTouchDivisor);
  StartTick();
  constexpr uint32_t kNoTouch = 0xFFFFFFFFU;
  uint32_t shown = kNoTouch;
  uint32_t next_scan_ms = 0;
  for (;;) {
    const uint32_t now = g_milliseconds;
    if (now - next_scan_ms < 0x80000000U) {  // now has reached next_scan_ms
      next_scan_ms += kScanEveryMs;
      const uint32_t left = Rise(Scan(kChannelLeft), base_left);
      const uint32_t right = Rise(Scan(kChannelRight), base_right);
      const uint32_t total = left + right;
      const uint32_t position = total > threshold ? (right * 100U + total / 2U) / total : kNoTouch;
      if (position != shown) {
        shown = position;
        if (position == kNoTouch) {
          console::Write("released\r\n");
        } else {
          console::Write("touched at ");
          console::WriteDecimal(position);
          console::Write("%\r\n");
        }
      }
    }
    __asm__ volatile("wfi");
  }
}
