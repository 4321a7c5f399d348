// The serial modules on the board, driven by small images of ours: UART2's
// frames last 10 × 16 × SBR bus cycles and its receive interrupt reaches
// the core through IRQ 14; I2C0's bytes last 9 SCL periods, end in IRQ 8,
// and the board's sensors answer at their addresses; SPI0's bytes last 8
// bit times of bus clock / divisor, end in IRQ 10, and read 0xFF from an
// empty bus; DMA0 copies from flash and feeds UART2 both ways through
// DMAMUX0, with its done interrupts on IRQ 0..2.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <stdexcept>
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

constexpr std::uint32_t kUart2D = 0x4006C007;

std::string ReadString(Board& board, std::string_view symbol, std::size_t length) {
  std::string text(length, '\0');
  std::vector<std::uint8_t> bytes(length);
  EXPECT_TRUE(board.read_memory(Symbol(board, symbol), bytes));
  text.assign(bytes.begin(), bytes.end());
  return text;
}

struct Uart2Case {
  std::uint32_t clkdiv1;
  std::uint32_t sbr;
  Cycles frame;  // core cycles: 10 bits × 16 × SBR × (OUTDIV4 + 1)
};

class Uart2LoopTest : public ::testing::TestWithParam<Uart2Case> {};

TEST_P(Uart2LoopTest, FramesFollowTheBusClockAndComeBackThroughIrq14) {
  const Uart2Case& c = GetParam();
  auto board = LoadImage("uart2");
  ASSERT_TRUE(board);
  WriteWord(*board, "uart_clkdiv1", c.clkdiv1);
  WriteWord(*board, "uart_sbr", c.sbr);
  std::vector<Cycles> sent;
  std::vector<std::string> names;
  board->add_access_listener([&](const RegisterAccess& access) {
    if (access.address == kUart2D) {
      names.emplace_back(access.name);
      if (access.write) {
        sent.push_back(access.when);
      }
    }
  });
  RunToDone(*board);
  EXPECT_EQ(ReadString(*board, "uart_received", 5), "Loop!");
  EXPECT_EQ(board->stats().exceptions[16 + 14].entries, 5U);
  ASSERT_EQ(sent.size(), 5U);
  // From the second byte on, each waits for the shifter: a frame apart,
  // give or take the polling loop (8 cycles) and a receive handler.
  const Cycles poll = 8, handler = 48;
  for (std::size_t i = 2; i < sent.size(); ++i) {
    EXPECT_GE(sent[i] - sent[i - 1], c.frame - poll) << "byte " << i;
    EXPECT_LE(sent[i] - sent[i - 1], c.frame + handler) << "byte " << i;
  }
  EXPECT_GE(sent[4] - sent[1], 3 * c.frame - poll);
  EXPECT_EQ(names.front(), "UART2_D");
  EXPECT_TRUE(board->warnings().empty()) << board->warnings().front();
}

INSTANTIATE_TEST_SUITE_P(Dividers, Uart2LoopTest,
                         ::testing::Values(Uart2Case{0x00010000, 4, Cycles{10} * 16 * 4 * 2},
                                           Uart2Case{0x00000000, 4, Cycles{10} * 16 * 4},
                                           Uart2Case{0x00030000, 3, Cycles{10} * 16 * 3 * 4}));

