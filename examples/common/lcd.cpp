#include "examples/common/lcd.h"

#include "board/registers.h"
#include "board/registers_port.h"
#include "board/registers_slcd.h"

namespace lcd {
namespace {

constexpr uint32_t kScgc5Slcd = 1U << 19;
constexpr uint32_t kScgc5PortsBToE = 0xFU << 10;
constexpr uint8_t kMcgC1Irclken = 1U << 1;  // MCGIRCLK, the slow 32 kHz IRC
constexpr uint32_t kPcrLcd = 0x00000000;    // MUX 0: the pin is the LCD's

// RVTRIM 0, CPSEL (charge pump), LADJ 3, VSUPPLY (VLL3 from VDD), SOURCE
// (the alternate clock: MCGIRCLK), LCLK 1, DUTY 3 (four back planes).
constexpr uint32_t kGcrSetUp = (1U << 23) | (3U << 20) | (1U << 17) | (1U << 6) | (1U << 3) | 3U;
constexpr uint32_t kGcrPadsafe = 1U << 15;
constexpr uint32_t kGcrLcden = 1U << 7;

// Bit n of PEN0 and BPEN0 is LCD_Pn, bit n of PEN1 and BPEN1 LCD_P(32 + n).
constexpr uint32_t PinBit(unsigned pin) { return 1U << (pin % 32U); }
constexpr uint32_t kBpen0 = PinBit(18) | PinBit(19);
constexpr uint32_t kBpen1 = PinBit(40) | PinBit(52);
constexpr uint32_t kPen0 = kBpen0 | PinBit(7) | PinBit(8) | PinBit(10) | PinBit(11) | PinBit(17);
constexpr uint32_t kPen1 = kBpen1 | PinBit(37) | PinBit(38) | PinBit(53);

constexpr uint8_t kComPins[4] = {40, 52, 19, 18};
constexpr uint8_t kFirstPins[4] = {37, 7, 53, 10};   // D E G F
constexpr uint8_t kSecondPins[4] = {17, 8, 38, 11};  // point or colon, C B A
// A back plane's phase: COMn is active in phase n (and n + 4: the same
// frame whichever half AR.ALT selects).
constexpr uint8_t kPhase[4] = {0x11, 0x22, 0x44, 0x88};

constexpr uint8_t kA = 1U << 0, kB = 1U << 1, kC = 1U << 2, kD = 1U << 3, kE = 1U << 4, kF = 1U << 5,
                  kG = 1U << 6;
constexpr uint8_t kDigits[10] = {
    kA | kB | kC | kD | kE | kF,      kB | kC,
    kA | kB | kD | kE | kG,           kA | kB | kC | kD | kG,
    kB | kC | kF | kG,                kA | kC | kD | kF | kG,
    kA | kC | kD | kE | kF | kG,      kA | kB | kC,
    kA | kB | kC | kD | kE | kF | kG, kA | kB | kC | kD | kF | kG};

uint8_t g_segments[4] = {};
bool g_colon = false;

uint8_t PhasesOf(uint8_t segments, const uint8_t (&order)[4]) {
  uint8_t phases = 0;
  for (unsigned com = 0; com < 4; ++com) {
    if ((segments & order[com]) != 0) {
      phases = static_cast<uint8_t>(phases | kPhase[com]);
    }
  }
  return phases;
}

void Write(unsigned position) {
  static constexpr uint8_t kDegf[4] = {kD, kE, kG, kF};
  static constexpr uint8_t kPointCba[4] = {0, kC, kB, kA};
  uint8_t second = PhasesOf(g_segments[position], kPointCba);
  if (position == 3 && g_colon) {
    second = static_cast<uint8_t>(second | kPhase[0]);
  }
  kl46z::LCD_WF.write(kFirstPins[position], PhasesOf(g_segments[position], kDegf));
  kl46z::LCD_WF.write(kSecondPins[position], second);
}

void InitPins() {
  using namespace kl46z;
  PORTB_PCR7.write(kPcrLcd);
  PORTB_PCR8.write(kPcrLcd);
  PORTB_PCR10.write(kPcrLcd);
  PORTB_PCR11.write(kPcrLcd);
  PORTB_PCR21.write(kPcrLcd);
  PORTB_PCR22.write(kPcrLcd);
  PORTB_PCR23.write(kPcrLcd);
  PORTC_PCR17.write(kPcrLcd);
  PORTC_PCR18.write(kPcrLcd);
  PORTD_PCR0.write(kPcrLcd);
  PORTE_PCR4.write(kPcrLcd);
  PORTE_PCR5.write(kPcrLcd);
}

}  // namespace

uint8_t DigitSegments(unsigned digit) { return kDigits[digit % 10U]; }

void Init() {
  using namespace kl46z;
  SIM_SCGC5.set(kScgc5Slcd | kScgc5PortsBToE);
  MCG_C1.write(static_cast<uint8_t>(MCG_C1.read() | kMcgC1Irclken));
  InitPins();
  // PADSAFE holds the pins quiet while the module is set up.
  LCD_GCR.write(kGcrSetUp | kGcrPadsafe);
  LCD_AR.write(0);
  LCD_PEN0.write(kPen0);
  LCD_PEN1.write(kPen1);
  LCD_BPEN0.write(kBpen0);
  LCD_BPEN1.write(kBpen1);
  for (unsigned com = 0; com < 4; ++com) {
    LCD_WF.write(kComPins[com], kPhase[com]);
  }
  for (unsigned position = 0; position < 4; ++position) {
    g_segments[position] = kBlank;
    Write(position);
  }
  g_colon = false;
  LCD_GCR.write(kGcrSetUp | kGcrLcden);
}

void ShowSegments(unsigned position, uint8_t segments) {
  g_segments[position] = segments;
  Write(position);
}

void ShowColon(bool on) {
  g_colon = on;
  Write(3);
}

void ShowNumber(uint32_t value, bool zero_padded) {
  value %= 10000U;
  for (unsigned i = 0; i < 4; ++i) {
    const unsigned position = 3U - i;
    const bool leading = value == 0 && i != 0;
    ShowSegments(position, leading && !zero_padded ? kBlank : DigitSegments(value % 10U));
    value /= 10U;
  }
}

}  // namespace lcd
