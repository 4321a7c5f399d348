// UART example: UART1, the standard UART type, on the FRDM-KL46Z's PTE0
// (TX) and PTE1 (RX) at ALT3, 115200 baud 8N1 from the 24 MHz bus clock,
// bridged to the console on UART0. Both receive by interrupt into ring
// buffers, since their bytes arrive while the main loop is busy sending on
// the other port (the console's receiver too, here, unlike the other
// examples). Each line from one port goes out on the other, starting with
// the name of the port it came from; a carriage return ends a line.
#include <stdint.h>

#include "board/registers.h"
#include "board/registers_port.h"
#include "board/registers_uart.h"
#include "board/vectors.h"
#include "examples/common/console.h"

namespace {

constexpr uint32_t kBusClockHz = 24000000;
constexpr uint32_t kBaud = 115200;
// 24 MHz / (16 x 13) = 115385 baud, 0.16 % fast: well inside 8N1's margin.
constexpr uint32_t kSbr = (kBusClockHz + 16U * kBaud / 2U) / (16U * kBaud);
static_assert(kSbr == 13, "115200 baud from the 24 MHz bus clock");

constexpr uint32_t kScgc4Uart1 = 1U << 11;
constexpr uint32_t kScgc5PortE = 1U << 13;
constexpr uint32_t kPcrAlt3 = 3U << 8;
constexpr uint32_t kIrqUart0 = 12;
constexpr uint32_t kIrqUart1 = 13;

constexpr uint8_t kC2Rie = 1U << 5;
constexpr uint8_t kC2Te = 1U << 3;
constexpr uint8_t kC2Re = 1U << 2;
constexpr uint8_t kS1Tdre = 1U << 7;
constexpr uint8_t kS1Rdrf = 1U << 5;
constexpr uint8_t kS1Or = 1U << 3;

// Received bytes, from a port's handler to the main loop. A power of two in
// size, so that the free-running indices wrap with it.
struct Ring {
  static constexpr uint32_t kSize = 64;
  volatile uint8_t bytes[kSize];
  volatile uint32_t head;     // written only by the handler
  volatile uint32_t tail;     // written only by the main loop
  volatile uint32_t dropped;  // overruns and a full ring

  void Put(uint8_t byte, bool overrun) {
    const uint32_t at = head;
    const bool full = at - tail >= kSize;
    if (overrun || full) {
      dropped = dropped + 1U;
    }
    if (!full) {
      bytes[at % kSize] = byte;
      head = at + 1U;
    }
  }

  bool Take(uint8_t& byte) {
    const uint32_t at = tail;
    if (at == head) {
      return false;
    }
    byte = bytes[at % kSize];
    tail = at + 1U;
    return true;
  }
};

Ring g_from_uart0{};
Ring g_from_uart1{};

void InitUart1() {
  using namespace kl46z;
  SIM_SCGC4.set(kScgc4Uart1);
  SIM_SCGC5.set(kScgc5PortE);
  PORTE_PCR0.write(kPcrAlt3);  // UART1_TX
  PORTE_PCR1.write(kPcrAlt3);  // UART1_RX
  UART1_C2.write(0);           // transmitter and receiver off while configured
  UART1_BDH.write(static_cast<uint8_t>(kSbr >> 8));
  UART1_BDL.write(static_cast<uint8_t>(kSbr & 0xFFU));  // takes BDH with it
  UART1_C1.write(0);
  UART1_C3.write(0);
  UART1_C4.write(0);
  NVIC_ICPR.write(1U << kIrqUart1);
  NVIC_ISER.write(1U << kIrqUart1);
  UART1_C2.write(kC2Rie | kC2Te | kC2Re);
}

void Uart1WriteChar(char c) {
  using namespace kl46z;
  while ((UART1_S1.read() & kS1Tdre) == 0) {
  }
  UART1_D.write(static_cast<uint8_t>(c));
}

void Uart1Write(const char* text) {
  for (; *text != '\0'; ++text) {
    Uart1WriteChar(*text);
  }
}

// One direction of the bridge: the prefix before a line's first byte, CR
// sent on as CR LF, LF dropped (the CR has ended the line already).
struct Direction {
  const char* prefix;
  void (*write)(const char*);
  void (*write_char)(char);
  bool at_line_start;

  void Forward(uint8_t byte) {
    if (byte == '\n') {
      return;
    }
    if (at_line_start) {
      write(prefix);
      at_line_start = false;
    }
    if (byte == '\r') {
      write("\r\n");
      at_line_start = true;
      return;
    }
    write_char(static_cast<char>(byte));
  }
};


// The console's receiver by interrupt too: a line from UART0 goes on
// arriving while the main loop waits on UART1's transmitter (the prefix
// makes each line longer there), and UART0 holds only one byte. Its
// handler reads D, which clears RDRF; OR is written one to clear.
void EnableUart0Receive() {
  using namespace kl46z;
  NVIC_ICPR.write(1U << kIrqUart0);
  NVIC_ISER.write(1U << kIrqUart0);
  UART0_C2.set(kC2Rie);
}

void ReportLost(const char* port, uint32_t lost) {
  console::Write("[");
  console::Write(port);
  console::Write(" bytes lost: ");
  console::WriteDecimal(lost);
  console::Write("]\r\n");
}

}  // namespace

extern "C" void UART0_IRQHandler(void) {
  using namespace kl46z;
  const uint8_t status = UART0_S1.read();
  if ((status & kS1Rdrf) == 0) {
    return;
  }
  const bool overrun = (status & kS1Or) != 0;
  if (overrun) {
    UART0_S1.write(kS1Or);
  }
  g_from_uart0.Put(UART0_D.read(), overrun);
}

// RDRF and OR clear by reading S1 with them set, then D.
extern "C" void UART1_IRQHandler(void) {
  using namespace kl46z;
  const uint8_t status = UART1_S1.read();
  if ((status & (kS1Rdrf | kS1Or)) == 0) {
    return;
  }
  g_from_uart1.Put(UART1_D.read(), (status & kS1Or) != 0);
}

int main() {
  console::Init();
  InitUart1();
  console::Write("UART example: UART1 on PTE0/PTE1 at 115200 baud, bridged to UART0\r\n");
  Uart1Write("UART1 bridge ready\r\n");
  Direction from_uart1{"uart1: ", console::Write, console::WriteChar, true};
  Direction from_uart0{"uart0: ", Uart1Write, Uart1WriteChar, true};
  EnableUart0Receive();
  uint32_t lost0 = 0;
  uint32_t lost1 = 0;
  for (;;) {
    if (g_from_uart0.dropped != lost0) {
      lost0 = g_from_uart0.dropped;
      ReportLost("UART0", lost0);
    }
    if (g_from_uart1.dropped != lost1) {
      lost1 = g_from_uart1.dropped;
      ReportLost("UART1", lost1);
    }
    uint8_t byte = 0;
    if (g_from_uart1.Take(byte)) {
      from_uart1.Forward(byte);
    } else if (g_from_uart0.Take(byte)) {
      from_uart0.Forward(byte);
    }
  }
}
