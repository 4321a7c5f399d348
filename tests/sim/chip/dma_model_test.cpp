// DMA0 and DMAMUX0 against the reference manual's rules: reset values,
// continuous and cycle-steal transfers of each size pair, modulo buffers,
// configuration and bus errors, DONE and its interrupt, D_REQ, channel
// linking, requests from DMAMUX sources, and UART2 fed by DMA.
#include "sim/chip/dma.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "fake_context.h"
#include "sim/chip/kl46z_peripherals.h"

namespace quillop::sim {
namespace {

using testing::FakeContext;

constexpr std::uint32_t kRam = 0x1FFFE000, kRamSize = 0x2000;
constexpr std::uint32_t kFlash = 0x00000000, kFlashSize = 0x1000;
// DCR
constexpr std::uint32_t kEint = 1U << 31, kErq = 1U << 30, kCs = 1U << 29, kSinc = 1U << 22,
                        kDinc = 1U << 19, kStart = 1U << 16, kDreq = 1U << 7;
// DSR in DSR_BCR
constexpr std::uint32_t kDone = 0x01000000, kBsy = 0x02000000, kBed = 0x10000000,
                        kBes = 0x20000000, kCe = 0x40000000;
// SSIZE and DSIZE codes: 0 is 32 bits, 1 is 8, 2 is 16.
std::uint32_t Sizes(unsigned source, unsigned destination) {
  return (source << 20) | (destination << 17);
}

// SRAM, a read-only flash, and the chip's peripheral windows; nothing else.
class FakeBus final : public DmaBus {
 public:
  bool read(std::uint32_t address, unsigned width, std::uint32_t& value) override {
    reads.push_back(address);
    if (const std::uint8_t* p = pointer(address, width)) {
      value = 0;
      for (unsigned b = 0; b < width; ++b) {
        value |= std::uint32_t{p[b]} << (8 * b);
      }
      return true;
    }
    if (Peripheral* model = peripheral(address)) {
      value = model->read(address - model->base(), width);
      return true;
    }
    return false;
  }
  bool write(std::uint32_t address, unsigned width, std::uint32_t value) override {
    if (address - kRam < kRamSize) {
      for (unsigned b = 0; b < width; ++b) {
        ram[address - kRam + b] = static_cast<std::uint8_t>(value >> (8 * b));
      }
      return true;
    }
    if (Peripheral* model = peripheral(address)) {
      model->write(address - model->base(), width, value);
      return true;
    }
    return false;  // flash and holes
  }
  std::uint8_t* at(std::uint32_t address) { return &ram[address - kRam]; }

  std::vector<std::uint8_t> ram = std::vector<std::uint8_t>(kRamSize);
  std::vector<std::uint8_t> flash = std::vector<std::uint8_t>(kFlashSize, 0xEE);
  std::vector<Peripheral*> peripherals;
  std::vector<std::uint32_t> reads;

 private:
  std::uint8_t* pointer(std::uint32_t address, unsigned width) {
    if (address - kRam + width <= kRamSize) {
      return &ram[address - kRam];
    }
    if (address - kFlash + width <= kFlashSize) {
      return &flash[address - kFlash];
    }
    return nullptr;
  }
  Peripheral* peripheral(std::uint32_t address) const {
    const auto found = std::find_if(peripherals.begin(), peripherals.end(), [address](auto* m) {
      return address - m->base() < m->size();
    });
    return found == peripherals.end() ? nullptr : *found;
  }
};

class DmaTest : public ::testing::Test {
 protected:
  DmaTest() : dma(context, [] { return true; }), mux(context, dma, [] { return true; }) {
    dma.attach_bus(&bus);
    for (unsigned n = 0; n < 64; ++n) {
      bus.ram[n] = static_cast<std::uint8_t>(0x10 + n);
    }
  }

