// The register-file rules on a small module of our own: what a write does
// to writable, read-only, write-1-to-clear and write-0-to-clear bits, how
// byte lanes reach 8-bit and 32-bit registers, where the holes are, the
// clock gate and the once-per-run warning.
#include "sim/chip/register_file.h"

#include <gtest/gtest.h>

#include "fake_context.h"

namespace quillop::sim {
namespace {

using testing::FakeContext;

RegisterDefinition Definition(const char* name, std::uint32_t offset, unsigned size, std::uint32_t reset,
                  std::uint32_t writable, std::uint32_t w1c = 0, std::uint32_t w0c = 0,
                  std::uint8_t widths = kAnyAccess) {
  RegisterDefinition definition;
  definition.name = name;
  definition.offset = offset;
  definition.size = size;
  definition.reset = reset;
  definition.writable = writable;
  definition.w1c = w1c;
  definition.w0c = w0c;
  definition.widths = widths;
  return definition;
}

// A word register with every kind of bit, four byte registers, a gap, and
// a word-only register.
RegisterMap TestMap() {
  RegisterMap map;
  map.name = "TST";
  map.base = 0x40050000;
  map.gate = ClockGate::kTpm0;
  map.registers = {
      Definition("CTRL", 0x00, 4, 0xA5000F0F, 0x0000FFFF, 0x0F000000, 0xF0000000),
      Definition("B0", 0x04, 1, 0x11, 0xFF), Definition("B1", 0x05, 1, 0x22, 0x0F),
      Definition("B2", 0x06, 1, 0x33, 0x00), Definition("B3", 0x07, 1, 0x44, 0xFF, 0x00),
      Definition("WORD", 0x10, 4, 0x12345678, 0xFFFFFFFF, 0, 0, kWordAccess)};
  return map;
}

class RegisterFileTest : public ::testing::Test {
 protected:
  RegisterFileTest() : file(context, TestMap(), [this] { return gate; }) {}
  FakeContext context;
  bool gate = true;
  RegisterFile file;
};

TEST_F(RegisterFileTest, WriteKeepsReadOnlyBitsAndClearsFlagsByTheirRule) {
  // Writable bits take the value, read-only bits (23..16) keep theirs,
  // w1c bits (27..24) clear where a 1 is written, w0c bits (31..28) where a 0 is.
  file.write(0x00, 4, 0x840F1234);
  EXPECT_EQ(file.read(0x00, 4), 0x81001234U);
  file.write(0x00, 4, 0x00000000);
  EXPECT_EQ(file.read(0x00, 4), 0x01000000U);
}

TEST_F(RegisterFileTest, NarrowAccessesReachOnlyTheirLanes) {
  file.write(0x01, 1, 0xEE);  // CTRL bits 15..8 only
  EXPECT_EQ(file.read(0x00, 4), 0xA500EE0FU);
  EXPECT_EQ(file.read(0x02, 2), 0xA500U);
  // A word over four byte registers reaches each, least significant first.
  EXPECT_EQ(file.read(0x04, 4), 0x44332211U);
  file.write(0x04, 4, 0xFFFFFFFF);
  EXPECT_EQ(file.read(0x04, 4), 0xFF332FFFU);
  EXPECT_EQ(file.read(0x05, 1), 0x2FU);
}

TEST_F(RegisterFileTest, HolesAndForbiddenWidthsDoNotDecode) {
  EXPECT_TRUE(file.decodes(0x00, 4));
  EXPECT_TRUE(file.decodes(0x07, 1));
  EXPECT_FALSE(file.decodes(0x08, 4));   // between registers
  EXPECT_FALSE(file.decodes(0x0C, 1));
  EXPECT_FALSE(file.decodes(0x800, 4));  // inside the slot, past the last register
  EXPECT_TRUE(file.decodes(0x10, 4));
  EXPECT_FALSE(file.decodes(0x10, 1));   // word-only
  EXPECT_FALSE(file.decodes(0x12, 2));
  EXPECT_EQ(file.register_name(0x06), "TST_B2");
  EXPECT_EQ(file.register_name(0x13), "TST_WORD");
  EXPECT_EQ(file.register_name(0x08), "");
}

TEST_F(RegisterFileTest, ResetRestoresTheResetValues) {
  file.write(0x00, 4, 0);
  file.write(0x10, 4, 0);
  file.reset();
  EXPECT_EQ(file.read(0x00, 4), 0xA5000F0FU);
  EXPECT_EQ(file.read(0x10, 4), 0x12345678U);
}

TEST_F(RegisterFileTest, TheGateDecidesWhetherTheModuleIsClocked) {
  EXPECT_TRUE(file.clock_enabled());
  gate = false;
  EXPECT_FALSE(file.clock_enabled());
}

TEST_F(RegisterFileTest, WarnsOncePerRunNamingTheModule) {
  EXPECT_TRUE(context.warnings.empty());
  file.read(0x00, 4);
  file.write(0x04, 1, 0);
  file.reset();  // a chip reset is not a new run
  file.read(0x10, 4);
  ASSERT_EQ(context.warnings.size(), 1U);
  EXPECT_EQ(context.warnings[0], "TST has no functional model on this board: registers only");
}

TEST(RegisterFileMapTest, OverlappingOrMisplacedRegistersAreRejected) {
  FakeContext context;
  RegisterMap overlap = TestMap();
  overlap.registers.push_back(Definition("BAD", 0x06, 2, 0, 0));
  EXPECT_THROW(RegisterFile(context, overlap), std::logic_error);
  RegisterMap outside = TestMap();
  outside.registers.push_back(Definition("BAD", 0x1000, 4, 0, 0));
  EXPECT_THROW(RegisterFile(context, outside), std::logic_error);
}

}  // namespace
}  // namespace quillop::sim
