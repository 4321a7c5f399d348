// DMA0 (0x40008000, IRQ 0..3 for channels 0..3) and DMAMUX0 (0x40021000),
// which routes the peripherals' DMA requests to the four channels.
//
// DMA, per channel n (SAR, DAR, DSR_BCR, DCR at 0x100 + 0x10 × n):
//  - A request is START written to DCR, a link from another channel, or,
//    with ERQ, the channel's DMAMUX source asserting its request. With CS
//    (cycle steal) each request makes one transfer; without it the channel
//    runs until BCR reaches 0. A transfer moves the larger of SSIZE and
//    DSIZE (8, 16 or 32 bits) in reads of SSIZE and writes of DSIZE; SAR and
//    DAR step by their size where SINC and DINC say, wrapping in a buffer
//    of 16 bytes × 2^(SMOD - 1) (DMOD alike) where they are set; BCR counts
//    the bytes written down. A request that stays asserted after a
//    transfer is served again at once. A peripheral request served (one
//    transfer with CS, the block without) is acknowledged to its source
//    through the DMAMUX: the modules whose flag only a DMA done clears (the
//    TPMs, the PORTs) clear it then.
//  - BCR reaching 0 sets DONE (and clears ERQ where D_REQ is set); EINT
//    then raises the channel's interrupt line. LINKCC links to LCH1 after
//    each cycle-steal transfer (1 and 2) and to LCH2 (1) or LCH1 (3) when
//    BCR reaches 0.
//  - Errors set DONE with CE (a reserved size, SAR, DAR or BCR not aligned
//    to the sizes, a request with BCR 0), BES (a source read that faults)
//    or BED (a destination write that faults); the channel stops. Writing
//    DONE = 1 clears DONE, CE, BES and BED.
//  - DSR's BSY (a request is being served) and REQ (a request is pending)
//    read as the channel's state.
//  - Transfers take no virtual time: they happen when the request comes.
// DMAMUX: CHCFG0..3 with ENBL and SOURCE (the sources a model registers;
// 60..63 always request); TRIG is stored, the PIT trigger is not modelled.
// The chip's sources: 2/3 UART0 receive/transmit, 4..7 UART1 and UART2,
// 16..19 SPI0 and SPI1, 22/23 I2C0/I2C1, 24..29 TPM0 channels 0..5, 32/33
// TPM1 channels, 34/35 TPM2 channels, 40 ADC0, 49/51/52 PORTA/C/D, 54..56
// the TPM0..2 overflows.
// Not modelled: AA (auto-align), EADREQ and the asynchronous requests in
// stop modes, the bus bandwidth the DMA takes from the core.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

#include "sim/chip/register_access.h"
#include "sim/peripheral.h"

namespace quillop::sim {

// The system bus as the DMA sees it: false where the access faults.
class DmaBus {
 public:
  virtual ~DmaBus() = default;
  virtual bool read(std::uint32_t address, unsigned width, std::uint32_t& value) = 0;
  virtual bool write(std::uint32_t address, unsigned width, std::uint32_t value) = 0;
};

class DmaModel final : public Peripheral {
 public:
  static constexpr unsigned kChannels = 4;

  DmaModel(PeripheralContext& context, std::function<bool()> clock_on);
  DmaModel(const DmaModel&) = delete;
  DmaModel& operator=(const DmaModel&) = delete;

  std::string_view name() const override { return "DMA"; }
  std::uint32_t base() const override { return 0x40008000; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  bool clock_enabled() const override { return clock_on_ && clock_on_(); }
  std::string_view register_name(std::uint32_t offset) const override;

  void attach_bus(DmaBus* bus) { bus_ = bus; }
  // Whether channel n's DMAMUX source requests now, and that its request
  // was served (both set by the DMAMUX).
  std::function<bool(unsigned channel)> source_request;
  std::function<void(unsigned channel)> source_served;
  // The request of channel n's source may have changed.
  void on_source_changed(unsigned channel);

 private:
  struct Channel {
    std::uint32_t sar = 0, dar = 0, bcr = 0, dcr = 0;
    bool done = false, ce = false, bes = false, bed = false, busy = false;
  };

  std::uint32_t dsr_bcr(unsigned n) const;
  void write_register(unsigned n, std::uint32_t reg, const Lane& lane, std::uint32_t value);
  bool peripheral_request(unsigned n) const;
  void request(unsigned n);
  void run_pending();
  void serve(unsigned n, bool for_source);
  bool transfer(unsigned n);
  bool config_error(const Channel& channel) const;
  void finish(unsigned n);
  void link(unsigned n, unsigned lch);
  void update();

  PeripheralContext& context_;
  std::function<bool()> clock_on_;
  DmaBus* bus_ = nullptr;
  UnmodelledAccess unmodelled_;
  std::array<Channel, kChannels> channels_{};
  std::array<unsigned, kChannels> pending_{};  // requests waiting to be served
  bool running_ = false;
  std::array<std::string, 16> register_names_;
};

class DmamuxModel final : public Peripheral {
 public:
  static constexpr unsigned kSources = 64;

  DmamuxModel(PeripheralContext& context, DmaModel& dma, std::function<bool()> clock_on);
  DmamuxModel(const DmamuxModel&) = delete;
  DmamuxModel& operator=(const DmamuxModel&) = delete;

  std::string_view name() const override { return "DMAMUX0"; }
  std::uint32_t base() const override { return 0x40021000; }
  std::uint32_t size() const override { return 0x1000; }
  std::uint32_t read(std::uint32_t offset, unsigned width) override;
  void write(std::uint32_t offset, unsigned width, std::uint32_t value) override;
  void reset() override;
  bool clock_enabled() const override { return clock_on_ && clock_on_(); }
  std::string_view register_name(std::uint32_t offset) const override;

  // A model's request line as source number `source` (2..59), and what
  // the model does when the DMA has served it (nothing if empty).
  void add_source(unsigned source, std::function<bool()> level,
                  std::function<void()> served = {});
  // The request of `source` may have changed.
  void on_source_changed(unsigned source);
  bool request(unsigned channel) const;

 private:
  PeripheralContext& context_;
  DmaModel& dma_;
  std::function<bool()> clock_on_;
  UnmodelledAccess unmodelled_;
  std::array<std::uint8_t, DmaModel::kChannels> chcfg_{};
  std::array<std::function<bool()>, kSources> sources_;
  std::array<std::function<void()>, kSources> served_;
};

}  // namespace quillop::sim
