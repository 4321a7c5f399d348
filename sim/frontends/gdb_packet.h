// The framing of GDB's remote serial protocol: $payload#checksum packets,
// the +/- acknowledgements and the out-of-band interrupt byte (0x03).
//
// The checksum is the sum, modulo 256, of the payload's characters exactly
// as they travel (after escaping). Binary data (X packets, qXfer replies) is
// escaped with '}' followed by the byte XOR 0x20 for '$', '#', '}' and '*'.
// Run-length encoding is never produced; GDB sends none.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

namespace quillop::sim::gdb {

// One unit the byte stream from GDB yields.
struct Incoming {
  enum class Kind {
    kPacket,     // a packet with a good checksum: payload (still escaped)
    kBadPacket,  // a packet whose checksum did not match: answer '-'
    kAck,        // '+'
    kNack,       // '-': send the last packet again
    kInterrupt,  // 0x03 between packets: halt the target
  };
  Kind kind;
  std::string payload;
};

// Splits the byte stream from GDB into packets, acks and interrupts. Bytes
// outside a packet other than '+', '-', 0x03 and '$' are line noise and are
// dropped.
class PacketReader {
 public:
  // Feeds bytes; every completed unit is appended to `out`.
  void feed(std::string_view bytes, std::vector<Incoming>& out);

  // Longest payload accepted; a longer one is dropped as a bad packet.
  static constexpr std::size_t kMaxPayload = 0x4000;

 private:
  enum class State { kIdle, kPayload, kChecksumHigh, kChecksumLow };
  void finish(std::vector<Incoming>& out);

  State state_ = State::kIdle;
  std::string payload_;
  std::uint8_t sum_ = 0;
  std::uint8_t received_sum_ = 0;
  bool overflow_ = false;
};

// "$payload#cs" for a payload that is already escaped where needed.
std::string frame_packet(std::string_view payload);

// Escapes binary data for a packet payload, and undoes it.
std::string escape_binary(std::span<const std::uint8_t> data);
std::optional<std::vector<std::uint8_t>> unescape_binary(std::string_view escaped);

// Lower-case hexadecimal, two digits a byte, in memory order.
std::string to_hex(std::span<const std::uint8_t> data);
std::optional<std::vector<std::uint8_t>> from_hex(std::string_view hex);
// A 32-bit register value in target (little-endian) byte order: 8 digits.
std::string to_hex_le32(std::uint32_t value);
std::optional<std::uint32_t> from_hex_le32(std::string_view hex);
// A plain hexadecimal number such as the address in "m1fffe000,4".
std::optional<std::uint32_t> parse_hex_u32(std::string_view text);

}  // namespace quillop::sim::gdb
