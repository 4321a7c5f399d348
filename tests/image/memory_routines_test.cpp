// The firmware's own memset/memcpy/memmove/memcmp, built for the host under
// other names (see CMakeLists.txt) and checked against what C requires.
#include <gtest/gtest.h>

#include <cstddef>
#include <cstdint>
#include <vector>

extern "C" {
void* board_memset(void* destination, int value, std::size_t length);
void* board_memcpy(void* destination, const void* source, std::size_t length);
void* board_memmove(void* destination, const void* source, std::size_t length);
int board_memcmp(const void* left, const void* right, std::size_t length);
}

namespace {

using Bytes = std::vector<std::uint8_t>;

TEST(MemoryRoutines, MemsetStoresTheLowByteAndReturnsTheDestination) {
  Bytes buffer(6, 0x11);
  EXPECT_EQ(board_memset(buffer.data() + 1, 0x1AB, 4), buffer.data() + 1);
  EXPECT_EQ(buffer, (Bytes{0x11, 0xAB, 0xAB, 0xAB, 0xAB, 0x11}));
}

TEST(MemoryRoutines, MemcpyCopiesExactlyLengthBytes) {
  const Bytes source{1, 2, 3, 4};
  Bytes out(5, 0xEE);
  EXPECT_EQ(board_memcpy(out.data(), source.data(), 3), out.data());
  EXPECT_EQ(out, (Bytes{1, 2, 3, 0xEE, 0xEE}));
}

TEST(MemoryRoutines, MemmoveHandlesOverlapInBothDirections) {
  const struct {
    const char* what;
    std::size_t to, from, length;
    Bytes expected;
  } cases[] = {
      {"destination below source", 0, 2, 5, {2, 3, 4, 5, 6, 5, 6, 7}},
      {"destination above source", 2, 0, 5, {0, 1, 0, 1, 2, 3, 4, 7}},
      {"same place", 3, 3, 4, {0, 1, 2, 3, 4, 5, 6, 7}},
      {"nothing to move", 1, 4, 0, {0, 1, 2, 3, 4, 5, 6, 7}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    Bytes buffer{0, 1, 2, 3, 4, 5, 6, 7};
    EXPECT_EQ(board_memmove(buffer.data() + c.to, buffer.data() + c.from, c.length), buffer.data() + c.to);
    EXPECT_EQ(buffer, c.expected);
  }
}

TEST(MemoryRoutines, MemcmpOrdersBytesAsUnsigned) {
  const Bytes low{0x01, 0x7F};
  const Bytes high{0x01, 0x80};
  EXPECT_LT(board_memcmp(low.data(), high.data(), 2), 0);
  EXPECT_GT(board_memcmp(high.data(), low.data(), 2), 0);
  EXPECT_EQ(board_memcmp(low.data(), high.data(), 1), 0);
  EXPECT_EQ(board_memcmp(low.data(), high.data(), 0), 0);
}

}  // namespace
