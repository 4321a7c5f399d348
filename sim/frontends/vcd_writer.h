// A value change dump (IEEE 1364 VCD) of one-bit signals, as GTKWave and
// PulseView open it: the header with a 1 ns timescale, the initial values,
// then "#time" stamps with the changes at each.
//
// Changes may arrive a little out of order (the UART line is computed a
// frame at a time, ahead of the pins): they are held until flush_until()
// says that no earlier change can come, then written sorted by time.
#pragma once

#include <cstdint>
#include <map>
#include <ostream>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace quillop::sim {

class VcdWriter {
 public:
  struct Signal {
    std::string name;  // no spaces
    char initial;      // '0', '1', 'x' or 'z'
  };

  // Writes the header and the initial values at time 0.
  VcdWriter(std::ostream& out, std::string_view scope, std::span<const Signal> signals,
            std::string_view comment);
  ~VcdWriter();
  VcdWriter(const VcdWriter&) = delete;
  VcdWriter& operator=(const VcdWriter&) = delete;

  // Signal `index` takes `value` at `time_ns`.
  void change(std::uint64_t time_ns, std::size_t index, char value);
  // Writes every held change at or before `time_ns`.
  void flush_until(std::uint64_t time_ns);
  // Writes everything held and a last stamp at `end_ns` (if later), so a
  // viewer shows the whole run; the file is complete afterwards.
  void finish(std::uint64_t end_ns = 0);

  // Changes that came in later than a flush had already passed: written at
  // the flushed time instead of their own (the dump stays valid).
  std::uint64_t late_changes() const { return late_; }

 private:
  static std::string identifier(std::size_t index);
  void emit(std::uint64_t time_ns, std::size_t index, char value);

  std::ostream& out_;
  std::vector<char> current_;
  std::multimap<std::uint64_t, std::pair<std::size_t, char>> held_;
  std::uint64_t written_time_ = 0;
  std::uint64_t flushed_until_ = 0;
  std::uint64_t late_ = 0;
  bool finished_ = false;
};

}  // namespace quillop::sim
