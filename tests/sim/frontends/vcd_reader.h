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

// Decodes an I2C bus from its SCL and SDA changes as a protocol decoder
// does: SDA falling while SCL is high is a START ("S", or "Sr" inside a
// transfer), SDA rising while SCL is high a STOP ("P"); SDA is sampled at
// each rising edge of SCL, nine bits making a byte and its acknowledge
// ("3A A", "1A N", hexadecimal, A for SDA low). The times of the SCL
// rising edges that clocked those bits.
struct I2cDecode {
  std::vector<std::string> items;
  std::vector<std::uint64_t> scl_rises;
};
I2cDecode decode_i2c(const std::vector<VcdChange>& scl, const std::vector<VcdChange>& sda);

}  // namespace quillop::test
