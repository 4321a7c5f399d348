// The tick timer on PIT channel 0 with its handler, and the interrupt-driven
// serial console on UART0: its set-up, its handler, GetChar and PutChar.
//
// The console's two queues link the main loop with UART0_ISR. The main loop
// masks interrupts around each single queue operation and unmasks them right
// after it, unconditionally; the handler runs masked throughout.
#include "board/registers.h"
#include "drivers/byte_queue.h"
#include "board/clock_rates.h"
#include "drivers/driver_data.h"
#include "drivers/interrupt_handlers.h"

using namespace kl46z;

namespace {

// NVIC: one bit per IRQ in ISER/ICPR; four 8-bit priority fields per IPR
// word, of which the KL46Z implements the top two bits.
constexpr UInt32 kUart0Irq = 12;
constexpr UInt32 kPitIrq = 22;
constexpr UInt32 kUart0IrqBit = 1UL << kUart0Irq;
constexpr UInt32 kPitIrqBit = 1UL << kPitIrq;
constexpr UInt32 kUart0PriorityField = 0xC0;      // IPR3 bits 7:6 (IRQ 12)
constexpr UInt32 kPitPriorityField = 0x00C00000;  // IPR5 bits 23:22 (IRQ 22)

// SIM.
constexpr UInt32 kScgc6Pit = 1UL << 23;
constexpr UInt32 kScgc4Uart0 = 1UL << 10;
constexpr UInt32 kScgc5PortA = 1UL << 9;
constexpr UInt32 kSopt2Uart0SrcField = 0x0C000000;       // UART0SRC, bits 27:26
constexpr UInt32 kSopt2Uart0SrcPllDiv2 = 0x04010000;     // UART0SRC = 01, PLLFLLSEL = 1
constexpr UInt32 kSopt5Uart0OwnPinsPushPull = 0x00010007;  // UART0ODE, RXSRC, TXSRC

// PORTA_PCR1/2: MUX = 2 (UART0_RX / UART0_TX), ISF written 1 to clear it.
constexpr UInt32 kPcrUart0Alt2ClearFlag = 0x01000200;

// PIT.
constexpr UInt32 kTctrlTen = 1U << 0;
constexpr UInt32 kTctrlTenTie = 0x3;
constexpr UInt32 kMcrFreezeInDebug = 0x1;  // FRZ = 1, MDIS = 0
constexpr UInt32 kTflgTif = 0x1;

// UART0.
constexpr UInt8 kC2Re = 1U << 2;
constexpr UInt8 kC2Te = 1U << 3;
constexpr UInt8 kC2Rie = 1U << 5;
constexpr UInt8 kC2Tie = 1U << 7;
constexpr UInt8 kC2ReceiveOnly = kC2Rie | kC2Te | kC2Re;         // 0x2C
constexpr UInt8 kC2TransmitAndReceive = kC2ReceiveOnly | kC2Tie;  // 0xAC
constexpr UInt8 kS1Tdre = 1U << 7;
constexpr UInt8 kS1Rdrf = 1U << 5;
constexpr UInt8 kS1ClearErrorFlags = 0x1F;  // IDLE, OR, NF, FE, PF: write one to clear
constexpr UInt8 kS2ClearEdgeFlags = 0xC0;   // LBKDIF, RXEDGIF; LSB first, not inverted
constexpr UInt8 kBdhSbrHigh = static_cast<UInt8>(kUart0Sbr >> 8);  // one stop bit
constexpr UInt8 kBdlSbrLow = static_cast<UInt8>(kUart0Sbr & 0xFFU);
constexpr UInt8 kC1EightNoParity = 0x00;
constexpr UInt8 kC3NoErrorInterrupts = 0x00;
constexpr UInt8 kC4Osr = static_cast<UInt8>(kUart0Oversampling - 1);  // 0x0F
constexpr UInt8 kC5NoDma = 0x00;

QueueRecord* ReceiveQueue() { return &MyData.RXQueueRecordStructure; }
QueueRecord* TransmitQueue() { return &MyData.TXQueueRecordStructure; }

}  // namespace

// Set-up, interrupts masked.
extern "C" void Init_PIT_IRQ(void) {
  SIM_SCGC6.set(kScgc6Pit);
  PIT_TCTRL0.clear(kTctrlTen);  // channel stopped while it is set up
  NVIC_IPR5.clear(kPitPriorityField);  // priority 0, the highest
  NVIC_ICPR.write(kPitIrqBit);         // drop a stale request
  NVIC_ISER.write(kPitIrqBit);
  PIT_MCR.write(kMcrFreezeInDebug);
  PIT_LDVAL0.write(kPitLoadValue);
  PIT_TCTRL0.write(kTctrlTenTie);  // runs from now on and is never stopped again
  MyData.RunStopWatch = 0;         // paused; Count keeps its value
}

