#include "sim/frontends/gdb_packet.h"

#include <gtest/gtest.h>

#include <numeric>
#include <vector>

namespace quillop::sim::gdb {
namespace {

using Kind = Incoming::Kind;

std::vector<Incoming> read_all(std::string_view bytes) {
  PacketReader reader;
  std::vector<Incoming> out;
  reader.feed(bytes, out);
  return out;
}

struct StreamCase {
  const char* what;
  std::string bytes;
  std::vector<std::pair<Kind, std::string>> expected;
};

class PacketReaderStream : public testing::TestWithParam<StreamCase> {};

TEST_P(PacketReaderStream, YieldsTheUnitsInOrder) {
  const auto units = read_all(GetParam().bytes);
  ASSERT_EQ(units.size(), GetParam().expected.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    EXPECT_EQ(units[i].kind, GetParam().expected[i].first) << i;
    EXPECT_EQ(units[i].payload, GetParam().expected[i].second) << i;
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PacketReaderStream,
    testing::Values(
        StreamCase{"good packet", "$g#67", {{Kind::kPacket, "g"}}},
        StreamCase{"upper-case checksum digits", "$qC#B4", {{Kind::kPacket, "qC"}}},
        StreamCase{"bad checksum", "$g#68", {{Kind::kBadPacket, ""}}},
        StreamCase{"checksum not hex", "$g#6z", {{Kind::kBadPacket, ""}}},
        StreamCase{"acks and interrupt between packets",
                   "+-\x03$?#3f+",
                   {{Kind::kAck, ""}, {Kind::kNack, ""}, {Kind::kInterrupt, ""}, {Kind::kPacket, "?"}, {Kind::kAck, ""}}},
        StreamCase{"0x03 inside a packet is data", std::string("$X0,1:\x03#") + "22",
                   {{Kind::kPacket, "X0,1:\x03"}}},
        StreamCase{"line noise is dropped", "xyz\r\n$g#67", {{Kind::kPacket, "g"}}},
        StreamCase{"a second $ restarts the packet", "$ab$g#67", {{Kind::kPacket, "g"}}},
        StreamCase{"escaped bytes stay escaped", "$X0,1:}\x03#9f", {{Kind::kPacket, "X0,1:}\x03"}}}),
    [](const testing::TestParamInfo<StreamCase>& test_case) {
      std::string name = test_case.param.what;
      for (char& c : name) c = std::isalnum(static_cast<unsigned char>(c)) != 0 ? c : '_';
      return name;
    });

TEST(PacketReader, PacketSplitAcrossFeedsAtEveryPoint) {
  const std::string wire = frame_packet("m1fffe000,4");
  for (std::size_t cut = 0; cut <= wire.size(); ++cut) {
    PacketReader reader;
    std::vector<Incoming> out;
    reader.feed(std::string_view(wire).substr(0, cut), out);
    reader.feed(std::string_view(wire).substr(cut), out);
    ASSERT_EQ(out.size(), 1U) << cut;
    EXPECT_EQ(out[0].kind, Kind::kPacket);
    EXPECT_EQ(out[0].payload, "m1fffe000,4");
  }
}

TEST(PacketReader, OverlongPacketIsRefusedAndTheNextOneRead) {
  const std::string huge(PacketReader::kMaxPayload + 1, 'a');
  const auto units = read_all(frame_packet(huge) + frame_packet("g"));
  ASSERT_EQ(units.size(), 2U);
  EXPECT_EQ(units[0].kind, Kind::kBadPacket);
  EXPECT_EQ(units[1].payload, "g");
}

TEST(FramePacket, ChecksumIsTheByteSumModulo256) {
  EXPECT_EQ(frame_packet("OK"), "$OK#9a");
  EXPECT_EQ(frame_packet(""), "$#00");
  EXPECT_EQ(frame_packet(std::string(2, '\xff')), "$\xff\xff#fe");
}

TEST(BinaryEscapes, EveryByteRoundTripsAndNoFramingCharacterIsLeftBare) {
  std::vector<std::uint8_t> all(256);
  std::iota(all.begin(), all.end(), 0);
  const std::string escaped = escape_binary(all);
  EXPECT_EQ(escaped.find('$'), std::string::npos);
  EXPECT_EQ(escaped.find('#'), std::string::npos);
  EXPECT_EQ(escaped.find('*'), std::string::npos);  // would read as run-length encoding
  EXPECT_EQ(escaped.size(), 256U + 4U);
  EXPECT_EQ(unescape_binary(escaped), all);
  EXPECT_EQ(unescape_binary("ab}"), std::nullopt);
}

TEST(Hex, RegistersTravelLittleEndian) {
  EXPECT_EQ(to_hex_le32(0x1FFFE538), "38e5ff1f");
  EXPECT_EQ(from_hex_le32("38e5ff1f"), 0x1FFFE538U);
  EXPECT_EQ(from_hex_le32("38e5ff1"), std::nullopt);
  EXPECT_EQ(from_hex_le32("38e5ff1g"), std::nullopt);
}

TEST(Hex, NumbersInPackets) {
  EXPECT_EQ(parse_hex_u32("1fffe000"), 0x1FFFE000U);
  EXPECT_EQ(parse_hex_u32("0000000000400"), 0x400U);  // leading zeros are harmless
  EXPECT_EQ(parse_hex_u32("100000000"), std::nullopt);
  EXPECT_EQ(parse_hex_u32(""), std::nullopt);
  EXPECT_EQ(parse_hex_u32("12,"), std::nullopt);
  EXPECT_EQ(from_hex("0aFF"), (std::vector<std::uint8_t>{0x0A, 0xFF}));
  EXPECT_EQ(from_hex("0a0"), std::nullopt);
}

}  // namespace
}  // namespace quillop::sim::gdb
