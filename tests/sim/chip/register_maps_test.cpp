// The modules that run as register files, against the reference manual's
// memory-map tables (KL46P121M48SF4RM): every register at its absolute
// address, with its name, width and reset value, written here from the
// manual; and a few registers whose read-only, write-1-to-clear or
// write-0-to-clear bits the manual spells out.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <set>
#include <string>
#include <string_view>
#include <vector>

#include "fake_context.h"
#include "sim/chip/kl46z_peripherals.h"

namespace quillop::sim {
namespace {

using testing::FakeContext;

struct Row {
  std::uint32_t address;
  std::string name;
  unsigned width;
  std::uint32_t reset;
};

// The manual's rows, module by module; repeated blocks (DMA channels, AIPS
// PACRs, USB endpoints, SLCD waveforms, CoreSight IDs) are added in loops.
std::vector<Row> ManualRows() {
  std::vector<Row> rows = {
      {0x40000000, "AIPS_MPRA", 4, 0x77000000},
      {0x40000020, "AIPS_PACRA", 4, 0x50000000},
      {0x40000024, "AIPS_PACRB", 4, 0x44444444},
      {0x40000028, "AIPS_PACRC", 4, 0x44444444},
      {0x4000002C, "AIPS_PACRD", 4, 0x44444444},
      {0x40020000, "FTFA_FSTAT", 1, 0x80},
      {0x40020001, "FTFA_FCNFG", 1, 0x00},
      {0x40020002, "FTFA_FSEC", 1, 0xFE},
      {0x40020003, "FTFA_FOPT", 1, 0xFF},
      {0x40020004, "FTFA_FCCOB3", 1, 0},
      {0x40020005, "FTFA_FCCOB2", 1, 0},
      {0x40020006, "FTFA_FCCOB1", 1, 0},
      {0x40020007, "FTFA_FCCOB0", 1, 0},
      {0x40020008, "FTFA_FCCOB7", 1, 0},
      {0x40020009, "FTFA_FCCOB6", 1, 0},
      {0x4002000A, "FTFA_FCCOB5", 1, 0},
      {0x4002000B, "FTFA_FCCOB4", 1, 0},
      {0x4002000C, "FTFA_FCCOBB", 1, 0},
      {0x4002000D, "FTFA_FCCOBA", 1, 0},
      {0x4002000E, "FTFA_FCCOB9", 1, 0},
      {0x4002000F, "FTFA_FCCOB8", 1, 0},
      {0x40020010, "FTFA_FPROT3", 1, 0xFF},
      {0x40020011, "FTFA_FPROT2", 1, 0xFF},
      {0x40020012, "FTFA_FPROT1", 1, 0xFF},
      {0x40020013, "FTFA_FPROT0", 1, 0xFF},
      {0x40021000, "DMAMUX0_CHCFG0", 1, 0},
      {0x40021001, "DMAMUX0_CHCFG1", 1, 0},
      {0x40021002, "DMAMUX0_CHCFG2", 1, 0},
      {0x40021003, "DMAMUX0_CHCFG3", 1, 0},
      {0x4002F000, "I2S0_TCSR", 4, 0},
      {0x4002F008, "I2S0_TCR2", 4, 0},
      {0x4002F00C, "I2S0_TCR3", 4, 0},
      {0x4002F010, "I2S0_TCR4", 4, 0},
      {0x4002F014, "I2S0_TCR5", 4, 0},
      {0x4002F020, "I2S0_TDR0", 4, 0},
      {0x4002F060, "I2S0_TMR", 4, 0},
      {0x4002F080, "I2S0_RCSR", 4, 0},
      {0x4002F088, "I2S0_RCR2", 4, 0},
      {0x4002F08C, "I2S0_RCR3", 4, 0},
      {0x4002F090, "I2S0_RCR4", 4, 0},
      {0x4002F094, "I2S0_RCR5", 4, 0},
      {0x4002F0A0, "I2S0_RDR0", 4, 0},
      {0x4002F0E0, "I2S0_RMR", 4, 0},
      {0x4002F100, "I2S0_MCR", 4, 0},
      {0x4002F104, "I2S0_MDR", 4, 0},
      {0x4003B000, "ADC0_SC1A", 4, 0x1F},
      {0x4003B004, "ADC0_SC1B", 4, 0x1F},
      {0x4003B008, "ADC0_CFG1", 4, 0},
      {0x4003B00C, "ADC0_CFG2", 4, 0},
      {0x4003B010, "ADC0_RA", 4, 0},
      {0x4003B014, "ADC0_RB", 4, 0},
      {0x4003B018, "ADC0_CV1", 4, 0},
      {0x4003B01C, "ADC0_CV2", 4, 0},
      {0x4003B020, "ADC0_SC2", 4, 0},
      {0x4003B024, "ADC0_SC3", 4, 0},
      {0x4003B028, "ADC0_OFS", 4, 0x00000004},
      {0x4003B02C, "ADC0_PG", 4, 0x00008200},
      {0x4003B030, "ADC0_MG", 4, 0x00008200},
      {0x4003B034, "ADC0_CLPD", 4, 0x0000000A},
      {0x4003B038, "ADC0_CLPS", 4, 0x00000020},
      {0x4003B03C, "ADC0_CLP4", 4, 0x00000200},
      {0x4003B040, "ADC0_CLP3", 4, 0x00000100},
      {0x4003B044, "ADC0_CLP2", 4, 0x00000080},
      {0x4003B048, "ADC0_CLP1", 4, 0x00000040},
      {0x4003B04C, "ADC0_CLP0", 4, 0x00000020},
      {0x4003B054, "ADC0_CLMD", 4, 0x0000000A},
      {0x4003B058, "ADC0_CLMS", 4, 0x00000020},
      {0x4003B05C, "ADC0_CLM4", 4, 0x00000200},
      {0x4003B060, "ADC0_CLM3", 4, 0x00000100},
      {0x4003B064, "ADC0_CLM2", 4, 0x00000080},
      {0x4003B068, "ADC0_CLM1", 4, 0x00000040},
      {0x4003B06C, "ADC0_CLM0", 4, 0x00000020},
      {0x4003D000, "RTC_TSR", 4, 0},
      {0x4003D004, "RTC_TPR", 4, 0},
      {0x4003D008, "RTC_TAR", 4, 0},
      {0x4003D00C, "RTC_TCR", 4, 0},
      {0x4003D010, "RTC_CR", 4, 0},
      {0x4003D014, "RTC_SR", 4, 0x00000001},
      {0x4003D018, "RTC_LR", 4, 0x000000FF},
      {0x4003D01C, "RTC_IER", 4, 0x00000007},
      {0x4003F000, "DAC0_DAT0L", 1, 0},
      {0x4003F001, "DAC0_DAT0H", 1, 0},
      {0x4003F002, "DAC0_DAT1L", 1, 0},
      {0x4003F003, "DAC0_DAT1H", 1, 0},
      {0x4003F020, "DAC0_SR", 1, 0x02},
      {0x4003F021, "DAC0_C0", 1, 0},
      {0x4003F022, "DAC0_C1", 1, 0},
      // The memory-map table says 0Fh, the K-series value of a 4-bit
      // DACBFUP; here DACBFUP is bit 0 (reset 1) and bits 3..1 are reserved,
      // always 0, as the register's own figure shows.
      {0x4003F023, "DAC0_C2", 1, 0x01},
      {0x40040000, "LPTMR0_CSR", 4, 0},
      {0x40040004, "LPTMR0_PSR", 4, 0},
      {0x40040008, "LPTMR0_CMR", 4, 0},
      {0x4004000C, "LPTMR0_CNR", 4, 0},
      {0x40045000, "TSI0_GENCS", 4, 0},
      {0x40045004, "TSI0_DATA", 4, 0},
      {0x40045008, "TSI0_TSHD", 4, 0},
      {0x40053000, "LCD_GCR", 4, 0x08350003},
      {0x40053004, "LCD_AR", 4, 0},
      {0x40053008, "LCD_FDCR", 4, 0},
      {0x4005300C, "LCD_FDSR", 4, 0},
      {0x40053010, "LCD_PEN0", 4, 0},
      {0x40053014, "LCD_PEN1", 4, 0},
      {0x40053018, "LCD_BPEN0", 4, 0},
      {0x4005301C, "LCD_BPEN1", 4, 0},
      {0x40072000, "USB0_PERID", 1, 0x04},
      {0x40072004, "USB0_IDCOMP", 1, 0xFB},
      {0x40072008, "USB0_REV", 1, 0x33},
      {0x4007200C, "USB0_ADDINFO", 1, 0x01},
      {0x40072010, "USB0_OTGISTAT", 1, 0},
      {0x40072014, "USB0_OTGICR", 1, 0},
      {0x40072018, "USB0_OTGSTAT", 1, 0},
      {0x4007201C, "USB0_OTGCTL", 1, 0},
      {0x40072080, "USB0_ISTAT", 1, 0},
      {0x40072084, "USB0_INTEN", 1, 0},
      {0x40072088, "USB0_ERRSTAT", 1, 0},
      {0x4007208C, "USB0_ERREN", 1, 0},
      {0x40072090, "USB0_STAT", 1, 0},
      {0x40072094, "USB0_CTL", 1, 0},
      {0x40072098, "USB0_ADDR", 1, 0},
      {0x4007209C, "USB0_BDTPAGE1", 1, 0},
      {0x400720A0, "USB0_FRMNUML", 1, 0},
      {0x400720A4, "USB0_FRMNUMH", 1, 0},
      {0x400720A8, "USB0_TOKEN", 1, 0},
      {0x400720AC, "USB0_SOFTHLD", 1, 0},
      {0x400720B0, "USB0_BDTPAGE2", 1, 0},
      {0x400720B4, "USB0_BDTPAGE3", 1, 0},
      {0x40072100, "USB0_USBCTRL", 1, 0xC0},
      {0x40072104, "USB0_OBSERVE", 1, 0x50},
      {0x40072108, "USB0_CONTROL", 1, 0},
      {0x4007210C, "USB0_USBTRC0", 1, 0},
      {0x40072114, "USB0_USBFRMADJUST", 1, 0},
      {0x40073000, "CMP0_CR0", 1, 0},
      {0x40073001, "CMP0_CR1", 1, 0},
      {0x40073002, "CMP0_FPR", 1, 0},
      {0x40073003, "CMP0_SCR", 1, 0},
      {0x40073004, "CMP0_DACCR", 1, 0},
      {0x40073005, "CMP0_MUXCR", 1, 0},
      {0x40077000 + 0xA, "SPI1_CI", 1, 0},
      {0x40077000 + 0xB, "SPI1_C3", 1, 0},
      {0x4007C000, "LLWU_PE1", 1, 0},
      {0x4007C001, "LLWU_PE2", 1, 0},
      {0x4007C002, "LLWU_PE3", 1, 0},
      {0x4007C003, "LLWU_PE4", 1, 0},
      {0x4007C004, "LLWU_ME", 1, 0},
      {0x4007C005, "LLWU_F1", 1, 0},
      {0x4007C006, "LLWU_F2", 1, 0},
      {0x4007C007, "LLWU_F3", 1, 0},
      {0x4007C008, "LLWU_FILT1", 1, 0},
      {0x4007C009, "LLWU_FILT2", 1, 0},
      {0x4007D000, "PMC_LVDSC1", 1, 0x10},
      {0x4007D001, "PMC_LVDSC2", 1, 0x00},
      {0x4007D002, "PMC_REGSC", 1, 0x04},
      {0x4007E000, "SMC_PMPROT", 1, 0x00},
      {0x4007E001, "SMC_PMCTRL", 1, 0x00},
      {0x4007E002, "SMC_STOPCTRL", 1, 0x03},
      {0x4007E003, "SMC_PMSTAT", 1, 0x01},
      {0x4007F000, "RCM_SRS0", 1, 0x82},
      {0x4007F001, "RCM_SRS1", 1, 0x00},
      {0x4007F004, "RCM_RPFC", 1, 0x00},
      {0x4007F005, "RCM_RPFW", 1, 0x00},
      {0xF0000000, "MTB_POSITION", 4, 0},
      {0xF0000004, "MTB_MASTER", 4, 0x00000080},
      {0xF0000008, "MTB_FLOW", 4, 0},
      {0xF000000C, "MTB_BASE", 4, 0x1FFFE000},
      {0xF0000F00, "MTB_MODECTRL", 4, 0},
      {0xF0000FA0, "MTB_TAGSET", 4, 0},
      {0xF0000FA4, "MTB_TAGCLEAR", 4, 0},
      {0xF0000FB0, "MTB_LOCKACCESS", 4, 0},
      {0xF0000FB4, "MTB_LOCKSTAT", 4, 0},
      {0xF0000FB8, "MTB_AUTHSTAT", 4, 0},
      {0xF0000FBC, "MTB_DEVICEARCH", 4, 0x47700A31},
      {0xF0000FC8, "MTB_DEVICECFG", 4, 0},
      {0xF0000FCC, "MTB_DEVICETYPID", 4, 0x00000031},
      {0xF0001000, "MTBDWT_CTRL", 4, 0x2F000000},
      {0xF0001020, "MTBDWT_COMP0", 4, 0},
      {0xF0001024, "MTBDWT_MASK0", 4, 0},
      {0xF0001028, "MTBDWT_FCT0", 4, 0},
      {0xF0001030, "MTBDWT_COMP1", 4, 0},
      {0xF0001034, "MTBDWT_MASK1", 4, 0},
      {0xF0001038, "MTBDWT_FCT1", 4, 0},
      {0xF0001200, "MTBDWT_TBCTRL", 4, 0x20000000},
      {0xF0001FC8, "MTBDWT_DEVICECFG", 4, 0},
      {0xF0001FCC, "MTBDWT_DEVICETYPID", 4, 0x00000004},
      {0xF0002000, "ROM_ENTRY0", 4, 0xFFFFE003},
      {0xF0002004, "ROM_ENTRY1", 4, 0xFFFFF003},
      {0xF0002008, "ROM_ENTRY2", 4, 0xF00FD003},
      {0xF000200C, "ROM_TABLEMARK", 4, 0},
      {0xF0002FCC, "ROM_SYSACCESS", 4, 0x00000001},
      {0xF0003008, "MCM_PLASC", 2, 0x0007},
      {0xF000300A, "MCM_PLAMC", 2, 0x0001},
      {0xF000300C, "MCM_PLACR", 4, 0},
      {0xF0003040, "MCM_CPO", 4, 0},
  };
  const auto add = [&rows](std::uint32_t address, const std::string& name, unsigned width,
                           std::uint32_t reset) { rows.push_back(Row{address, name, width, reset}); };
  for (unsigned i = 0; i < 12; ++i) {
    add(0x40000040 + 4 * i, std::string("AIPS_PACR") + static_cast<char>('E' + i), 4, 0x44444444);
  }
  for (unsigned n = 0; n < 4; ++n) {
    const std::string c = std::to_string(n);
    const std::uint32_t at = 0x40008100 + 0x10 * n;
    add(at, "DMA_SAR" + c, 4, 0);
    add(at + 4, "DMA_DAR" + c, 4, 0);
    add(at + 8, "DMA_DSR_BCR" + c, 4, 0);
    add(at + 12, "DMA_DCR" + c, 4, 0);
  }
  // TPM: SC, CNT, MOD (0xFFFF), the channels, STATUS, CONF.
  for (unsigned t = 0; t < 3; ++t) {
    const std::string m = "TPM" + std::to_string(t) + "_";
    const std::uint32_t base = 0x40038000 + 0x1000 * t;
    add(base + 0x00, m + "SC", 4, 0);
    add(base + 0x04, m + "CNT", 4, 0);
    add(base + 0x08, m + "MOD", 4, 0x0000FFFF);
    for (unsigned c = 0; c < (t == 0 ? 6U : 2U); ++c) {
      add(base + 0x0C + 8 * c, m + "C" + std::to_string(c) + "SC", 4, 0);
      add(base + 0x10 + 8 * c, m + "C" + std::to_string(c) + "V", 4, 0);
    }
    add(base + 0x50, m + "STATUS", 4, 0);
    add(base + 0x84, m + "CONF", 4, 0);
  }
  for (unsigned w = 0; w < 16; ++w) {
    add(0x40053020 + 4 * w, "LCD_WF" + std::to_string(4 * w + 3) + "TO" + std::to_string(4 * w),
        4, 0);
  }
  for (unsigned i = 0; i < 2; ++i) {
    const std::string m = "I2C" + std::to_string(i) + "_";
    const std::uint32_t base = 0x40066000 + 0x1000 * i;
    const char* names[12] = {"A1", "F",   "C1", "S",   "D",    "C2",
                             "FLT", "RA", "SMB", "A2", "SLTH", "SLTL"};
    for (unsigned r = 0; r < 12; ++r) {
      add(base + r, m + names[r], 1, r == 3 ? 0x80 : r == 9 ? 0xC2 : 0x00);
    }
  }
  for (unsigned u = 1; u <= 2; ++u) {
    const std::string m = "UART" + std::to_string(u) + "_";
    const std::uint32_t base = 0x4006A000 + 0x1000 * u;
    const char* names[9] = {"BDH", "BDL", "C1", "C2", "S1", "S2", "C3", "D", "C4"};
    for (unsigned r = 0; r < 9; ++r) {
      add(base + r, m + names[r], 1, r == 1 ? 0x04 : r == 4 ? 0xC0 : 0x00);
    }
  }
  for (unsigned e = 0; e < 16; ++e) {
    add(0x400720C0 + 4 * e, "USB0_ENDPT" + std::to_string(e), 1, 0);
  }
  for (unsigned s = 0; s < 2; ++s) {
    const std::string m = "SPI" + std::to_string(s) + "_";
    const std::uint32_t base = 0x40076000 + 0x1000 * s;
    const char* names[8] = {"S", "BR", "C2", "C1", "ML", "MH", "DL", "DH"};
    for (unsigned r = 0; r < 8; ++r) {
      add(base + r, m + names[r], 1, r == 0 ? 0x20 : r == 3 ? 0x04 : 0x00);
    }
  }
  // The CoreSight identification words of the three debug components.
  struct Ids {
    std::uint32_t base;
    const char* prefix;
    std::uint8_t pid[8];
    std::uint8_t cid[4];
  };
  const Ids ids[3] = {
      {0xF0000000, "MTB_", {0x32, 0xB9, 0x0B, 0x00, 0x04, 0, 0, 0}, {0x0D, 0x90, 0x05, 0xB1}},
      {0xF0001000, "MTBDWT_", {0x00, 0xE0, 0x08, 0x00, 0x04, 0, 0, 0}, {0x0D, 0xE0, 0x05, 0xB1}},
      {0xF0002000, "ROM_", {0x14, 0xE0, 0x08, 0x00, 0x00, 0, 0, 0}, {0x0D, 0x10, 0x05, 0xB1}}};
  for (const Ids& id : ids) {
    for (unsigned i = 0; i < 8; ++i) {
      const std::uint32_t at = i < 4 ? 0xFE0 + 4 * i : 0xFD0 + 4 * (i - 4);
      add(id.base + at, std::string(id.prefix) + "PERIPHID" + std::to_string(i), 4, id.pid[i]);
    }
    for (unsigned i = 0; i < 4; ++i) {
      add(id.base + 0xFF0 + 4 * i, std::string(id.prefix) + "COMPID" + std::to_string(i), 4,
          id.cid[i]);
    }
  }
  return rows;
}

class RegisterMapsTest : public ::testing::Test {
 protected:
  RegisterMapsTest() : chip(context, BoardOptions{}) {
    // Every gate of SCGC4..SCGC7 on.
    for (std::uint32_t scgc = 0x1034; scgc <= 0x1040; scgc += 4) {
      chip.sim().write(scgc, 4, 0xFFFFFFFF);
    }
  }
  Peripheral* at(std::uint32_t address) {
    const auto& models = chip.peripherals();
    const auto it = std::find_if(models.begin(), models.end(), [address](const Peripheral* m) {
      return address - m->base() < m->size();
    });
    return it == models.end() ? nullptr : *it;
  }
  std::uint32_t read(std::uint32_t address, unsigned width) {
    Peripheral* model = at(address);
    return model == nullptr ? 0xDEADBEEF : model->read(address - model->base(), width);
  }
  void write(std::uint32_t address, unsigned width, std::uint32_t value) {
    Peripheral* model = at(address);
    ASSERT_NE(model, nullptr);
    model->write(address - model->base(), width, value);
  }
  FakeContext context;
  Kl46zPeripherals chip;
};

TEST_F(RegisterMapsTest, EveryRegisterReadsItsResetValueUnderItsName) {
  for (const Row& row : ManualRows()) {
    Peripheral* model = at(row.address);
    ASSERT_NE(model, nullptr) << row.name;
    const std::uint32_t offset = row.address - model->base();
    EXPECT_TRUE(model->clock_enabled()) << row.name;
    EXPECT_TRUE(model->decodes(offset, row.width)) << row.name;
    EXPECT_EQ(model->register_name(offset), row.name);
    EXPECT_EQ(model->read(offset, row.width), row.reset) << row.name;
  }
}

TEST_F(RegisterMapsTest, NoRegisterBeyondTheManualsRows) {
  std::set<std::uint32_t> documented;
  for (const Row& row : ManualRows()) {
    documented.insert(row.address);
  }
  for (Peripheral* model : chip.peripherals()) {
    const auto* file = dynamic_cast<const RegisterFile*>(model);
    if (file == nullptr) {
      continue;
    }
    for (const RegisterDefinition& definition : file->map().registers) {
      EXPECT_EQ(documented.count(file->base() + definition.offset), 1U)
          << file->name() << "_" << definition.name << " is not in the manual's rows";
    }
  }
}

TEST_F(RegisterMapsTest, ResetValuesComeBackWithAChipReset) {
  write(0x40038008, 4, 0x1234);  // TPM0_MOD
  write(0x4007D000, 1, 0x00);    // PMC_LVDSC1: LVDRE off
  chip.reset();
  EXPECT_EQ(read(0x40038008, 4), 0xFFFFU);
  EXPECT_EQ(read(0x4007D000, 1), 0x10U);
}

// Bits the manual makes read-only, write-1-to-clear or write-0-to-clear.
struct BitRule {
  const char* rule;
  std::uint32_t address;
  unsigned width;
  std::uint32_t write;
  std::uint32_t expect;
};

class RegisterBitsTest : public RegisterMapsTest, public ::testing::WithParamInterface<BitRule> {};

TEST_P(RegisterBitsTest, WriteFollowsTheManualsRule) {
  const BitRule& c = GetParam();
  write(c.address, c.width, c.write);
  EXPECT_EQ(read(c.address, c.width), c.expect) << c.rule;
}

INSTANTIATE_TEST_SUITE_P(
    Manual, RegisterBitsTest,
    ::testing::Values(
        // TPM0_SC: TOF is w1c (a 1 does not set it); DMA, TOIE, CPWMS, CMOD, PS stored.
        BitRule{"TPM0_SC TOF w1c", 0x40038000, 4, 0xFFFFFFFF, 0x0000017F},
        // TPM0_MOD holds 16 bits.
        BitRule{"TPM0_MOD 16 bits", 0x40038008, 4, 0xFFFF1234, 0x00001234},
        // SMC_PMSTAT is read-only: RUN stays.
        BitRule{"SMC_PMSTAT read-only", 0x4007E003, 1, 0x00, 0x01},
        // RCM_SRS0 is read-only.
        BitRule{"RCM_SRS0 read-only", 0x4007F000, 1, 0x00, 0x82},
        // PMC_REGSC: REGONS read-only, ACKISO w1c, BGEN and BGBE stored.
        BitRule{"PMC_REGSC", 0x4007D002, 1, 0xFF, 0x15},
        // I2C0_S: TCF, BUSY read-only; IICIF and ARBL w1c.
        BitRule{"I2C0_S", 0x40066003, 1, 0x00, 0x80},
        // DAC0_SR: the buffer flags clear when 0 is written.
        BitRule{"DAC0_SR w0c", 0x4003F020, 1, 0x00, 0x00},
        BitRule{"DAC0_SR 1 leaves", 0x4003F020, 1, 0xFF, 0x02},
        // FTFA_FPROT0: protection can be added (0), not removed (1).
        BitRule{"FTFA_FPROT0 w0c", 0x40020013, 1, 0x0F, 0x0F},
        // RTC_SR: TIF read-only, TCE writable.
        BitRule{"RTC_SR", 0x4003D014, 4, 0xFFFFFFFF, 0x11},
        // USB0_PERID: identification, read-only.
        BitRule{"USB0_PERID read-only", 0x40072000, 1, 0x00, 0x04},
        // ADC0_SC1A: COCO read-only.
        BitRule{"ADC0_SC1A COCO", 0x4003B000, 4, 0xFF, 0x7F},
        // LPTMR0_CSR: TCF w1c.
        BitRule{"LPTMR0_CSR TCF", 0x40040000, 4, 0xFF, 0x7F},
        // ROM_ENTRY0 is read-only.
        BitRule{"ROM_ENTRY0 read-only", 0xF0002000, 4, 0, 0xFFFFE003}));

TEST_F(RegisterMapsTest, AFlagClearedStaysClearedUntilReset) {
  write(0x40020013, 1, 0x0F);  // FTFA_FPROT0
  write(0x40020013, 1, 0xFF);
  EXPECT_EQ(read(0x40020013, 1), 0x0FU);
  write(0x4003D018, 4, 0x00);  // RTC_LR: every lock closed
  write(0x4003D018, 4, 0xFF);
  EXPECT_EQ(read(0x4003D018, 4), 0x87U);
}

Peripheral* Named(Kl46zPeripherals& chip, std::string_view name) {
  const auto& models = chip.peripherals();
  const auto it = std::find_if(models.begin(), models.end(),
                               [name](const Peripheral* m) { return m->name() == name; });
  return it == models.end() ? nullptr : *it;
}

// A module whose gate is off is not clocked (the bus faults on it); modules
// on no gate always are.
TEST(RegisterMapsGateTest, GatesFromTheSimDecide) {
  FakeContext context;
  Kl46zPeripherals chip(context, BoardOptions{});
  struct Gate {
    const char* module;
    std::uint32_t scgc;  // SIM offset
    unsigned bit;
  };
  const Gate gates[] = {
      {"I2C0", 0x1034, 6},   {"I2C1", 0x1034, 7},    {"UART1", 0x1034, 11}, {"UART2", 0x1034, 12},
      {"USB0", 0x1034, 18},  {"CMP0", 0x1034, 19},   {"SPI0", 0x1034, 22},  {"SPI1", 0x1034, 23},
      {"LPTMR0", 0x1038, 0}, {"TSI0", 0x1038, 5},    {"SLCD", 0x1038, 19},  {"FTFA", 0x103C, 0},
      {"DMAMUX0", 0x103C, 1}, {"I2S0", 0x103C, 15},  {"TPM0", 0x103C, 24},  {"TPM1", 0x103C, 25},
      {"TPM2", 0x103C, 26},  {"ADC0", 0x103C, 27},   {"RTC", 0x103C, 29},   {"DAC0", 0x103C, 31},
      {"DMA", 0x1040, 8}};
  for (const Gate& g : gates) {
    Peripheral* file = Named(chip, g.module);
    ASSERT_NE(file, nullptr) << g.module;
    const std::uint32_t scgc = chip.sim().read(g.scgc, 4);
    chip.sim().write(g.scgc, 4, scgc | (1U << g.bit));
    EXPECT_TRUE(file->clock_enabled()) << g.module;
    chip.sim().write(g.scgc, 4, scgc & ~(1U << g.bit));
    EXPECT_FALSE(file->clock_enabled()) << g.module;
    chip.sim().write(g.scgc, 4, scgc);
  }
  EXPECT_TRUE(chip.rcm().clock_enabled());
  for (const char* ungated : {"AIPS", "LLWU", "PMC", "SMC", "MTB", "MTBDWT", "ROM", "MCM"}) {
    Peripheral* file = Named(chip, ungated);
    ASSERT_NE(file, nullptr) << ungated;
    for (std::uint32_t scgc = 0x1034; scgc <= 0x1040; scgc += 4) {
      chip.sim().write(scgc, 4, 0);
    }
    EXPECT_TRUE(file->clock_enabled()) << ungated;
  }
}

// After reset FTF and DMA are clocked (SCGC6, SCGC7 reset values); the
// others are not.
TEST(RegisterMapsGateTest, ResetGates) {
  FakeContext context;
  Kl46zPeripherals chip(context, BoardOptions{});
  EXPECT_TRUE(chip.ftfa().clock_enabled());
  EXPECT_TRUE(Named(chip, "DMA")->clock_enabled());
  EXPECT_FALSE(Named(chip, "TPM0")->clock_enabled());
  EXPECT_FALSE(Named(chip, "UART1")->clock_enabled());
}

// Inside a module's slot, offsets the manual lists nothing at are holes
// (checked where the module's model draws them).
TEST_F(RegisterMapsTest, HolesInsideSlotsDoNotDecode) {
  const std::uint32_t holes[] = {
      0x40000004,  // AIPS, between MPRA and PACRA
      0x400FF018,  // GPIOA, past PDDR
      0xF80FF018,  // FGPIOA, past PDDR
      0xF0003000,  // MCM, below PLASC
  };
  for (const std::uint32_t address : holes) {
    Peripheral* model = at(address);
    ASSERT_NE(model, nullptr) << std::hex << address;
    EXPECT_FALSE(model->decodes(address - model->base(), 1)) << std::hex << address;
  }
}

// The FGPIO alias and GPIO are one set of registers.
TEST_F(RegisterMapsTest, FgpioAndGpioShareState) {
  write(0xF80FF114, 4, 1U << 29);  // FGPIOE_PDDR
  write(0xF80FF104, 4, 1U << 29);  // FGPIOE_PSOR
  EXPECT_EQ(read(0x400FF114, 4), 1U << 29);  // GPIOE_PDDR
  EXPECT_EQ(read(0x400FF100, 4), 1U << 29);  // GPIOE_PDOR
  write(0x400FF108, 4, 1U << 29);            // GPIOE_PCOR
  EXPECT_EQ(read(0xF80FF100, 4), 0U);        // FGPIOE_PDOR
  EXPECT_EQ(at(0xF80FF100)->base(), 0xF80FF100U);
  EXPECT_EQ(at(0xF80FF100)->register_name(0x00), "FGPIOE_PDOR");
  EXPECT_EQ(at(0xF80FF114)->register_name(0x14), "FGPIOE_PDDR");
}

}  // namespace
}  // namespace quillop::sim
