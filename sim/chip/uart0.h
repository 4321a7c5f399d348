// UART0 (0x4006A000), the KL46Z's low-power UART, on PTA1 (RX) and PTA2 (TX).
//
// Modelled, register by register (all 8 bits wide; a wider access covers the
// following registers):
//  - BDH/BDL: SBR (13 bits), SBNS (two stop bits); C4: OSR (ratio OSR + 1),
//    M10; C1: M (9 data bits). Bit period = (OSR + 1) × SBR cycles of the
//    UART0 clock (the clock tree's uart0_hz); SBR = 0 stops the baud clock.
//  - C2: TE and RE enable the two halves; TIE, TCIE, RIE, ILIE interrupts.
//  - S1: TDRE (buffer empty) and TC (buffer empty and shifter idle) follow
//    the transmitter; RDRF sets when a frame completes and reading D clears
//    it; a frame completing while RDRF is set sets OR and is lost; FE sets
//    with RDRF when the stop bit is sampled low; IDLE sets once after a
//    received frame when the line stays idle for a character time. IDLE, OR,
//    NF, FE and PF are write-one-to-clear.
//  - D: a write fills the transmit buffer; the buffer moves to the shifter
//    when it is idle and TE is set, so TDRE sets again at once and the frame
//    runs 1 start + data + stop bits, one scheduled event per frame; frames
//    follow back to back. A read returns the received byte and clears RDRF.
//  - C3 error interrupt enables (ORIE, NEIE, FEIE, PEIE); S2, MA1, MA2
//    stored. IRQ 12 = TIE&TDRE | TCIE&TC | RIE&RDRF | ILIE&IDLE | C3 enables
//    with OR, NF, FE, PF.
//  - C5: TDMAE makes TDRE a DMA request (DMAMUX source 3), RDMAE makes RDRF
//    one (source 2), independently of the interrupt enables; the DMA's
//    write of D and read of D clear TDRE and RDRF as the core's do.
//    BOTHEDGE and RESYNCDIS are stored.
// Frames reach the terminal only while PTA2's MUX is 2 (UART0_TX) and the
// terminal's frames reach the receiver only while PTA1's MUX is 2.
// A clock or baud change takes effect at the next frame.
// Not modelled: parity generation and checking (PE is stored; PF and NF
// never set), the idle preamble that setting TE queues, break (SBK, LBKDE),
// wake-up and address matching, loop and single-wire modes, inversion,
// MSBF, the SOPT5 routing options.
#pragma once

#include <cstdint>
#include <functional>

#include "sim/chip/frame_receiver.h"
#include "sim/chip/port.h"
#include "sim/chip/register_access.h"
#include "sim/chip/serial_line.h"
#include "sim/peripheral.h"

namespace quillop::sim {

class Uart0Model final : public Peripheral {
 public:
  static constexpr unsigned kIrq = 12;

  Uart0Model(PeripheralContext& context, const PortModel& port_a, SerialLine& tx_line,
             SerialLine& rx_line, std::function<bool()> clock_on);
  Uart0Model(const Uart0Model&) = delete;
  Uart0Model& operator=(const Uart0Model&) = delete;

  std::string_view name() const override { return "UART0"; }
  std::uint32_t base() const override { return 0x4006A000; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  // Every register but D reads without a side effect, and changes only by
  // an event or a write: a loop polling S1 (for TDRE or RDRF) may be
  // fast-forwarded up to the next event.
  Cycles stable_until(std::uint32_t offset, unsigned width) const override;
  // S1.TC: nothing in the buffer or the shifter.
  bool transmit_complete() const { return !tx_buffer_full_ && !shifter_busy_; }
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  bool clock_enabled() const override { return clock_on_ && clock_on_(); }
  std::string_view register_name(std::uint32_t offset) const override;
  void on_clocks_changed() override { try_start_frame(); }

  // Bit period in core cycles, 0 while the baud clock is stopped.
  double bit_period() const;
  // The baud rate UART0 is set to, 0 while its clock is stopped.
  double baud() const;
  // The rate the receiver listens at: baud() while RE is set, else 0.
  double receive_baud() const;
  std::uint8_t s1() const;

  // DMA requests (TDRE with TDMAE, RDRF with RDMAE), and a callback for
  // whenever either changes.
  bool tx_dma_request() const;
  bool rx_dma_request() const;
  std::function<void()> on_dma_request_changed;

  // Test events at the present instant. A frame completes in the receiver
  // now, as if its stop bit had just been sampled (with RDRF still set it is
  // an overrun, as always). The frame in the shifter ends now: the byte in
  // the buffer, if any, moves to the shifter and TDRE rises; on the line the
  // frames keep their own pace, the next one starting where the cut one ends.
  void complete_receive_now(std::uint8_t byte);
  void complete_transmit_now();

 private:
  std::uint8_t read_byte(std::uint32_t offset);
  void write_byte(std::uint32_t offset, std::uint8_t value);
  unsigned data_bits() const;
  void try_start_frame();
  void frame_sent();
  void frame_received(std::uint16_t data, bool framing_error, double stop_sample);
  void idle_detected();
  void update();

  PeripheralContext& context_;
  const PortModel& port_a_;
  SerialLine& tx_line_;
  std::function<bool()> clock_on_;
  FrameReceiver receiver_;
  UnmodelledAccess unmodelled_;

  std::uint8_t bdh_ = 0, bdl_ = 0x04, c1_ = 0, c2_ = 0, c3_ = 0, c4_ = 0x0F, c5_ = 0;
  std::uint8_t s2_ = 0, ma1_ = 0, ma2_ = 0;
  // S1's sticky flags (IDLE, OR, NF, FE, PF as in the register).
  std::uint8_t s1_flags_ = 0;
  bool rdrf_ = false;
  std::uint8_t rx_data_ = 0;
  std::uint16_t tx_buffer_ = 0;
  bool tx_buffer_full_ = false;
  bool shifter_busy_ = false;
  Scheduler::EventId tx_end_ = 0;
  Scheduler::EventId idle_event_ = 0;
  bool dma_tx_ = false, dma_rx_ = false;  // the requests last told
};

}  // namespace quillop::sim