  static std::uint32_t ch(unsigned n, std::uint32_t reg) { return 0x100 + 0x10 * n + reg; }
  void setup(unsigned n, std::uint32_t sar, std::uint32_t dar, std::uint32_t bcr) {
    dma.write(ch(n, 0x0), 4, sar);
    dma.write(ch(n, 0x4), 4, dar);
    dma.write(ch(n, 0x8), 4, bcr);
  }
  std::uint32_t dsr_bcr(unsigned n) { return dma.read(ch(n, 0x8), 4); }
  std::uint32_t sar(unsigned n) { return dma.read(ch(n, 0x0), 4); }
  std::uint32_t dar(unsigned n) { return dma.read(ch(n, 0x4), 4); }
  void dcr(unsigned n, std::uint32_t value) { dma.write(ch(n, 0xC), 4, value); }
  std::vector<std::uint8_t> ram(std::uint32_t address, std::size_t length) {
    return {bus.at(address), bus.at(address) + length};
  }
  std::vector<std::uint8_t> source(std::size_t first, std::size_t length) {
    return {bus.ram.begin() + static_cast<long>(first),
            bus.ram.begin() + static_cast<long>(first + length)};
  }

  FakeContext context;
  FakeBus bus;
  DmaModel dma;
  DmamuxModel mux;
};

TEST_F(DmaTest, ResetValues) {
  for (unsigned n = 0; n < 4; ++n) {
    for (std::uint32_t reg : {0x0U, 0x4U, 0x8U, 0xCU}) {
      EXPECT_EQ(dma.read(ch(n, reg), 4), 0U) << n << " " << reg;
    }
    EXPECT_EQ(mux.read(n, 1), 0U);
    EXPECT_FALSE(context.irq_levels[n]);
  }
  EXPECT_EQ(dma.register_name(ch(2, 0x8)), "DMA_DSR_BCR2");
  EXPECT_EQ(mux.register_name(3), "DMAMUX0_CHCFG3");
}

// Continuous mode (CS = 0): one START moves BCR bytes in units of the larger
// size, SAR and DAR stepping by their own sizes.
TEST_F(DmaTest, ContinuousCopyOfEachSizePair) {
  const struct {
    unsigned ssize, dsize;  // codes
    unsigned reads;
  } cases[] = {{1, 1, 16}, {2, 2, 8}, {0, 0, 4}, {1, 0, 16}, {0, 1, 4}, {2, 1, 8}};
  for (const auto& c : cases) {
    const std::uint32_t to = kRam + 0x100 + 0x40 * (c.ssize * 3 + c.dsize);
    bus.reads.clear();
    setup(0, kRam, to, 16);
    dcr(0, kSinc | kDinc | Sizes(c.ssize, c.dsize) | kStart);
    EXPECT_EQ(ram(to, 16), source(0, 16)) << c.ssize << " " << c.dsize;
    EXPECT_EQ(bus.reads.size(), c.reads);
    EXPECT_EQ(dsr_bcr(0), kDone);
    EXPECT_EQ(sar(0), kRam + 16);
    EXPECT_EQ(dar(0), to + 16);
    dma.write(ch(0, 0xB), 1, 0x01);  // DONE
    EXPECT_EQ(dsr_bcr(0), 0U);
  }
}

// Cycle steal (CS = 1): one unit per request; BSY until BCR reaches 0.
TEST_F(DmaTest, CycleStealMovesOneUnitPerRequest) {
  setup(1, kRam, kRam + 0x200, 8);
  dcr(1, kCs | kSinc | kDinc | Sizes(2, 2) | kStart);
  EXPECT_EQ(dsr_bcr(1), kBsy | 6);
  EXPECT_EQ(ram(kRam + 0x200, 2), source(0, 2));
  EXPECT_EQ(bus.ram[0x202], 0);
  for (int n = 0; n < 3; ++n) {
    dcr(1, kCs | kSinc | kDinc | Sizes(2, 2) | kStart);
  }
  EXPECT_EQ(dsr_bcr(1), kDone);
  EXPECT_EQ(ram(kRam + 0x200, 8), source(0, 8));
}

// SMOD/DMOD: the address wraps within an aligned buffer of 16 × 2^(mod - 1)
// bytes.
TEST_F(DmaTest, ModuloWrapsTheAddressInItsBuffer) {
  setup(0, kRam + 8, kRam + 0x300, 32);
  dcr(0, kSinc | kDinc | Sizes(1, 1) | (1U << 12) | kStart);  // SMOD 16 bytes
  std::vector<std::uint8_t> expected = source(8, 8);
  const std::vector<std::uint8_t> ring = source(0, 16);
  for (int n = 0; n < 3; ++n) {
    expected.insert(expected.end(), ring.begin(), ring.end());
  }
  expected.resize(32);
  EXPECT_EQ(ram(kRam + 0x300, 32), expected);
  EXPECT_EQ(sar(0), kRam + 8);
  setup(1, kRam, kRam + 0x400 + 0x1C, 16);
  constexpr std::uint32_t kDmod32 = 2U << 8;  // a 32-byte buffer; SSIZE and DSIZE 32 bits (0)
  dcr(1, kSinc | kDinc | kDmod32 | kStart);
  EXPECT_EQ(dar(1), kRam + 0x400 + 0x0C);
  EXPECT_EQ(ram(kRam + 0x400, 12), source(4, 12));
  EXPECT_EQ(ram(kRam + 0x41C, 4), source(0, 4));
}

TEST_F(DmaTest, ConfigurationErrors) {
  const struct {
    std::uint32_t sar, dar, bcr, sizes;
    const char* why;
  } cases[] = {{kRam, kRam + 0x100, 8, Sizes(3, 1), "reserved SSIZE"},
               {kRam, kRam + 0x100, 8, Sizes(1, 3), "reserved DSIZE"},
               {kRam + 1, kRam + 0x100, 8, Sizes(2, 2), "SAR not aligned"},
               {kRam, kRam + 0x102, 8, Sizes(1, 0), "DAR not aligned"},
               {kRam, kRam + 0x100, 6, Sizes(0, 1), "BCR not whole units"},
               {kRam, kRam + 0x100, 0, Sizes(1, 1), "BCR 0"}};
  for (const auto& c : cases) {
    setup(2, c.sar, c.dar, c.bcr);
    dcr(2, kEint | kSinc | kDinc | c.sizes | kStart);
    EXPECT_EQ(dsr_bcr(2) & (kCe | kDone | kBsy), kCe | kDone) << c.why;
    EXPECT_EQ(dsr_bcr(2) & 0xFFFFFF, c.bcr) << c.why << ": nothing moved";
    EXPECT_TRUE(context.irq_levels[2]) << c.why;
    dma.write(ch(2, 0xB), 1, 0x01);
    EXPECT_EQ(dsr_bcr(2) & (kCe | kDone), 0U) << c.why;
    EXPECT_FALSE(context.irq_levels[2]) << c.why;
  }
}

TEST_F(DmaTest, BusErrorsOnTheSourceAndTheDestination) {
  setup(0, 0x60000000, kRam + 0x100, 4);
  dcr(0, kSinc | kDinc | Sizes(1, 1) | kStart);
  EXPECT_EQ(dsr_bcr(0), kBes | kDone | 4);
  dma.write(ch(0, 0xB), 1, 0x01);
  setup(0, kRam, kFlash + 0x10, 4);  // flash is not writable by the bus
  dcr(0, kSinc | kDinc | Sizes(1, 1) | kStart);
  EXPECT_EQ(dsr_bcr(0), kBed | kDone | 4);
}

// A DMAMUX source with ERQ: one transfer per request in cycle-steal mode,
// again while the request stays asserted; D_REQ clears ERQ when BCR
// reaches 0; EINT raises the channel's line with DONE.
TEST_F(DmaTest, PeripheralRequestsThroughTheMux) {
  std::size_t served_until = 0;  // the source requests until this many reads
  mux.add_source(5, [&] { return bus.reads.size() < served_until; });
  setup(3, kRam, kRam + 0x500, 4);
  dcr(3, kEint | kErq | kCs | kDreq | kSinc | kDinc | Sizes(1, 1));
  mux.write(3, 1, 0x85);  // ENBL, source 5
  EXPECT_EQ(dsr_bcr(3), 4U) << "no request yet";
  bus.reads.clear();
  served_until = 2;
  mux.on_source_changed(5);
  EXPECT_EQ(dsr_bcr(3), kBsy | 2) << "served while it requested";
  EXPECT_FALSE(context.irq_levels[3]);
  // cppcheck-suppress redundantAssignment ; the source's lambda reads it
  served_until = 10;
  mux.on_source_changed(5);
  EXPECT_EQ(dsr_bcr(3), kDone);
  EXPECT_EQ(ram(kRam + 0x500, 4), source(0, 4));
  EXPECT_TRUE(context.irq_levels[3]);
  EXPECT_EQ(dma.read(ch(3, 0xC), 4) & kErq, 0U) << "D_REQ";
  mux.on_source_changed(5);
  EXPECT_EQ(bus.reads.size(), 4U) << "no more transfers without ERQ";
}

// A served peripheral request is acknowledged to its source (the done
// handshake that clears a TPM's or a PORT's flag): once per cycle-steal
// transfer, once per block without CS; a START is no source's request.
TEST_F(DmaTest, ServedSourceRequestsAreAcknowledged) {
  struct Case {
    std::uint32_t cs;
    unsigned acknowledges;  // for 4 bytes in 8-bit units
  };
  for (const Case c : {Case{kCs, 4}, Case{0, 1}}) {
    bool flag = false;
    unsigned acknowledges = 0;
    mux.add_source(24, [&flag] { return flag; }, [&] {
      ++acknowledges;
      flag = false;
    });
    setup(1, kRam, kRam + 0x700, 4);
    dcr(1, kErq | c.cs | kSinc | kDinc | Sizes(1, 1));
    mux.write(1, 1, 0x80 | 24);
    for (unsigned n = 0; n < 4 && (dsr_bcr(1) & kDone) == 0; ++n) {
      flag = true;
      mux.on_source_changed(24);
      EXPECT_FALSE(flag) << "cleared by the acknowledge";
    }
    EXPECT_EQ(dsr_bcr(1), kDone);
    EXPECT_EQ(acknowledges, c.acknowledges) << "CS " << c.cs;
    mux.write(1, 1, 0);
    dma.write(ch(1, 0x8), 4, kDone);  // clear DONE for the next case
  }
  unsigned acknowledges = 0;
  mux.add_source(25, [] { return false; }, [&] { ++acknowledges; });
  mux.write(2, 1, 0x80 | 25);
  setup(2, kRam, kRam + 0x710, 4);
  dcr(2, kStart | kSinc | kDinc | Sizes(1, 1));
  EXPECT_EQ(dsr_bcr(2), kDone);
  EXPECT_EQ(acknowledges, 0U);
}

TEST_F(DmaTest, AlwaysOnSourceRunsACycleStealChannelToTheEnd) {
  setup(0, kRam, kRam + 0x600, 8);
  dcr(0, kErq | kCs | kSinc | kDinc | Sizes(1, 1));
  EXPECT_EQ(dsr_bcr(0), 8U);
  mux.write(0, 1, 0x80 | 60);
  EXPECT_EQ(dsr_bcr(0), kDone);
  EXPECT_EQ(ram(kRam + 0x600, 8), source(0, 8));
  mux.write(0, 1, 0x00);
}

// LINKCC: 2 starts LCH1 after each cycle-steal transfer, 3 starts LCH1
// when BCR reaches 0, 1 does both (LCH2 at the end).
TEST_F(DmaTest, ChannelLinking) {
  const struct {
    unsigned linkcc;
    std::uint32_t ch1_moved, ch2_moved;  // bytes after ch0's four units
  } cases[] = {{2, 4, 0}, {3, 1, 0}, {1, 4, 1}};
  for (const auto& c : cases) {
    setup(0, kRam, kRam + 0x700, 4);
    setup(1, kRam, kRam + 0x740, 8);
    setup(2, kRam, kRam + 0x780, 8);
    for (unsigned n : {1U, 2U}) {
      dcr(n, kCs | kSinc | kDinc | Sizes(1, 1));
    }
    const std::uint32_t link = (c.linkcc << 4) | (1U << 2) | 2U;  // LCH1 = 1, LCH2 = 2
    for (int unit = 0; unit < 4; ++unit) {
      dcr(0, kCs | kSinc | kDinc | Sizes(1, 1) | link | kStart);
    }
    EXPECT_EQ(dsr_bcr(0), kDone) << c.linkcc;
    EXPECT_EQ(8 - (dsr_bcr(1) & 0xFFFFFF), c.ch1_moved) << c.linkcc;
    EXPECT_EQ(8 - (dsr_bcr(2) & 0xFFFFFF), c.ch2_moved) << c.linkcc;
    for (unsigned n = 0; n < 3; ++n) {
      dma.write(ch(n, 0xB), 1, 0x01);
    }
  }
}

// UART2's transmit request (DMAMUX source 7, TDRE with TIE and TDMAS) fed
// by a cycle-steal channel: the message goes out frame by frame.
TEST(DmaWiring, Uart2TransmitsAMessageByDma) {
  FakeContext context;
  Kl46zPeripherals chip(context, BoardOptions{});
  context.set_running_clocks();
  FakeBus bus;
  bus.peripherals = chip.peripherals();
  chip.dma().attach_bus(&bus);
  const std::string message = "DMA!";
  std::copy(message.begin(), message.end(), bus.ram.begin());
  UartModel& uart = chip.uart2().model;
  chip.port('E').write(16 * 4, 4, 0x300);  // PTE16: UART2_TX
  std::vector<std::uint16_t> seen;
  FrameReceiver peer(
      context.scheduler(), chip.uart2().tx,
      [&uart] { return FrameReceiver::Format{uart.bit_period(), 8}; },
      [&seen](std::uint16_t data, bool, double) { seen.push_back(data); });
  chip.uart2().tx.on_frame_added = [&peer] { peer.on_frame_added(); };
  uart.write(1, 1, 13);  // SBR 13
  uart.write(8, 1, 0x80);  // C4: TDMAS
  uart.write(3, 1, 0x08);  // TE: the preamble first
  DmaModel& dma = chip.dma();
  dma.write(0x100, 4, kRam);
  dma.write(0x104, 4, uart.base() + 7);  // UART2_D
  dma.write(0x108, 4, 4);
  dma.write(0x10C, 4, kEint | kErq | kCs | kDreq | kSinc | Sizes(1, 1));
  chip.dmamux().write(0, 1, 0x80 | 7);
  uart.write(3, 1, 0x88);  // TIE: TDRE now requests DMA
  context.run_for(Cycles{6} * 10 * 16 * 13 * 2);
  EXPECT_EQ(std::string(seen.begin(), seen.end()), message);
  EXPECT_EQ(dma.read(0x108, 4), kDone);
  EXPECT_TRUE(context.irq_levels[0]);
  EXPECT_FALSE(context.irq_levels[kUart2.irq]) << "TIE with TDMAS requests DMA, not the IRQ";
}

// DMA and DMAMUX0 on the bus with their gates: SCGC7 bit 8 (on at reset)
// and SCGC6 bit 1.
TEST(DmaWiring, AddressesAndGates) {
  FakeContext context;
  Kl46zPeripherals chip(context, BoardOptions{});
  EXPECT_EQ(chip.dma().base(), 0x40008000U);
  EXPECT_EQ(chip.dmamux().base(), 0x40021000U);
  EXPECT_TRUE(chip.dma().clock_enabled());
  EXPECT_FALSE(chip.dmamux().clock_enabled());
  chip.sim().write(0x103C, 4, chip.sim().read(0x103C, 4) | 0x2U);
  EXPECT_TRUE(chip.dmamux().clock_enabled());
  chip.sim().write(0x1040, 4, 0);
  EXPECT_FALSE(chip.dma().clock_enabled());
  for (Peripheral* model : {static_cast<Peripheral*>(&chip.dma()),
                            static_cast<Peripheral*>(&chip.dmamux())}) {
    EXPECT_NE(std::find(chip.peripherals().begin(), chip.peripherals().end(), model),
              chip.peripherals().end());
  }
}

}  // namespace
}  // namespace quillop::sim
