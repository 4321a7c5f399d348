// DMA example: DMA0 channel 0 feeds a buffer to UART0_D, one byte for each
// transmit request of UART0 (C5 TDMAE: TDRE requests a transfer), which
// DMAMUX0 routes to the channel as source 3. The channel runs in cycle-steal
// mode, 8-bit reads and writes, the source address stepping through the
// buffer; when its byte count reaches 0 it sets DONE, D_REQ drops its ERQ
// and the done interrupt (IRQ 0) ends the transfer. The console then prints
// what the channel reported.
#include <stdint.h>

#include "board/registers.h"
#include "board/registers_dma.h"
#include "board/vectors.h"
#include "examples/common/console.h"

namespace {

constexpr uint32_t kScgc6Dmamux = 1U << 1;
constexpr uint32_t kScgc7Dma = 1U << 8;

constexpr uint8_t kChcfgEnbl = 1U << 7;
constexpr uint8_t kSourceUart0Transmit = 3;

constexpr uint32_t kDcrEint = 1U << 31;
constexpr uint32_t kDcrErq = 1U << 30;
constexpr uint32_t kDcrCs = 1U << 29;
constexpr uint32_t kDcrSinc = 1U << 22;
constexpr uint32_t kDcrSsize8 = 1U << 20;  // SSIZE = 01
constexpr uint32_t kDcrDsize8 = 1U << 17;  // DSIZE = 01
constexpr uint32_t kDcrDreq = 1U << 7;
constexpr uint32_t kDsrBcrDone = 1U << 24;
constexpr uint32_t kBcrField = 0x00FFFFFF;

constexpr uint8_t kC5Tdmae = 1U << 7;
constexpr uint32_t kIrqDma0 = 1U << 0;

// The bytes the DMA sends, in SRAM.
char g_buffer[] = "This line went from SRAM to UART0_D by DMA0, one byte per TDRE.\r\n";
constexpr uint32_t kLength = sizeof g_buffer - 1;  // not the terminating 0

// Set by the done interrupt, read by main: one aligned word each.
volatile uint32_t g_done_status = 0;
volatile uint32_t g_done_interrupts = 0;

void StartTransfer() {
  using namespace kl46z;
  SIM_SCGC6.set(kScgc6Dmamux);
  SIM_SCGC7.set(kScgc7Dma);
  DMAMUX0_CHCFG0.write(0);  // no requests while the channel is set up
  DMA_DSR_BCR0.write(kDsrBcrDone);  // a clean status
  DMA_SAR0.write(static_cast<uint32_t>(reinterpret_cast<uintptr_t>(g_buffer)));
  DMA_DAR0.write(UART0_D.address);
  DMA_DSR_BCR0.write(kLength);
  DMA_DCR0.write(kDcrEint | kDcrErq | kDcrCs | kDcrSinc | kDcrSsize8 | kDcrDsize8 | kDcrDreq);
  NVIC_ISER.write(kIrqDma0);
  DMAMUX0_CHCFG0.write(kChcfgEnbl | kSourceUart0Transmit);
  UART0_C5.write(kC5Tdmae);  // TDRE now requests the DMA: the transfer starts
}

}  // namespace

extern "C" void DMA0_IRQHandler(void) {
  g_done_status = kl46z::DMA_DSR_BCR0.read();
  kl46z::DMA_DSR_BCR0.write(kDsrBcrDone);  // clears DONE and the interrupt
  g_done_interrupts = g_done_interrupts + 1U;
}

int main() {
  console::Init();
  console::Write("DMA example: DMA0 channel 0 feeds UART0_D through DMAMUX0 source 3\r\n");
  StartTransfer();
  while (g_done_interrupts == 0U) {
    __asm__ volatile("wfi");
  }
  kl46z::UART0_C5.write(0);  // the console polls UART0 again
  const uint32_t status = g_done_status;
  console::Write("DMA done: ");
  console::WriteDecimal(kLength - (status & kBcrField));
  console::Write(" bytes sent, BCR ");
  console::WriteDecimal(status & kBcrField);
  console::Write(", DSR 0x");
  console::WriteHex(status >> 24, 2);
  console::Write((kl46z::DMA_DCR0.read() & kDcrErq) == 0U ? ", ERQ cleared by D_REQ"
                                                           : ", ERQ still set");
  console::Write(", ");
  console::WriteDecimal(g_done_interrupts);
  console::Write(" done interrupt\r\n");
  for (;;) {
    __asm__ volatile("wfi");
  }
}
