// A small reader of the board's VCD files for the tests: the header's
// timescale and signal names, each signal's changes in time order, and a
// decoder that turns a UART line back into bytes.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillop::test {

struct VcdChange {
  std::uint64_t time;
  char value;
  bool operator==(const VcdChange&) const = default;
};

struct VcdFile {
  std::string timescale;                 // "1 ns"
  std::vector<std::string> names;        // in declaration order
  std::map<std::string, std::vector<VcdChange>> changes;  // by name; first entry is the initial value
  std::string error;                     // empty if the file parsed
};

VcdFile parse_vcd(std::string_view text);

// Decodes 8N1 frames from a line's changes (idle high). Each frame starts at
// a falling edge and is sampled in the middle of every bit; a frame whose
// stop bit reads low is reported as nothing in the string and counted.
struct UartDecode {
  std::string bytes;
  unsigned framing_errors = 0;
};
UartDecode decode_uart(const std::vector<VcdChange>& line, double bit_time);

}  // namespace quillop::test
