// UART1 (0x4006B000, IRQ 13) and UART2 (0x4006C000, IRQ 14), the KL46Z's
// standard UARTs (not UART0's low-power type: no OSR, no MA/C5 registers,
// status flags cleared by a read sequence instead of by writing ones).
//
// Modelled, register by register (all 8 bits wide; a wider access covers the
// following registers):
//  - BDH/BDL: SBR (13 bits). Bit period = 16 × SBR cycles of the bus clock;
//    SBR = 0 stops the baud clock. A write to BDH takes effect with the next
//    write to BDL (the manual's buffered update). BDH bit 5 is reserved.
//  - C1: M (9 data bits), PE/PT (the last data bit is the parity bit: sent
//    as computed, checked on receive into PF), ILT (idle counted after the
//    start bit or after the stop bit), LOOPS with RSRC = 0 (the transmitter
//    feeds the receiver inside the module; RX pin unused).
//  - C2: TE, RE; TE going from 0 to 1 queues an idle preamble of one
//    character time. TIE, TCIE, RIE, ILIE enable interrupts, or with C4's
//    TDMAS/RDMAS, DMA requests for TDRE and RDRF instead of interrupts.
//  - S1 (read-only): TDRE and TC follow the buffer and the shifter; RDRF,
//    IDLE, OR, FE and PF clear by reading S1 while they are set and then
//    reading D (a DMA read of D clears RDRF at once). A frame completing
//    while RDRF or OR is set sets OR and is lost; FE sets with RDRF when the
//    stop bit is sampled low; IDLE sets once after a received frame when
//    the line then stays idle for a character time.
//  - S2: RXEDGIF (write one to clear) sets at each start edge the receiver
//    finds; RAF reads whether a frame is being received; LBKDIF (write one
//    to clear) never sets; RXINV, RWUID, BRK13, LBKDE stored.
//  - C3: R8 (the ninth received bit), T8 (the ninth bit sent), ORIE, NEIE,
//    FEIE, PEIE; TXDIR, TXINV stored. C4: TDMAS, RDMAS.
//  - The interrupt line: TIE&TDRE (without TDMAS) | TCIE&TC | RIE&RDRF
//    (without RDMAS) | ILIE&IDLE | C3's enables with OR, NF, FE, PF |
//    RXEDGIE&RXEDGIF (BDH bit 6).
// Frames reach the line only while one of the module's TX pins has its
// UART MUX (UART1: PTA19, PTC4, PTE0 at ALT3; UART2: PTD3, PTD5, PTE16 at
// ALT3, PTE22 at ALT4); the line's frames reach the receiver only while one
// of its RX pins does (UART1: PTA18, PTC3, PTE1; UART2: PTD2, PTD4, PTE17,
// PTE23). A clock or baud change takes effect at the next frame; a reset
// stops the transmitter mid-frame (the line goes idle).
// Not modelled: noise (NF never sets), break (SBK, LBKDE, BRK13), receiver
// wake-up (RWU, WAKE), single-wire mode (LOOPS with RSRC), inversion, the
// UARTSWAI stop in wait mode.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "sim/chip/frame_receiver.h"
#include "sim/chip/register_access.h"
#include "sim/chip/serial_line.h"
#include "sim/peripheral.h"

namespace quillop::sim {

// The MUX field of a pin's PCR ('A'..'E', 0..31).
using PinMux = std::function<unsigned(char port, unsigned pin)>;

struct UartPin {
  char port;
  unsigned pin;
  unsigned mux;
};

struct UartInstance {
  const char* name;  // "UART1"
  unsigned number;   // 1
  std::uint32_t base;
  unsigned irq;
  std::array<UartPin, 4> tx_pins;  // unused entries have port 0
  std::array<UartPin, 4> rx_pins;
};

extern const UartInstance kUart1;
extern const UartInstance kUart2;

class UartModel final : public Peripheral {
 public:
  // tx_line: the module's TX to whatever is attached; rx_line: the line it
  // receives from. A terminal or device at the far end sends Frames on
  // rx_line and samples tx_line (see Terminal and FrameReceiver).
  UartModel(PeripheralContext& context, const UartInstance& instance, PinMux pin_mux,
            SerialLine& tx_line, SerialLine& rx_line, std::function<bool()> clock_on);
  UartModel(const UartModel&) = delete;
  UartModel& operator=(const UartModel&) = delete;

  std::string_view name() const override { return instance_.name; }
  std::uint32_t base() const override { return instance_.base; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  bool clock_enabled() const override { return clock_on_ && clock_on_(); }
  std::string_view register_name(std::uint32_t offset) const override;
  void on_clocks_changed() override { try_start_frame(); }

  unsigned irq() const { return instance_.irq; }
  // Bit period in core cycles, 0 while the baud clock is stopped.
  double bit_period() const;
  // The baud rate set, 0 while the clock is stopped.
  double baud() const;
  // The rate the receiver listens at: baud() while RE is set, else 0.
  double receive_baud() const;
  std::uint8_t s1() const;

  // DMA requests (TDRE with TIE and TDMAS; RDRF with RIE and RDMAS), and a
  // call whenever either may have changed.
  bool tx_dma_request() const;
  bool rx_dma_request() const;
  std::function<void()> on_dma_request_changed;

 private:
  std::uint8_t read_byte(std::uint32_t offset);
  void write_byte(std::uint32_t offset, std::uint8_t value);
  std::uint8_t read_data();
  void write_c2(std::uint8_t value);
  unsigned data_bits() const;
  bool loop_mode() const;
  bool routed(const std::array<UartPin, 4>& pins) const;
  std::uint16_t with_parity(std::uint16_t data) const;
  void try_start_frame();
  void start_preamble();
  void frame_sent();
  void frame_received(std::uint16_t data, bool framing_error, double stop_sample);
  void schedule_idle(std::uint16_t data, double stop_sample);
  void idle_detected();
  void cancel(Scheduler::EventId& event);
  void update();

  PeripheralContext& context_;
  const UartInstance& instance_;
  PinMux pin_mux_;
  SerialLine& tx_line_;
  std::function<bool()> clock_on_;
  BoardObserver quiet_;  // the internal loop line has no observer
  SerialLine loop_line_;
  FrameReceiver receiver_;
  FrameReceiver loop_receiver_;
  UnmodelledAccess unmodelled_;

  std::uint8_t bdh_ = 0, bdl_ = 0x04, c1_ = 0, c2_ = 0, c3_ = 0, c4_ = 0, s2_ = 0;
  unsigned sbr_ = 4;
  // S1's receive flags (IDLE, OR, NF, FE, PF as in the register), and those
  // a read of S1 saw set, which a read of D then clears.
  std::uint8_t s1_flags_ = 0;
  std::uint8_t s1_seen_ = 0;
  bool rdrf_ = false;
  std::uint16_t rx_data_ = 0;
  std::uint16_t tx_buffer_ = 0;
  bool tx_buffer_full_ = false;
  bool shifter_busy_ = false;
  bool dma_tx_ = false, dma_rx_ = false;
  Scheduler::EventId tx_end_ = 0;
  Scheduler::EventId idle_event_ = 0;
  std::array<std::string, 9> register_names_;
};

}  // namespace quillop::sim