// Each UART's frames reach the terminal on its own line (UART0 on PTA2,
// UART1 on PTE0, UART2 on PTD3 as the image muxes them), and each terminal's
// frames reach only its UART's receiver: three conversations at once, apart.
TEST(UartTerminals, EachUartTalksWithItsOwnTerminalAtOnce) {
  auto board = LoadImage("uarts");
  ASSERT_TRUE(board);
  std::array<std::string, Board::kSerialPorts> heard;
  for (unsigned port = 0; port < Board::kSerialPorts; ++port) {
    board->add_terminal_listener(port, [&heard, port](std::uint8_t byte, Cycles, bool framing_error) {
      EXPECT_FALSE(framing_error) << "UART" << port;
      heard[port].push_back(static_cast<char>(byte));
    });
  }
  const auto all_in = [&](const std::array<std::string, 3>& want) {
    return [&board, want] {
      for (unsigned port = 0; port < Board::kSerialPorts; ++port) {
        if (board->transcript(port).size() < want[port].size()) return false;
      }
      return true;
    };
  };
  const std::array<std::string, 3> banners = {"UART0 here\r\n", "UART1 here\r\n", "UART2 here\r\n"};
  board->run_for(0.2, all_in(banners));
  for (unsigned port = 0; port < Board::kSerialPorts; ++port) {
    EXPECT_EQ(board->transcript(port), banners[port]) << "UART" << port;
  }
  EXPECT_EQ(board->transcript(), banners[0]) << "the UART0 calls are port 0's";

  const std::array<std::string, 3> keys = {"zero", std::string("one\0\xFF", 5), "two, three"};
  for (unsigned port = 0; port < Board::kSerialPorts; ++port) board->terminal_send(port, keys[port]);
  EXPECT_EQ(board->terminal_pending(1), keys[1].size());
  const std::array<std::string, 3> echoed = {banners[0] + keys[0], banners[1] + keys[1], banners[2] + keys[2]};
  board->run_for(0.2, all_in(echoed));
  for (unsigned port = 0; port < Board::kSerialPorts; ++port) {
    EXPECT_EQ(board->transcript(port), echoed[port]) << "UART" << port;
    EXPECT_EQ(heard[port], echoed[port]) << "UART" << port;
    EXPECT_EQ(board->terminal_pending(port), 0U);
  }
  EXPECT_TRUE(board->warnings().empty()) << board->warnings().front();
  EXPECT_THROW(board->terminal_send(3, "x"), std::out_of_range);
  EXPECT_THROW((void)board->transcript(3), std::out_of_range);
}

// A receiver samples at its own rate: a UART1 terminal at 19200 baud against
// the firmware's 9638 garbles UART1's bytes and says so, naming UART1,
// while UART0 and UART2 talk on unharmed.
TEST(UartTerminals, AHostBaudMismatchOnOnePortGarblesOnlyThatPort) {
  BoardOptions options;
  options.uart1_host_baud = 19200;
  auto board = LoadImage("uarts", options);
  ASSERT_TRUE(board);
  board->run_for(0.1);
  EXPECT_EQ(board->transcript(0), "UART0 here\r\n");
  EXPECT_EQ(board->transcript(2), "UART2 here\r\n");
  EXPECT_NE(board->transcript(1).substr(0, 5), "UART1");
  ASSERT_EQ(board->warnings().size(), 1U);
  EXPECT_EQ(board->warnings()[0].rfind("UART1 runs at 9637.6 baud, the terminal at 19200 baud (-49.8 %)", 0), 0U)
      << board->warnings()[0];
}

// A reset stops the transmitter where it is: the rest of the frame it was
// shifting never reaches the line, which goes idle. UART1's terminal gets
// the bytes before it whole, the cut one as its leading bits then idle
// (ones), then the restarted firmware's banner intact.
TEST(UartTerminals, AResetMidFrameCutsUart1sFrameOnItsLine) {
  auto board = LoadImage("uarts");
  ASSERT_TRUE(board);
  std::vector<bool> framing_errors;
  board->add_terminal_listener(1, [&](std::uint8_t, Cycles, bool framing_error) {
    framing_errors.push_back(framing_error);
  });
  board->run_for(0.2, [&] { return board->transcript(1).size() == 3; });
  ASSERT_EQ(board->transcript(1), "UAR");
  board->run_for(0.0005);  // half of the fourth frame
  board->reset();
  board->run_for(0.2, [&] { return board->transcript(1).size() >= 16; });
  board->run_for(0.005);
  const std::string& got = board->transcript(1);
  ASSERT_EQ(got.size(), 16U) << got;
  EXPECT_EQ(got.substr(0, 3), "UAR");
  EXPECT_EQ(got.substr(4), "UART1 here\r\n");
  bool leading_bits_then_idle = false;
  for (unsigned sent = 1; sent < 8; ++sent) {
    const unsigned low = (1U << sent) - 1U;
    leading_bits_then_idle = leading_bits_then_idle ||
                             static_cast<std::uint8_t>(got[3]) == (('T' & low) | (0xFFU & ~low));
  }
  EXPECT_TRUE(leading_bits_then_idle) << static_cast<unsigned>(static_cast<std::uint8_t>(got[3]));
  EXPECT_EQ(std::count(framing_errors.begin(), framing_errors.end(), true), 0);
  EXPECT_EQ(board->transcript(0), "UART0 here\r\nUART0 here\r\n");
}

constexpr std::uint32_t kI2c0S = 0x40066003, kI2c0D = 0x40066004;

