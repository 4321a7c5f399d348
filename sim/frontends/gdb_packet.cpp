#include "sim/frontends/gdb_packet.h"

#include <array>
#include <numeric>

namespace quillop::sim::gdb {
namespace {

constexpr char kEscape = '}';
constexpr std::uint8_t kEscapeXor = 0x20;
constexpr char kInterruptByte = 0x03;

std::optional<unsigned> hex_digit(char c) {
  if (c >= '0' && c <= '9') return static_cast<unsigned>(c - '0');
  if (c >= 'a' && c <= 'f') return static_cast<unsigned>(c - 'a' + 10);
  if (c >= 'A' && c <= 'F') return static_cast<unsigned>(c - 'A' + 10);
  return std::nullopt;
}

bool needs_escape(std::uint8_t byte) {
  return byte == '$' || byte == '#' || byte == '}' || byte == '*';
}

constexpr std::array<char, 16> kDigits = {'0', '1', '2', '3', '4', '5', '6', '7',
                                          '8', '9', 'a', 'b', 'c', 'd', 'e', 'f'};

void append_hex_byte(std::string& out, std::uint8_t byte) {
  out.push_back(kDigits[byte >> 4U]);
  out.push_back(kDigits[byte & 0xFU]);
}

}  // namespace

void PacketReader::feed(std::string_view bytes, std::vector<Incoming>& out) {
  for (const char c : bytes) {
    switch (state_) {
      case State::kIdle:
        if (c == '$') {
          state_ = State::kPayload;
          payload_.clear();
          sum_ = 0;
          overflow_ = false;
        } else if (c == '+') {
          out.push_back({Incoming::Kind::kAck, {}});
        } else if (c == '-') {
          out.push_back({Incoming::Kind::kNack, {}});
        } else if (c == kInterruptByte) {
          out.push_back({Incoming::Kind::kInterrupt, {}});
        }
        break;
      case State::kPayload:
        if (c == '#') {
          state_ = State::kChecksumHigh;
        } else if (c == '$') {
          // A new packet began before this one ended: GDB gave up on it.
          payload_.clear();
          sum_ = 0;
          overflow_ = false;
        } else {
          sum_ = static_cast<std::uint8_t>(sum_ + static_cast<std::uint8_t>(c));
          if (payload_.size() < kMaxPayload) {
            payload_.push_back(c);
          } else {
            overflow_ = true;
          }
        }
        break;
      case State::kChecksumHigh: {
        const auto digit = hex_digit(c);
        received_sum_ = static_cast<std::uint8_t>(digit.value_or(0) << 4U);
        overflow_ = overflow_ || !digit;
        state_ = State::kChecksumLow;
        break;
      }
      case State::kChecksumLow: {
        const auto digit = hex_digit(c);
        received_sum_ = static_cast<std::uint8_t>(received_sum_ | digit.value_or(0));
        overflow_ = overflow_ || !digit;
        finish(out);
        break;
      }
    }
  }
}

void PacketReader::finish(std::vector<Incoming>& out) {
  state_ = State::kIdle;
  if (overflow_ || received_sum_ != sum_) {
    out.push_back({Incoming::Kind::kBadPacket, {}});
  } else {
    out.push_back({Incoming::Kind::kPacket, std::move(payload_)});
  }
  payload_.clear();
}

std::string frame_packet(std::string_view payload) {
  const auto sum = static_cast<std::uint8_t>(std::accumulate(
      payload.begin(), payload.end(), 0U, [](unsigned total, char c) { return total + static_cast<std::uint8_t>(c); }));
  std::string out;
  out.reserve(payload.size() + 4);
  out.push_back('$');
  out.append(payload);
  out.push_back('#');
  append_hex_byte(out, sum);
  return out;
}

std::string escape_binary(std::span<const std::uint8_t> data) {
  std::string out;
  out.reserve(data.size());
  for (const std::uint8_t byte : data) {
    if (needs_escape(byte)) {
      out.push_back(kEscape);
      out.push_back(static_cast<char>(byte ^ kEscapeXor));
    } else {
      out.push_back(static_cast<char>(byte));
    }
  }
  return out;
}

std::optional<std::vector<std::uint8_t>> unescape_binary(std::string_view escaped) {
  std::vector<std::uint8_t> out;
  out.reserve(escaped.size());
  for (std::size_t i = 0; i < escaped.size(); ++i) {
    if (escaped[i] == kEscape) {
      if (++i == escaped.size()) return std::nullopt;  // a dangling escape
      out.push_back(static_cast<std::uint8_t>(static_cast<std::uint8_t>(escaped[i]) ^ kEscapeXor));
    } else {
      out.push_back(static_cast<std::uint8_t>(escaped[i]));
    }
  }
  return out;
}

std::string to_hex(std::span<const std::uint8_t> data) {
  std::string out;
  out.reserve(data.size() * 2);
  for (const std::uint8_t byte : data) append_hex_byte(out, byte);
  return out;
}

std::optional<std::vector<std::uint8_t>> from_hex(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  std::vector<std::uint8_t> out;
  out.reserve(hex.size() / 2);
  for (std::size_t i = 0; i < hex.size(); i += 2) {
    const auto high = hex_digit(hex[i]);
    const auto low = hex_digit(hex[i + 1]);
    if (!high || !low) return std::nullopt;
    out.push_back(static_cast<std::uint8_t>((*high << 4U) | *low));
  }
  return out;
}

std::string to_hex_le32(std::uint32_t value) {
  const std::array<std::uint8_t, 4> bytes = {
      static_cast<std::uint8_t>(value), static_cast<std::uint8_t>(value >> 8U),
      static_cast<std::uint8_t>(value >> 16U), static_cast<std::uint8_t>(value >> 24U)};
  return to_hex(bytes);
}

std::optional<std::uint32_t> from_hex_le32(std::string_view hex) {
  if (hex.size() != 8) return std::nullopt;
  const auto bytes = from_hex(hex);
  if (!bytes) return std::nullopt;
  return static_cast<std::uint32_t>((*bytes)[0]) | (static_cast<std::uint32_t>((*bytes)[1]) << 8U) |
         (static_cast<std::uint32_t>((*bytes)[2]) << 16U) |
         (static_cast<std::uint32_t>((*bytes)[3]) << 24U);
}

std::optional<std::uint32_t> parse_hex_u32(std::string_view text) {
  if (text.empty()) return std::nullopt;
  while (text.size() > 1 && text.front() == '0') text.remove_prefix(1);
  if (text.size() > 8) return std::nullopt;
  std::uint32_t value = 0;
  for (const char c : text) {
    const auto digit = hex_digit(c);
    if (!digit) return std::nullopt;
    value = (value << 4U) | *digit;
  }
  return value;
}

}  // namespace quillop::sim::gdb
