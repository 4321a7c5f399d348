// COP example: the watchdog left running from reset (its own SystemInit),
// on the 1 kHz LPO with a timeout of 2^10 cycles, 1.024 s. The firmware
// services it every 500 ms, three times, then stops; the COP resets the
// chip, and the next start reads the cause from RCM_SRS0 and SRS1: RCM
// keeps it across the reset, where SRAM holds nothing defined. After the
// COP's reset the firmware services the watchdog for good.
#include <stdint.h>

#include "board/clock_setup.h"
#include "board/registers.h"
#include "board/registers_cop.h"
#include "board/registers_core.h"
#include "board/registers_power.h"
#include "board/system_MKL46Z4.h"
#include "board/vectors.h"
#include "examples/common/console.h"

namespace {

constexpr uint32_t kCoreClockHz = 48000000;
constexpr uint32_t kServicePeriodMs = 500;
constexpr uint32_t kServicesBeforeStop = 3;

// COPT = 11 (2^10 cycles), COPCLKS = 0 (the 1 kHz LPO), COPW = 0 (not
// windowed). It is COPC's reset value, but the one write COPC takes after
// reset also locks it.
constexpr uint32_t kCopcLpo1024Ms = 3U << 2;

constexpr uint8_t kSrs0Por = 1U << 7;
constexpr uint8_t kSrs0Pin = 1U << 6;
constexpr uint8_t kSrs0Wdog = 1U << 5;   // the COP
constexpr uint8_t kSrs0Lol = 1U << 3;
constexpr uint8_t kSrs0Loc = 1U << 2;
constexpr uint8_t kSrs0Lvd = 1U << 1;
constexpr uint8_t kSrs0Wakeup = 1U << 0;
constexpr uint8_t kSrs1Sackerr = 1U << 5;
constexpr uint8_t kSrs1MdmAp = 1U << 3;
constexpr uint8_t kSrs1Sw = 1U << 2;
constexpr uint8_t kSrs1Lockup = 1U << 1;

constexpr uint32_t kCsrEnable = 1U << 0;
constexpr uint32_t kCsrTickInt = 1U << 1;
constexpr uint32_t kCsrClkSourceCore = 1U << 2;

// Set by DelayMs, counted down by SysTick_Handler.
volatile uint32_t g_delay_left_ms = 0;

void StartTick() {
  using namespace kl46z;
  SYST_RVR.write(kCoreClockHz / 1000U - 1U);
  SYST_CVR.write(0);
  SYST_CSR.write(kCsrClkSourceCore | kCsrTickInt | kCsrEnable);
}

// Sleeps between ticks. The COP counts on while the core sleeps: only
// servicing restarts it.
void DelayMs(uint32_t ms) {
  g_delay_left_ms = ms;
  while (g_delay_left_ms != 0U) {
    __asm__ volatile("wfi");
  }
}

void ServiceCop() {
  // The two writes in this order restart the timeout; any other value
  // resets the chip at once.
  kl46z::SIM_SRVCOP.write(0x55);
  kl46z::SIM_SRVCOP.write(0xAA);
}

// The first cause found; POR comes with LVD, so POR is looked at first.
const char* ResetCause(uint8_t srs0, uint8_t srs1) {
  struct Cause {
    uint8_t srs0;
    uint8_t srs1;
    const char* name;
  };
  static constexpr Cause kCauses[] = {
      {kSrs0Por, 0, "power-on"},        {kSrs0Wdog, 0, "COP"},
      {kSrs0Pin, 0, "reset pin"},       {kSrs0Lvd, 0, "low voltage"},
      {kSrs0Lol, 0, "loss of lock"},    {kSrs0Loc, 0, "loss of clock"},
      {kSrs0Wakeup, 0, "LLWU wake-up"}, {0, kSrs1Sw, "software"},
      {0, kSrs1Lockup, "core lockup"},  {0, kSrs1MdmAp, "debugger"},
      {0, kSrs1Sackerr, "stop acknowledge error"},
  };
  constexpr unsigned kCount = sizeof kCauses / sizeof kCauses[0];
  unsigned n = 0;
  while (n < kCount && (srs0 & kCauses[n].srs0) == 0U && (srs1 & kCauses[n].srs1) == 0U) {
    ++n;
  }
  return n < kCount ? kCauses[n].name : "unknown";
}

}  // namespace

extern "C" void SysTick_Handler(void) {
  const uint32_t left = g_delay_left_ms;
  if (left != 0U) {
    g_delay_left_ms = left - 1U;
  }
}

// Replaces the board's SystemInit, which turns the COP off.
extern "C" void SystemInit(void) {
  kl46z::SIM_COPC.write(kCopcLpo1024Ms);
  SetUpClockTree();
}

int main() {
  const uint8_t srs0 = kl46z::RCM_SRS0.read();
  const uint8_t srs1 = kl46z::RCM_SRS1.read();
  console::Init();
  console::Write("COP example: the watchdog on the LPO, 1.024 s\r\n");
  console::Write("reset cause: ");
  console::Write(ResetCause(srs0, srs1));
  console::Write("\r\n");
  StartTick();
  if ((srs0 & kSrs0Wdog) != 0U) {
    console::Write("servicing the COP from now on\r\n");
    for (;;) {
      DelayMs(kServicePeriodMs);
      ServiceCop();
    }
  }
  for (uint32_t n = 1; n <= kServicesBeforeStop; ++n) {
    DelayMs(kServicePeriodMs);
    ServiceCop();
    console::Write("serviced ");
    console::WriteDecimal(n);
    console::Write("\r\n");
  }
  console::Write("no more servicing: the COP resets the chip in 1.024 s\r\n");
  for (;;) {
    __asm__ volatile("wfi");
  }
}
