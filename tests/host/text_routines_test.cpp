// The console text routines against a fake console: PutChar appends to what
// the terminal saw, GetChar takes the next scripted key.
#include <gtest/gtest.h>

#include <cstring>
#include <deque>
#include <memory>
#include <ostream>
#include <string>
#include <vector>

#include "drivers/driver_data.h"
#include "drivers/text_routines.h"

namespace {

std::string g_printed;
std::deque<Int8> g_keys;

}  // namespace

extern "C" void PutChar(Int8 character) { g_printed.push_back(character); }

extern "C" Int8 GetChar(void) {
  if (g_keys.empty()) {
    ADD_FAILURE() << "GetChar called with no key left";
    return '\r';  // ends any line, so the routine under test returns
  }
  const Int8 key = g_keys.front();
  g_keys.pop_front();
  return key;
}

namespace {

struct Console : ::testing::Test {
  void SetUp() override {
    g_printed.clear();
    g_keys.clear();
  }
  static void Type(const std::string& keys) { g_keys.assign(keys.begin(), keys.end()); }
  static std::string KeysLeft() { return {g_keys.begin(), g_keys.end()}; }
};

// ---- PutStringSB

struct PutStringCase {
  const char* text;
  UInt32 capacity;
  const char* printed;
};

void PrintTo(const PutStringCase& c, std::ostream* os) {
  *os << '"' << c.text << "\" capacity " << c.capacity;
}

class PutStringSBTest : public Console, public ::testing::WithParamInterface<PutStringCase> {};

TEST_P(PutStringSBTest, PrintsAtMostCapacityMinusOneUpToTheNul) {
  const PutStringCase& c = GetParam();
  PutStringSB(c.text, c.capacity);
  EXPECT_EQ(g_printed, c.printed);
}

INSTANTIATE_TEST_SUITE_P(Capacities, PutStringSBTest,
                         ::testing::Values(PutStringCase{"abc", 4, "abc"},     //
                                           PutStringCase{"abc", 3, "ab"},      //
                                           PutStringCase{"abc", 2, "a"},       //
                                           PutStringCase{"abc", 1, ""},        //
                                           PutStringCase{"abc", 0, "abc"},     // no bound
                                           PutStringCase{"abc", 100, "abc"},   //
                                           PutStringCase{"", 0, ""},           //
                                           PutStringCase{"", 1, ""},           //
                                           PutStringCase{"", 50, ""},          //
                                           PutStringCase{"a\0b", 4, "a"},      // stops at NUL
                                           PutStringCase{"\r\n", 3, "\r\n"}));

// With a capacity that leaves no room for a NUL, the routine must stop inside
// the buffer (an exact-size heap buffer, so ASan sees any read beyond it).
TEST_F(Console, PutStringSBReadsNothingBeyondTheCapacity) {
  const auto buffer = std::make_unique<Int8[]>(4);
  std::memcpy(buffer.get(), "wxyz", 4);
  PutStringSB(buffer.get(), 4);
  EXPECT_EQ(g_printed, "wxy");
}

// ---- GetStringSB

struct GetStringCase {
  const char* name;
  UInt32 capacity;
  std::string typed;
  std::string stored;  // buffer contents up to and including the NUL
  std::string echoed;
  std::string left;  // keys not consumed
};

void PrintTo(const GetStringCase& c, std::ostream* os) { *os << c.name; }

class GetStringSBTest : public Console, public ::testing::WithParamInterface<GetStringCase> {};

// The buffer is an exact-size heap allocation: ASan reports any store beyond
// it, and the bytes not written keep their fill.
TEST_P(GetStringSBTest, StoresTheLineWithinTheBufferAndEchoesWhileThereIsRoom) {
  const GetStringCase& c = GetParam();
  Type(c.typed);
  std::unique_ptr<Int8[]> buffer(new Int8[c.capacity]);
  std::memset(buffer.get(), '#', c.capacity);

  GetStringSB(buffer.get(), c.capacity);

  const std::string whole(buffer.get(), c.capacity);
  EXPECT_EQ(whole.substr(0, c.stored.size()), c.stored);
  EXPECT_EQ(whole.substr(c.stored.size()), std::string(c.capacity - c.stored.size(), '#'));
  EXPECT_EQ(g_printed, c.echoed);
  EXPECT_EQ(KeysLeft(), c.left);
}

using namespace std::string_literals;

INSTANTIATE_TEST_SUITE_P(
    Lines, GetStringSBTest,
    ::testing::Values(
        GetStringCase{"ShortLine", 5, "ab\rZ", "ab\0"s, "ab\r", "Z"},
        GetStringCase{"FillsExactly", 5, "abcd\rZ", "abcd\0"s, "abcd", "Z"},
        GetStringCase{"OverlongLine", 5, "abcdef\rZ", "abcd\0"s, "abcd", "Z"},
        GetStringCase{"CarriageReturnFirst", 5, "\rZ", "\0"s, "\r", "Z"},
        GetStringCase{"CapacityTwo", 2, "xyz\rZ", "x\0"s, "x", "Z"},
        GetStringCase{"CapacityTwoEmpty", 2, "\r", "\0"s, "\r", ""},
        GetStringCase{"OtherControlsAreLetters", 6, "\b\x7f\n\0\rZ"s, "\b\x7f\n\0\0"s,
                      "\b\x7f\n\0\r"s, "Z"},
        GetStringCase{"CapacityOneReadsSilently", 1, "ab\rZ", "\0"s, "", "Z"},
        GetStringCase{"CapacityZeroStoresNothing", 0, "ab\rZ", "", "", "Z"}),
    [](const ::testing::TestParamInfo<GetStringCase>& line) { return line.param.name; });

// ---- Numbers

struct NumberCase {
  UInt32 value;
  const char* printed;
};

void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.value; }