// Handler, masked. One tick: counts only while the stopwatch runs, and
// always clears the flag so the request does not repeat at once.
extern "C" void PIT_ISR(void) {
  MaskInterrupts();
  if (MyData.RunStopWatch != 0) {
    MyData.Count = MyData.Count + 1U;
  }
  PIT_TFLG0.write(kTflgTif);
  UnmaskInterrupts();
}
extern "C" void PIT_IRQHandler(void) __attribute__((alias("PIT_ISR")));

// Set-up, interrupts masked.
extern "C" void Init_UART0_IRQ(void) {
  InitQueue(MyData.RXQueueBuffer, ReceiveQueue(), kQueueCapacity);
  InitQueue(MyData.TXQueueBuffer, TransmitQueue(), kQueueCapacity);
  NVIC_IPR3.set(kUart0PriorityField);  // priority 3, the lowest
  NVIC_ICPR.write(kUart0IrqBit);       // drop a stale request
  NVIC_ISER.write(kUart0IrqBit);
  // UART0 clock: MCGPLLCLK / 2 = 48 MHz; source field cleared and set in one
  // read-modify-write.
  SIM_SOPT2.write((SIM_SOPT2.read() & ~kSopt2Uart0SrcField) | kSopt2Uart0SrcPllDiv2);
  SIM_SOPT5.clear(kSopt5Uart0OwnPinsPushPull);  // own TX/RX pins, TX not open-drain
  SIM_SCGC4.set(kScgc4Uart0);
  SIM_SCGC5.set(kScgc5PortA);
  PORTA_PCR1.write(kPcrUart0Alt2ClearFlag);  // PTA1 = UART0_RX
  PORTA_PCR2.write(kPcrUart0Alt2ClearFlag);  // PTA2 = UART0_TX
  UART0_C2.clear(kC2Te | kC2Re);  // transmitter and receiver off while configured
  UART0_BDH.write(kBdhSbrHigh);
  UART0_BDL.write(kBdlSbrLow);   // the baud divider takes effect with this write
  UART0_C1.write(kC1EightNoParity);
  UART0_C3.write(kC3NoErrorInterrupts);
  UART0_C4.write(kC4Osr);
  UART0_C5.write(kC5NoDma);
  UART0_S1.write(kS1ClearErrorFlags);
  UART0_S2.write(kS2ClearEdgeFlags);
  UART0_C2.write(kC2ReceiveOnly);  // receive interrupt on; TIE waits for PutChar
}

// Handler, masked. Moves at most one byte out and one byte in per entry and
// does not ask what raised it.
extern "C" void UART0_ISR(void) {
  MaskInterrupts();
  if ((UART0_S1.read() & kS1Tdre) != 0) {
    UInt8 byte = 0;
    if (Dequeue(TransmitQueue(), &byte)) {
      UART0_D.write(byte);
    } else {
      UART0_C2.clear(kC2Tie);  // nothing left to send: stop the TDRE interrupt
    }
  }
  if ((UART0_S1.read() & kS1Rdrf) != 0) {
    // Reading UART0_D clears RDRF. With the receive queue full the byte is lost.
    (void)Enqueue(UART0_D.read(), ReceiveQueue());
  }
  UnmaskInterrupts();
}
extern "C" void UART0_IRQHandler(void) __attribute__((alias("UART0_ISR")));

// Main loop, interrupts unmasked. Each attempt unmasks, so the handler can
// refill the receive queue between attempts.
extern "C" Int8 GetChar(void) {
  UInt8 byte = 0;
  bool taken = false;
  do {
    MaskInterrupts();
    taken = Dequeue(ReceiveQueue(), &byte);
    UnmaskInterrupts();
  } while (!taken);
  return static_cast<Int8>(byte);
}

// Main loop, interrupts unmasked. Waits only while the transmit queue is
// full, then turns the transmit interrupt on with a plain store of the whole
// of C2: the handler clears TIE only on finding the queue empty, so a queued
// character is never left without TIE.
extern "C" void PutChar(Int8 character) {
  bool queued = false;
  do {
    MaskInterrupts();
    queued = Enqueue(static_cast<UInt8>(character), TransmitQueue());
    UnmaskInterrupts();
  } while (!queued);
  UART0_C2.write(kC2TransmitAndReceive);
}
