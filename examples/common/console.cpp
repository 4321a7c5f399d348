#include "examples/common/console.h"

#include "board/registers.h"

namespace {

constexpr uint32_t kUart0ClockHz = 48000000;
constexpr uint32_t kBaud = 115200;
constexpr uint32_t kOversampling = 16;
// 48 MHz / (16 x 26) = 115385 baud, 0.16 % fast: well inside 8N1's margin.
constexpr uint32_t kSbr = (kUart0ClockHz + kOversampling * kBaud / 2) / (kOversampling * kBaud);
static_assert(kSbr == 26, "115200 baud from 48 MHz");

constexpr uint32_t kScgc4Uart0 = 1UL << 10;
constexpr uint32_t kScgc5PortA = 1UL << 9;
constexpr uint32_t kSopt2Uart0SrcField = 0x0C000000;    // UART0SRC, bits 27:26
constexpr uint32_t kSopt2Uart0SrcPllDiv2 = 0x04010000;  // UART0SRC = 01, PLLFLLSEL = 1
constexpr uint32_t kSopt5Uart0OwnPins = 0x00010007;     // UART0ODE, RXSRC, TXSRC
constexpr uint32_t kPcrAlt2ClearFlag = 0x01000200;      // MUX = 2, ISF written 1

constexpr uint8_t kC2Re = 1U << 2;
constexpr uint8_t kC2Te = 1U << 3;
constexpr uint8_t kS1Tdre = 1U << 7;
constexpr uint8_t kS1Tc = 1U << 6;
constexpr uint8_t kS1Rdrf = 1U << 5;
constexpr uint8_t kS1ErrorFlags = 0x0F;  // OR, NF, FE, PF: write one to clear

}  // namespace

namespace console {

void Init() {
  using namespace kl46z;
  SIM_SOPT2.write((SIM_SOPT2.read() & ~kSopt2Uart0SrcField) | kSopt2Uart0SrcPllDiv2);
  SIM_SOPT5.clear(kSopt5Uart0OwnPins);
  SIM_SCGC4.set(kScgc4Uart0);
  SIM_SCGC5.set(kScgc5PortA);
  PORTA_PCR1.write(kPcrAlt2ClearFlag);  // PTA1 = UART0_RX
  PORTA_PCR2.write(kPcrAlt2ClearFlag);  // PTA2 = UART0_TX
  UART0_C2.write(0);  // transmitter and receiver off while configured
  UART0_BDH.write(static_cast<uint8_t>(kSbr >> 8));
  UART0_BDL.write(static_cast<uint8_t>(kSbr & 0xFFU));
  UART0_C1.write(0);
  UART0_C3.write(0);
  UART0_C4.write(static_cast<uint8_t>(kOversampling - 1));
  UART0_C5.write(0);
  UART0_S1.write(kS1ErrorFlags);
  UART0_C2.write(kC2Te | kC2Re);
}

void WriteChar(char c) {
  while ((kl46z::UART0_S1.read() & kS1Tdre) == 0U) {
  }
  kl46z::UART0_D.write(static_cast<uint8_t>(c));
}

void Write(const char* text) {
  for (; *text != '\0'; ++text) {
    WriteChar(*text);
  }
}

void WriteDecimal(uint32_t value) {
  char digits[10];
  unsigned count = 0;
  do {
    digits[count++] = static_cast<char>('0' + value % 10U);
    value /= 10U;
  } while (value != 0U);
  while (count > 0U) {
    WriteChar(digits[--count]);
  }
}

void WriteSigned(int32_t value) {
  if (value < 0) {
    WriteChar('-');
    // Through unsigned arithmetic, so INT32_MIN negates without overflow.
    WriteDecimal(0U - static_cast<uint32_t>(value));
  } else {
    WriteDecimal(static_cast<uint32_t>(value));
  }
}

void WriteHex(uint32_t value, unsigned digits) {
  while (digits > 0U) {
    --digits;
    const unsigned nibble = (value >> (4U * digits)) & 0xFU;
    WriteChar(static_cast<char>(nibble < 10U ? '0' + nibble : 'A' + nibble - 10U));
  }
}

uint8_t ReadByte() {
  uint8_t byte = 0;
  while (!TryReadByte(byte)) {
  }
  return byte;
}

bool TryReadByte(uint8_t& byte) {
  const uint8_t status = kl46z::UART0_S1.read();
  if ((status & kS1ErrorFlags) != 0U) {
    // An overrun stops the receiver until OR is cleared; drop the flags.
    kl46z::UART0_S1.write(static_cast<uint8_t>(status & kS1ErrorFlags));
  }
  if ((status & kS1Rdrf) == 0U) {
    return false;
  }
  byte = kl46z::UART0_D.read();
  return true;
}

void Flush() {
  while ((kl46z::UART0_S1.read() & kS1Tc) == 0U) {
  }
}

}  // namespace console