class PutNumHexTest : public Console, public ::testing::WithParamInterface<NumberCase> {};
TEST_P(PutNumHexTest, PrintsEightUppercaseDigits) {
  const NumberCase& c = GetParam();
  PutNumHex(c.value);
  EXPECT_EQ(g_printed, c.printed);
}
INSTANTIATE_TEST_SUITE_P(Values, PutNumHexTest,
                         ::testing::Values(NumberCase{0, "00000000"}, NumberCase{12, "0000000C"},
                                           NumberCase{0xFFFFFFFF, "FFFFFFFF"},
                                           NumberCase{0x1234ABCD, "1234ABCD"},
                                           NumberCase{0xA0000009, "A0000009"}));

// Everything in MyData after the scratch, to prove PutNumU writes only there.
std::vector<UInt8> BytesAfterScratch() {
  const auto* begin = reinterpret_cast<const UInt8*>(&MyData.TXQueueRecordStructure);
  const auto* end = reinterpret_cast<const UInt8*>(&MyData) + sizeof MyData;
  return {begin, end};
}

class PutNumUTest : public Console, public ::testing::WithParamInterface<NumberCase> {};
TEST_P(PutNumUTest, PrintsDecimalWithoutLeadingZerosWithinItsScratch) {
  std::memset(&MyData.TXQueueRecordStructure, 0xC3, sizeof MyData.TXQueueRecordStructure);
  const std::vector<UInt8> before = BytesAfterScratch();
  const NumberCase& c = GetParam();
  PutNumU(c.value);
  EXPECT_EQ(g_printed, c.printed);
  EXPECT_EQ(BytesAfterScratch(), before);
  std::memset(&MyData.TXQueueRecordStructure, 0, sizeof MyData.TXQueueRecordStructure);
}
INSTANTIATE_TEST_SUITE_P(
    Values, PutNumUTest,
    ::testing::Values(NumberCase{0, "0"}, NumberCase{7, "7"}, NumberCase{10, "10"},
                      NumberCase{255, "255"}, NumberCase{10'000'000, "10000000"},
                      NumberCase{99'999'999, "99999999"},
                      // Nine and ten digits do not fit the scratch of eight.
                      NumberCase{100'000'000, "100000000"}, NumberCase{100'000'007, "100000007"},
                      NumberCase{999'999'999, "999999999"},
                      NumberCase{1'000'000'000, "1000000000"},
                      NumberCase{2'147'483'648, "2147483648"},
                      NumberCase{4'294'967'295, "4294967295"}));

class PutNumUBTest : public Console, public ::testing::WithParamInterface<NumberCase> {};
TEST_P(PutNumUBTest, PrintsTheLowByteInDecimal) {
  const NumberCase& c = GetParam();
  PutNumUB(c.value);
  EXPECT_EQ(g_printed, c.printed);
}
INSTANTIATE_TEST_SUITE_P(Values, PutNumUBTest,
                         ::testing::Values(NumberCase{0, "0"}, NumberCase{255, "255"},
                                           NumberCase{256, "0"}, NumberCase{300, "44"},
                                           NumberCase{0xFFFFFF01, "1"}));

// ---- DIVU

struct DivuCase {
  UInt32 divisor;
  UInt32 dividend;
  bool ok;
  UInt32 quotient;   // left in the divisor's place
  UInt32 remainder;  // left in the dividend's place
};

void PrintTo(const DivuCase& c, std::ostream* os) {
  *os << c.dividend << " by " << c.divisor;
}

class DivuTest : public ::testing::TestWithParam<DivuCase> {};
TEST_P(DivuTest, DividesInPlaceOrFailsLeavingBothOperands) {
  const DivuCase& c = GetParam();
  UInt32 divisor = c.divisor;
  UInt32 dividend = c.dividend;
  EXPECT_EQ(DIVU(&divisor, &dividend), c.ok);
  EXPECT_EQ(divisor, c.quotient);
  EXPECT_EQ(dividend, c.remainder);
}
INSTANTIATE_TEST_SUITE_P(
    Table, DivuTest,
    ::testing::Values(DivuCase{0, 7, false, 0, 7}, DivuCase{0, 0, false, 0, 0},
                      DivuCase{10, 0, true, 0, 0}, DivuCase{10, 9, true, 0, 9},
                      DivuCase{10, 255, true, 25, 5}, DivuCase{7, 7, true, 1, 0},
                      DivuCase{3, 10, true, 3, 1}, DivuCase{1, 1000, true, 1000, 0},
                      DivuCase{0xFFFFFFFF, 0xFFFFFFFF, true, 1, 0},
                      DivuCase{0xFFFFFFFF, 0xFFFFFFFE, true, 0, 0xFFFFFFFE},
                      DivuCase{100'000'000, 4'294'967'295, true, 42, 94'967'295}));

}  // namespace
