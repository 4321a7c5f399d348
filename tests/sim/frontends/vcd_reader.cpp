#include "tests/sim/frontends/vcd_reader.h"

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

}  // namespace quillop::test
