// DMA0 with the KL46Z's DMAMUX sources on the board, driven by small images
// of ours: every request source the chip routes reaches a channel (UART0,
// the TPMs' channels and overflows, ADC0, the PORTs' edge requests), and a
// DMA store into SRAM drops the code the core had decoded there.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "tests/sim/test_image.h"

namespace quillop::sim {
namespace {

using testing::LoadImage;
using testing::ReadWord;
using testing::RunToDone;
using testing::Symbol;
using testing::WriteWord;

constexpr std::uint32_t kEnbl = 0x80;
constexpr std::uint32_t kTpm0Cnt = 0x40038004, kTpm1Cnt = 0x40039004, kTpm2Cnt = 0x4003A004;
constexpr std::uint32_t kAdc0Ra = 0x4003B010;
constexpr std::uint32_t kPattern = 0;  // dma_sar: the image's dma_pattern word

std::array<std::uint32_t, 4> Values(Board& board) {
  std::array<std::uint32_t, 4> values{};
  const std::uint32_t at = Symbol(board, "dma_values");
  for (std::size_t i = 0; i < values.size(); ++i) {
    values[i] = board.read_word(at + 4 * static_cast<std::uint32_t>(i));
  }
  return values;
}

struct SourceCase {
  const char* name;
  std::uint32_t chcfg;
  std::uint32_t sar;
  std::uint32_t irqc;   // of the three PORT pins
  std::uint32_t edges;  // pull-up pulses on each
  unsigned transfers;   // of the four allowed
  std::int64_t value;   // what every transfer read, or -1: not checked
};

void PrintTo(const SourceCase& c, std::ostream* out) { *out << c.name; }

class DmaSourceTest : public ::testing::TestWithParam<SourceCase> {};

// DMAMUX "DMA request sources": the source in CHCFGn[SOURCE] with ENBL
// drives the channel's request; each served request is one cycle-steal
// transfer (DMA DCRn[CS]).
TEST_P(DmaSourceTest, SourceReachesChannel0) {
  const SourceCase& c = GetParam();
  auto board = LoadImage("dma_sources");
  ASSERT_TRUE(board);
  WriteWord(*board, "dma_chcfg", c.chcfg);
  WriteWord(*board, "dma_sar", c.sar == kPattern ? Symbol(*board, "dma_pattern") : c.sar);
  WriteWord(*board, "dma_irqc", c.irqc);
  WriteWord(*board, "dma_edges", c.edges);
  RunToDone(*board);
  const std::uint32_t status = ReadWord(*board, "dma_status");
  const std::uint32_t bcr = status & 0xFFFFFF;
  EXPECT_EQ((16 - bcr) / 4, c.transfers);
  EXPECT_EQ((status >> 24) & 1U, c.transfers == 4 ? 1U : 0U) << "DONE";
  EXPECT_EQ((status >> 24) & 0x70U, 0U) << "CE, BES, BED";
  const std::array<std::uint32_t, 4> values = Values(*board);
  for (unsigned i = 0; i < c.transfers && c.value >= 0; ++i) {
    EXPECT_EQ(values[i], static_cast<std::uint32_t>(c.value)) << "transfer " << i;
  }
  EXPECT_TRUE(board->warnings().empty()) << board->warnings().front();
}

// TPM "DMA": CHF and TOF request with CnSC[DMA] and SC[DMA]; the transfer
// reads CNT at the flag's count (CnV for a channel, 0 after an overflow).
// ADC0 "DMAEN": COCO requests and the DMA's read of RA is the result.
// PORT "PCR IRQC": 0001/0010/0011 request a DMA transfer on a rising,
// falling or either edge; 1001 (an interrupt) does not.
INSTANTIATE_TEST_SUITE_P(
    Sources, DmaSourceTest,
    ::testing::Values(
        SourceCase{"Tpm0Channel0", kEnbl | 24, kTpm0Cnt, 0, 0, 4, 100},
        SourceCase{"Tpm0Channel1", kEnbl | 25, kTpm0Cnt, 0, 0, 4, 200},
        SourceCase{"Tpm0Channel2", kEnbl | 26, kTpm0Cnt, 0, 0, 4, 300},
        SourceCase{"Tpm0Channel3", kEnbl | 27, kTpm0Cnt, 0, 0, 4, 400},
        SourceCase{"Tpm0Channel4", kEnbl | 28, kTpm0Cnt, 0, 0, 4, 500},
        SourceCase{"Tpm0Channel5", kEnbl | 29, kTpm0Cnt, 0, 0, 4, 600},
        SourceCase{"Tpm1Channel0", kEnbl | 32, kTpm1Cnt, 0, 0, 4, 100},
        SourceCase{"Tpm1Channel1", kEnbl | 33, kTpm1Cnt, 0, 0, 4, 200},
        SourceCase{"Tpm2Channel0", kEnbl | 34, kTpm2Cnt, 0, 0, 4, 100},
        SourceCase{"Tpm2Channel1", kEnbl | 35, kTpm2Cnt, 0, 0, 4, 200},
        SourceCase{"Tpm0Overflow", kEnbl | 54, kTpm0Cnt, 0, 0, 4, 0},
        SourceCase{"Tpm1Overflow", kEnbl | 55, kTpm1Cnt, 0, 0, 4, 0},
        SourceCase{"Tpm2Overflow", kEnbl | 56, kTpm2Cnt, 0, 0, 4, 0},
        SourceCase{"Adc0", kEnbl | 40, kAdc0Ra, 0, 0, 4, 0xFF},
        SourceCase{"PortARisingEdges", kEnbl | 49, kPattern, 1, 3, 3, 0x5A5AA5A5},
        SourceCase{"PortAFallingEdges", kEnbl | 49, kPattern, 2, 2, 2, 0x5A5AA5A5},
        SourceCase{"PortAEitherEdge", kEnbl | 49, kPattern, 3, 1, 2, 0x5A5AA5A5},
        SourceCase{"PortAInterruptIsNoRequest", kEnbl | 49, kPattern, 9, 3, 0, -1},
        SourceCase{"PortCRisingEdges", kEnbl | 51, kPattern, 1, 3, 3, 0x5A5AA5A5},
        SourceCase{"PortCEitherEdge", kEnbl | 51, kPattern, 3, 2, 4, 0x5A5AA5A5},
        SourceCase{"PortDFallingEdges", kEnbl | 52, kPattern, 2, 1, 1, 0x5A5AA5A5},
        SourceCase{"PortDEitherEdge", kEnbl | 52, kPattern, 3, 1, 2, 0x5A5AA5A5},
        SourceCase{"AlwaysEnabled60", kEnbl | 60, kPattern, 0, 0, 4, 0x5A5AA5A5},
        SourceCase{"AlwaysEnabled63", kEnbl | 63, kPattern, 0, 0, 4, 0x5A5AA5A5},
        SourceCase{"ReservedSource30", kEnbl | 30, kPattern, 0, 0, 0, -1},
        SourceCase{"PortBHasNoSource50", kEnbl | 50, kPattern, 3, 2, 0, -1},
        SourceCase{"DisabledChannel", 54, kTpm0Cnt, 0, 0, 0, -1}),
    [](const ::testing::TestParamInfo<SourceCase>& param) { return std::string(param.param.name); });

// TPM "DMA" with SC[DMA]: one transfer per overflow. TPM2 counts freely
// (MOD 0xFFFF) on the same clock while TPM0 overflows every MOD + 1 = 1000
// counts: what each transfer read of TPM2's counter is 1000 counts on.
TEST(DmaTpmPacingTest, Tpm0OverflowsPaceTransfersOnePeriodApart) {
  auto board = LoadImage("dma_sources");
  ASSERT_TRUE(board);
  WriteWord(*board, "dma_chcfg", kEnbl | 54);
  WriteWord(*board, "dma_sar", kTpm2Cnt);
  WriteWord(*board, "dma_irqc", 0);
  WriteWord(*board, "dma_edges", 0);
  RunToDone(*board);
  const std::array<std::uint32_t, 4> values = Values(*board);
  for (std::size_t i = 1; i < values.size(); ++i) {
    EXPECT_EQ(values[i] - values[i - 1], 1000U) << "transfer " << i;
  }
}

// The TPM flags the DMA served are cleared (TPM "DMA": the DMA's
// acknowledge clears CHF/TOF); the ones no channel serves stay set.
TEST(DmaTpmPacingTest, ServedFlagClearsOthersStaySet) {
  auto board = LoadImage("dma_sources");
  ASSERT_TRUE(board);
  WriteWord(*board, "dma_chcfg", kEnbl | 56);  // TPM2's overflow
  WriteWord(*board, "dma_sar", kTpm2Cnt);
  WriteWord(*board, "dma_irqc", 0);
  WriteWord(*board, "dma_edges", 0);
  RunToDone(*board);
  // STATUS at the last transfer's cycle plus the image's epilogue: TPM2's
  // TOF was just served and its channel flags (never served) are set.
  const std::uint32_t status = board->read_word(0x4003A050);
  EXPECT_EQ(status & 0x103U, 0x003U) << std::hex << status;
}

constexpr double kBaud = 20971520.0 / (26 * 7);
constexpr std::uint32_t kUart0C2 = 0x4006A003;

// Runs the image until it has turned UART0's receiver on, then types.
void SendOnceListening(Board& board, std::string_view bytes) {
  bool listening = false;
  board.add_access_listener([&listening](const RegisterAccess& access) {
    listening = listening || (access.write && access.address == kUart0C2 && access.value != 0);
  });
  board.run_until(board.now() + 100000, [&listening] { return listening; });
  ASSERT_TRUE(listening);
  board.terminal_send(bytes);
}

// UART0_C5 TDMAE: TDRE requests the DMA (source 3), and the DMA's write of
// D clears it, as a write of D by the core does: the message leaves back to
// back, one frame of 10 bits at 26 × 7 cycles each.
TEST(DmaUart0Test, TransmitRequestsSendTheMessageBackToBack) {
  BoardOptions options;
  options.host_baud = 115200;
  auto board = LoadImage("dma_uart0", options);
  ASSERT_TRUE(board);
  std::vector<Cycles> arrivals;
  board->add_terminal_listener([&](std::uint8_t /*byte*/, Cycles when, bool framing_error) {
    EXPECT_FALSE(framing_error);
    arrivals.push_back(when);
  });
  SendOnceListening(*board, "87654321");
  RunToDone(*board);
  board->finish_frames_in_flight();
  EXPECT_EQ(board->transcript(), "UART0 by DMA ok\n");
  ASSERT_EQ(arrivals.size(), 16U);
  for (std::size_t i = 1; i < arrivals.size(); ++i) {
    EXPECT_EQ(arrivals[i] - arrivals[i - 1], 10U * 26 * 7) << "byte " << i;
  }
  EXPECT_EQ(ReadWord(*board, "dma_done"), 3U);
  EXPECT_NEAR(kBaud, 115200.0, 115200.0 * 0.001);
  EXPECT_TRUE(board->warnings().empty()) << board->warnings().front();
}

// UART0_C5 RDMAE: RDRF requests the DMA (source 2) and the DMA's read of D
// clears it: every byte the terminal sent lands in the buffer, none lost
// to an overrun.
TEST(DmaUart0Test, ReceiveRequestsFillTheBuffer) {
  BoardOptions options;
  options.host_baud = 115200;
  auto board = LoadImage("dma_uart0", options);
  ASSERT_TRUE(board);
  SendOnceListening(*board, "87654321");
  RunToDone(*board);
  std::vector<std::uint8_t> bytes(8);
  ASSERT_TRUE(board->read_memory(Symbol(*board, "dma_received"), bytes));
  EXPECT_EQ(std::string(bytes.begin(), bytes.end()), "87654321");
  EXPECT_EQ(board->read_word(0x4006A004) & 0x28U, 0U) << "UART0_S1: RDRF and OR clear";
}

// A write into SRAM by the DMA changes the code there as the core's store
// does (SRAM_L is on the code bus; nothing caches instructions): the
// routine called after the copy is the new one.
TEST(DmaCodeTest, CopyOverARoutineTheCoreRanRunsTheNewOne) {
  auto board = LoadImage("dma_code");
  ASSERT_TRUE(board);
  RunToDone(*board);
  const std::uint32_t results = Symbol(*board, "dma_results");
  EXPECT_EQ(board->read_word(results), 1U) << "the old routine, run from SRAM";
  EXPECT_EQ(board->read_word(results + 4), 2U) << "the routine the DMA copied over it";
}

}  // namespace
}  // namespace quillop::sim
