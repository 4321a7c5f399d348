#include "tests/sim/frontends/vcd_reader.h"

#include <algorithm>
#include <cstdio>
#include <sstream>

namespace quillop::test {
namespace {

char value_at(const std::vector<VcdChange>& line, double time) {
  char value = '1';
  for (const VcdChange& change : line) {
    if (static_cast<double>(change.time) > time) break;
    value = change.value;
  }
  return value;
}

}  // namespace

VcdFile parse_vcd(std::string_view text) {
  VcdFile file;
  std::istringstream in{std::string(text)};
  std::map<std::string, std::string> name_of;
  std::string word;
  std::uint64_t now = 0;
  bool definitions = true;
  while (in >> word) {
    if (word == "$timescale") {
      std::string part;
      while (in >> part && part != "$end") file.timescale += (file.timescale.empty() ? "" : " ") + part;
    } else if (word == "$var") {
      std::string type, width, id, name, end;
      in >> type >> width >> id >> name >> end;
      if (width != "1" || end != "$end") {
        file.error = "unexpected $var for " + name;
        return file;
      }
      name_of[id] = name;
      file.names.push_back(name);
      file.changes[name];
    } else if (word == "$enddefinitions") {
      definitions = false;
      in >> word;
    } else if (word == "$dumpvars" || word == "$end") {
      continue;
    } else if (definitions && word[0] == '$') {
      while (in >> word && word != "$end") {
      }
    } else if (word[0] == '#') {
      const std::uint64_t stamp = std::stoull(word.substr(1));
      if (stamp < now) {
        file.error = "time goes backwards at " + word;
        return file;
      }
      now = stamp;
    } else {
      const auto found = name_of.find(word.substr(1));
      if (definitions || found == name_of.end()) {
        file.error = "unknown change " + word;
        return file;
      }
      file.changes[found->second].push_back({now, word[0]});
    }
  }
  return file;
}

UartDecode decode_uart(const std::vector<VcdChange>& line, double bit_time) {
  UartDecode out;
  char previous = '1';
  double ready = 0;  // no new start bit before the last frame's stop bit
  for (const VcdChange& change : line) {
    const double t = static_cast<double>(change.time);
    const bool falling = previous == '1' && change.value == '0';
    previous = change.value;
    if (!falling || t < ready) continue;
    unsigned byte = 0;
    for (unsigned bit = 0; bit < 8; ++bit) {
      if (value_at(line, t + (bit + 1.5) * bit_time) == '1') byte |= 1U << bit;
    }
    if (value_at(line, t + 9.5 * bit_time) != '1') {
      ++out.framing_errors;
    } else {
      out.bytes.push_back(static_cast<char>(byte));
    }
    ready = t + 9.5 * bit_time;
  }
  return out;
}

I2cDecode decode_i2c(const std::vector<VcdChange>& scl, const std::vector<VcdChange>& sda) {
  // Both lines' changes in time order (SCL first at a tie), the first
  // entries being the initial values.
  struct Edge {
    std::uint64_t time;
    bool is_scl;
    char value;
  };
  std::vector<Edge> edges(scl.size() + sda.size());
  const auto scl_end = std::transform(scl.begin(), scl.end(), edges.begin(),
                                      [](const VcdChange& c) { return Edge{c.time, true, c.value}; });
  std::transform(sda.begin(), sda.end(), scl_end, [](const VcdChange& c) { return Edge{c.time, false, c.value}; });
  std::stable_sort(edges.begin(), edges.end(), [](const Edge& a, const Edge& b) { return a.time < b.time; });
  I2cDecode out;
  char scl_level = '1';
  char sda_level = '1';
  bool in_transfer = false;
  unsigned bits = 0;
  unsigned value = 0;
  for (const Edge& edge : edges) {
    if (edge.is_scl) {
      const bool rising = scl_level == '0' && edge.value == '1';
      scl_level = edge.value;
      if (!rising || !in_transfer) continue;
      out.scl_rises.push_back(edge.time);
      value = (value << 1) | (sda_level == '1' ? 1U : 0U);
      if (++bits == 9) {
        char text[16];
        std::snprintf(text, sizeof text, "%02X %c", value >> 1, (value & 1U) != 0 ? 'N' : 'A');
        out.items.emplace_back(text);
        bits = 0;
        value = 0;
      }
      continue;
    }
    const char was = sda_level;
    sda_level = edge.value;
    if (scl_level != '1' || was == edge.value) continue;
    // The clock pulses of a byte cut short were no bits.
    out.scl_rises.resize(out.scl_rises.size() - bits);
    if (edge.value == '0') {
      out.items.emplace_back(in_transfer ? "Sr" : "S");
      in_transfer = true;
    } else if (in_transfer) {
      out.items.emplace_back("P");
      in_transfer = false;
    }
    bits = 0;
    value = 0;
  }
  return out;
}

}  // namespace quillop::test