TEST(I2c0Test, SensorsAnswerWhoAmIAndAnEmptyAddressNaks) {
  auto board = LoadImage("i2c");
  ASSERT_TRUE(board);
  std::vector<Cycles> data_writes, flag_clears;
  board->add_access_listener([&](const RegisterAccess& access) {
    if (access.write && access.address == kI2c0D) {
      data_writes.push_back(access.when);
      EXPECT_EQ(access.name, "I2C0_D");
    }
    if (access.write && access.address == kI2c0S) {
      flag_clears.push_back(access.when);
    }
  });
  RunToDone(*board);
  const std::uint32_t results = Symbol(*board, "i2c_results");
  EXPECT_EQ(board->read_word(results) & 0xFFFFFF, 0x01C41AU) << "0x1A, 0xC4, RXAK = 1";
  // Three bytes sent and one received per register read, and the probe.
  EXPECT_EQ(board->stats().exceptions[16 + 8].entries, 9U);
  // After reset the bus runs at 20.97 MHz / 2: a byte is 9 × 80 bus cycles,
  // 1440 core cycles; the handler clears IICIF a few cycles after entry.
  ASSERT_FALSE(data_writes.empty());
  ASSERT_FALSE(flag_clears.empty());
  EXPECT_GE(flag_clears.front() - data_writes.front(), 1440U);
  EXPECT_LE(flag_clears.front() - data_writes.front(), 1440U + 40U);
  EXPECT_TRUE(board->warnings().empty()) << board->warnings().front();
}

constexpr std::uint32_t kSpi0Dl = 0x40076006;

TEST(Spi0Test, EmptyBusReadsAllOnesAtTheBusClockRate) {
  auto board = LoadImage("spi");
  ASSERT_TRUE(board);
  std::vector<Cycles> reads;
  board->add_access_listener([&](const RegisterAccess& access) {
    if (!access.write && access.address == kSpi0Dl) {
      reads.push_back(access.when);
      EXPECT_EQ(access.name, "SPI0_DL");
    }
  });
  RunToDone(*board);
  EXPECT_EQ(board->read_word(Symbol(*board, "spi_received")) & 0xFFFFFF, 0xFFFFFFU);
  EXPECT_EQ(board->stats().exceptions[16 + 10].entries, 3U);
  // Back-to-back bytes: 8 bits × divisor 8 bus cycles, 2 core cycles each
  // after reset; the handler reads at the same point of each.
  ASSERT_EQ(reads.size(), 3U);
  for (std::size_t i = 1; i < reads.size(); ++i) {
    EXPECT_NEAR(static_cast<double>(reads[i] - reads[i - 1]), 128.0, 4.0) << "byte " << i;
  }
  EXPECT_TRUE(board->warnings().empty()) << board->warnings().front();
}

constexpr std::uint32_t kUart2C2 = 0x4006C003, kDma2Dsr = 0x4000812B;

TEST(Dma0Test, CopiesFromFlashAndFeedsUart2BothWays) {
  auto board = LoadImage("dma");
  ASSERT_TRUE(board);
  Cycles uart_on = 0, rx_done = 0;
  board->add_access_listener([&](const RegisterAccess& access) {
    if (access.write && access.address == kUart2C2) {
      uart_on = access.when;
    }
    if (access.write && access.address == kDma2Dsr) {
      rx_done = access.when;
      EXPECT_EQ(access.name, "DMA_DSR_BCR2");
    }
  });
  RunToDone(*board);
  EXPECT_EQ(ReadString(*board, "dma_copy", 16), "DMA to UART2 ok!");
  EXPECT_EQ(ReadString(*board, "dma_received", 16), "DMA to UART2 ok!");
  EXPECT_EQ(ReadWord(*board, "dma_done"), 7U);
  for (unsigned channel = 0; channel < 3; ++channel) {
    EXPECT_EQ(board->stats().exceptions[16 + channel].entries, 1U) << channel;
  }
  // The idle preamble and 16 frames of 10 × 16 bus cycles (SBR 1), two
  // core cycles each, before the last byte is in.
  const Cycles frame = Cycles{10} * 16 * 2;
  EXPECT_GE(rx_done - uart_on, 17 * frame);
  EXPECT_LE(rx_done - uart_on, 17 * frame + 100);
  EXPECT_TRUE(board->warnings().empty()) << board->warnings().front();
}

}  // namespace
}  // namespace quillop::sim
