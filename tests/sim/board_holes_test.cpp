// Holes inside the windows of the modules the board models: a load from an
// address of a module's slot where the module's memory map
// (KL46P121M48SF4RM) lists no register is a bus fault (HardFault), as it is
// in the modules that run as register files and where the chip's map has
// nothing; a load from a register the map lists answers, whatever its
// module. An image of ours loads from each address with all clock gates
// on and notes whether it faulted.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "tests/sim/test_image.h"

namespace quillop::sim {
namespace {

using testing::LoadImage;
using testing::RunToDone;
using testing::Symbol;

struct Probe {
  std::uint32_t address;
  unsigned width;
  bool faults;
  const char* what;
};

// Per module: its last register (or one past a gap) answers, the first
// address after it or in the gap faults.
const std::vector<Probe>& Probes() {
  static const std::vector<Probe> probes = {
      {0x40047000, 4, false, "SIM_SOPT1"},
      {0x40047008, 4, true, "SIM: between SOPT1CFG and SOPT2"},
      {0x40048060, 4, false, "SIM_UIDL"},
      {0x40048064, 4, true, "SIM: after UIDL"},
      {0x40048104, 4, false, "SIM_SRVCOP"},
      {0x40048108, 4, true, "SIM: after SRVCOP"},
      {0x40064008, 1, false, "MCG_SC"},
      {0x40064007, 1, true, "MCG: between S and SC"},
      {0x4006400F, 1, false, "MCG_C10"},
      {0x40064010, 1, true, "MCG: after C10"},
      {0x40065000, 1, false, "OSC0_CR"},
      {0x40065001, 1, true, "OSC0: after CR"},
      {0x400490A0, 4, false, "PORTA_ISFR"},
      {0x40049088, 4, true, "PORTA: between GPCHR and ISFR"},
      {0x400FF014, 4, false, "GPIOA_PDDR"},
      {0x400FF018, 4, true, "GPIOA: after PDDR"},
      {0x400370E4, 4, false, "PIT_LTMR64L"},
      {0x40037004, 4, true, "PIT: after MCR"},
      {0x4003711C, 4, false, "PIT_TFLG1"},
      {0x40037120, 4, true, "PIT: after TFLG1"},
      {0x4006A008, 4, false, "UART0_MA1..C5, one word"},
      {0x4006A00C, 1, true, "UART0: after C5"},
      {0x4006B008, 1, false, "UART1_C4"},
      {0x4006B009, 1, true, "UART1: after C4"},
      {0x4006600B, 1, false, "I2C0_SLTL"},
      {0x4006600C, 1, true, "I2C0: after SLTL"},
      {0x40076007, 1, false, "SPI0_DH"},
      {0x4007600A, 1, true, "SPI0: CI is SPI1's only"},
      {0x4007700B, 1, false, "SPI1_C3"},
      {0x4007700C, 1, true, "SPI1: after C3"},
      {0x4000813C, 4, false, "DMA_DCR3"},
      {0x40008000, 4, true, "DMA: before SAR0"},
      {0x40008140, 4, true, "DMA: after DCR3"},
      {0x40021003, 1, false, "DMAMUX0_CHCFG3"},
      {0x40021004, 1, true, "DMAMUX0: after CHCFG3"},
      {0x40038034, 4, false, "TPM0_C5V"},
      {0x40038084, 4, false, "TPM0_CONF"},
      {0x40038088, 4, true, "TPM0: after CONF"},
      {0x40039018, 4, false, "TPM1_C1V"},
      {0x4003901C, 4, true, "TPM1: no channel 2"},
      {0x4003B04C, 4, false, "ADC0_CLP0"},
      {0x4003B050, 4, true, "ADC0: between CLP0 and CLMD"},
      {0x4003B06C, 4, false, "ADC0_CLM0"},
      {0x4003B070, 4, true, "ADC0: after CLM0"},
      {0x4003D01C, 4, false, "RTC_IER"},
      {0x4003D020, 4, true, "RTC: after IER"},
      {0x4003F023, 1, false, "DAC0_C2"},
      {0x4003F004, 1, true, "DAC0: after DAT1H"},
      {0x4003F024, 1, true, "DAC0: after C2"},
      {0x4004000C, 4, false, "LPTMR0_CNR"},
      {0x40040010, 4, true, "LPTMR0: after CNR"},
      {0x40045008, 4, false, "TSI0_TSHD"},
      {0x4004500C, 4, true, "TSI0: after TSHD"},
      {0x4005305C, 4, false, "LCD_WF63TO60"},
      {0x40053060, 4, true, "SLCD: after WF63TO60"},
      {0x40073005, 1, false, "CMP0_MUXCR"},
      {0x40073006, 1, true, "CMP0: after MUXCR"},
      {0x4007C009, 1, false, "LLWU_FILT2"},
      {0x4007C00A, 1, true, "LLWU: after FILT2"},
      {0x4007D002, 1, false, "PMC_REGSC"},
      {0x4007D003, 1, true, "PMC: after REGSC"},
      {0x4007E003, 1, false, "SMC_PMSTAT"},
      {0x4007E004, 1, true, "SMC: after PMSTAT"},
      {0x4007F005, 1, false, "RCM_RPFW"},
      {0x4007F002, 1, true, "RCM: between SRS1 and RPFC"},
      {0x40020013, 1, false, "FTFA_FPROT0"},
      {0x40020014, 1, true, "FTFA: after FPROT0"},
      {0x4002F004, 4, true, "I2S0 (register file): between TCSR and TCR2"},
      {0xF0003000, 4, true, "MCM (register file): before PLASC"},
      {0x40074000, 4, true, "an empty slot of the map"},
  };
  return probes;
}

TEST(BoardHolesTest, AHoleInAModulesWindowFaultsAndEveryListedRegisterAnswers) {
  auto board = LoadImage("probes");
  ASSERT_TRUE(board);
  const std::vector<Probe>& probes = Probes();
  std::vector<std::uint32_t> words = {static_cast<std::uint32_t>(probes.size())};
  for (const Probe& probe : probes) {
    words.push_back(probe.address);
    words.push_back(probe.width);
  }
  std::vector<std::uint8_t> bytes;
  for (std::uint32_t word : words) {
    for (unsigned i = 0; i < 4; ++i) {
      bytes.push_back(static_cast<std::uint8_t>(word >> (8 * i)));
    }
  }
  ASSERT_TRUE(board->write_memory(Symbol(*board, "probes"), bytes));
  RunToDone(*board);
  const std::uint32_t outcome = Symbol(*board, "outcome");
  for (std::size_t i = 0; i < probes.size(); ++i) {
    EXPECT_EQ(board->read_word(outcome + 4 * static_cast<std::uint32_t>(i)), probes[i].faults ? 1U : 0U)
        << probes[i].what << (probes[i].faults ? " should fault" : " should answer");
  }
}

}  // namespace
}  // namespace quillop::sim
