// Tilt example: the on-board MMA8451Q accelerometer read over I2C0 each
// time its data-ready interrupt arrives through PTC5 (INT1, asserted low),
// a falling-edge PORTC interrupt on IRQ 31. Whenever the reading changes it
// prints the acceleration along the three axes in g and the tilt of the
// X and Y axes above the horizontal in degrees, one line each, e.g.
//   x +0.500 g, y +0.000 g, z +0.866 g; tilt x +30, y +0 degrees
#include <stdint.h>

#include "board/registers.h"
#include "board/registers_port.h"
#include "board/vectors.h"
#include "examples/common/console.h"
#include "examples/tilt/i2c0_master.h"
#include "examples/tilt/mma8451q.h"
#include "examples/tilt/tilt_math.h"

namespace {

constexpr uint32_t kScgc5PortC = 1UL << 11;
constexpr uint32_t kInt1Pin = 1UL << 5;  // PTC5
// MUX 1 (GPIO input), IRQC 1010 (interrupt on a falling edge), pull-up on,
// ISF written 1 to clear a stale flag.
constexpr uint32_t kPcrGpioFallingEdgePullUp = 0x010A0103;
constexpr uint32_t kIrqPortCD = 31;

// Set by the handler, taken by the main loop with interrupts masked.
volatile bool g_sample_waiting = false;

struct Reading {
  int32_t milli_g[3];
  int32_t tilt_x, tilt_y;
  bool operator==(const Reading& other) const {
    return milli_g[0] == other.milli_g[0] && milli_g[1] == other.milli_g[1] &&
           milli_g[2] == other.milli_g[2] && tilt_x == other.tilt_x && tilt_y == other.tilt_y;
  }
};

void StartInt1Interrupt() {
  using namespace kl46z;
  SIM_SCGC5.set(kScgc5PortC);
  PORTC_PCR5.write(kPcrGpioFallingEdgePullUp);
  NVIC_ICPR.write(1UL << kIrqPortCD);
  NVIC_ISER.write(1UL << kIrqPortCD);
}

// Sleeps until the handler has seen INT1 fall, then takes the flag.
void WaitForSample() {
  for (;;) {
    kl46z::MaskInterrupts();
    if (g_sample_waiting) {
      g_sample_waiting = false;
      kl46z::UnmaskInterrupts();
      return;
    }
    __asm__ volatile("wfi");  // wakes on the pending interrupt even while masked
    kl46z::UnmaskInterrupts();
  }
}

Reading Convert(const mma8451q::Sample& s) {
  Reading r{};
  r.milli_g[0] = tilt::Milli(s.x, mma8451q::kCountsPerG);
  r.milli_g[1] = tilt::Milli(s.y, mma8451q::kCountsPerG);
  r.milli_g[2] = tilt::Milli(s.z, mma8451q::kCountsPerG);
  r.tilt_x = tilt::AxisTiltDegrees(s.x, s.y, s.z);
  r.tilt_y = tilt::AxisTiltDegrees(s.y, s.x, s.z);
  return r;
}

void WriteSign(int32_t value) { console::WriteChar(value < 0 ? '-' : '+'); }

// Thousandths as a signed number with three decimals: +0.866.
void WriteThousandths(int32_t milli) {
  WriteSign(milli);
  const uint32_t magnitude = milli < 0 ? 0U - static_cast<uint32_t>(milli) : static_cast<uint32_t>(milli);
  console::WriteDecimal(magnitude / 1000U);
  console::WriteChar('.');
  const uint32_t fraction = magnitude % 1000U;
  console::WriteChar(static_cast<char>('0' + fraction / 100U));
  console::WriteChar(static_cast<char>('0' + fraction / 10U % 10U));
  console::WriteChar(static_cast<char>('0' + fraction % 10U));
}

void WriteDegrees(int32_t degrees) {
  WriteSign(degrees);
  console::WriteDecimal(degrees < 0 ? 0U - static_cast<uint32_t>(degrees) : static_cast<uint32_t>(degrees));
}

void Print(const Reading& r) {
  static const char* const kAxes[] = {"x ", ", y ", ", z "};
  for (unsigned axis = 0; axis < 3; ++axis) {
    console::Write(kAxes[axis]);
    WriteThousandths(r.milli_g[axis]);
    console::Write(" g");
  }
  console::Write("; tilt x ");
  WriteDegrees(r.tilt_x);
  console::Write(", y ");
  WriteDegrees(r.tilt_y);
  console::Write(" degrees\r\n");
}

}  // namespace

extern "C" void PORTC_PORTD_IRQHandler(void) {
  if ((kl46z::PORTC_ISFR.read() & kInt1Pin) != 0U) {
    kl46z::PORTC_ISFR.write(kInt1Pin);  // write one to clear
    g_sample_waiting = true;
  }
}

int main() {
  console::Init();
  i2c0::Init();
  console::Write("Tilt example: MMA8451Q on I2C0, data-ready on PTC5\r\n");
  const uint8_t id = mma8451q::WhoAmI();
  if (id != mma8451q::kWhoAmIValue) {
    console::Write("MMA8451Q not found: WHO_AM_I 0x");
    console::WriteHex(id, 2);
    console::Write("\r\n");
    for (;;) {
      __asm__ volatile("wfi");
    }
  }
  StartInt1Interrupt();
  if (!mma8451q::StartDataReadyInterrupts()) {
    console::Write("MMA8451Q set-up failed\r\n");
  }
  Reading last{};
  bool printed = false;
  for (;;) {
    WaitForSample();
    mma8451q::Sample sample{};
    if (!mma8451q::ReadSample(sample)) {
      console::Write("I2C0 read failed\r\n");
      continue;
    }
    const Reading reading = Convert(sample);
    if (!printed || !(reading == last)) {
      Print(reading);
      last = reading;
      printed = true;
    }
  }
}
