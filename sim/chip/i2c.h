// I2C0 (0x40066000, IRQ 8) and I2C1 (0x40067000, IRQ 9) as bus masters,
// with the devices of an I2cBus answering.
//
// Modelled (all registers 8 bits wide; a wider access covers the following
// registers):
//  - C1: IICEN enables the module; MST going from 0 to 1 is a START (the
//    bus becomes BUSY), from 1 to 0 a STOP (BUSY clears, FLT's STOPF sets);
//    RSTA (write-only, reads 0) is a repeated START while MST is set and a
//    lost arbitration (ARBL, IICIF, MST cleared) otherwise; TX selects the
//    direction of the data bytes; TXAK is the master's ACK (1: NAK) after
//    each byte it receives; IICIE and DMAEN.
//  - D: in master transmit mode a write sends the byte (the first after a
//    START is the address and R/W bit); in master receive mode a read
//    returns the last byte received and starts receiving the next one (the
//    first read after switching TX off is the usual dummy read). A transfer
//    lasts 9 SCL periods; then TCF and IICIF set and, for a sent byte, RXAK
//    holds the device's answer (1: NAK, as for an address nobody answers).
//    TCF reads 0 while a byte is on the bus. A byte read from nobody is
//    0xFF.
//  - F: SCL period = MULT factor (1, 2, 4) × the SCL divider that ICR
//    selects, in bus-clock cycles.
//  - S: TCF, BUSY (read-only), ARBL and IICIF (write one to clear), RXAK.
//  - FLT: STOPF (write one to clear); with STOPIE and IICIE a STOP raises
//    the interrupt line too. SHEN and the glitch filter stored.
//  - The interrupt line: IICIE & (IICIF | STOPIE & STOPF). DMA request:
//    DMAEN and a byte transfer completed, until D is next read or written.
//  - A1, C2, RA, SMB, A2 (reset 0xC2), SLTH, SLTL stored.
//  - The observer hears of each START, repeated START, STOP and byte (with
//    its acknowledge: the device's for a byte sent, TXAK's as the byte
//    starts for one received) at the instant it begins, with the SCL period.
// Not modelled: slave mode (address match, IAAS, SRW, general call, range
// address, SMBus timeouts), 10-bit addresses, other masters on the bus (so
// arbitration is lost only by a misplaced RSTA), wake-up, clock stretching,
// the pin routing (the devices hang on the module directly).
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>
#include <utility>

#include "sim/chip/i2c_bus.h"
#include "sim/chip/register_access.h"
#include "sim/peripheral.h"

namespace quillop::sim {

struct I2cInstance {
  const char* name;  // "I2C0"
  std::uint32_t base;
  unsigned irq;
  unsigned index;    // 0: I2C0
};

extern const I2cInstance kI2c0;
extern const I2cInstance kI2c1;

class I2cModel final : public Peripheral {
 public:
  I2cModel(PeripheralContext& context, const I2cInstance& instance, I2cBus& bus,
           std::function<bool()> clock_on);
  I2cModel(const I2cModel&) = delete;
  I2cModel& operator=(const I2cModel&) = delete;

  std::string_view name() const override { return instance_.name; }
  std::uint32_t base() const override { return instance_.base; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  bool clock_enabled() const override { return clock_on_ && clock_on_(); }
  std::string_view register_name(std::uint32_t offset) const override;

  unsigned irq() const { return instance_.irq; }
  // The SCL period in bus-clock cycles that F selects.
  unsigned scl_divider() const;
  std::uint8_t status() const;
  bool dma_request() const;
  std::function<void()> on_dma_request_changed;

 private:
  std::uint8_t read_byte(std::uint32_t offset);
  void write_byte(std::uint32_t offset, std::uint8_t value);
  void write_c1(std::uint8_t value);
  std::uint8_t read_data();
  void write_data(std::uint8_t value);
  void report(I2cBusEvent::Kind kind, std::uint8_t byte = 0, bool from_master = true, bool ack = false);
  void start_condition();
  void stop_condition();
  void lose_arbitration();
  // False when no bus clock runs: the byte never completes.
  bool start_transfer();
  void transfer_done();
  void idle_bus();
  void update();

  PeripheralContext& context_;
  const I2cInstance& instance_;
  I2cBus& bus_;
  std::function<bool()> clock_on_;
  UnmodelledAccess unmodelled_;

  std::uint8_t a1_ = 0, f_ = 0, c1_ = 0, d_ = 0, c2_ = 0, flt_ = 0, ra_ = 0, smb_ = 0;
  std::uint8_t a2_ = 0xC2, slth_ = 0, sltl_ = 0;
  bool tcf_ = true, busy_ = false, arbl_ = false, iicif_ = false, rxak_ = false;
  // The transaction: after a START the next byte sent is an address.
  bool expect_address_ = false;
  I2cDevice* addressed_ = nullptr;
  bool master_reads_ = false;
  // The byte on the bus.
  bool transmitting_ = false;
  bool pending_ack_ = false;
  std::uint8_t pending_byte_ = 0;
  Scheduler::EventId transfer_end_ = 0;
  bool dma_pending_ = false;
  bool dma_level_ = false;
  std::array<std::string, 12> register_names_;
};

// A module with the bus its devices attach to.
struct I2cPort {
  I2cPort(PeripheralContext& context, const I2cInstance& instance, std::function<bool()> clock_on)
      : model(context, instance, bus, std::move(clock_on)) {}
  I2cPort(const I2cPort&) = delete;
  I2cPort& operator=(const I2cPort&) = delete;

  I2cBus bus;
  I2cModel model;
};

}  // namespace quillop::sim
