#include "sim/frontends/vcd_writer.h"

namespace quillop::sim {

VcdWriter::VcdWriter(std::ostream& out, std::string_view scope, std::span<const Signal> signals,
                     std::string_view comment)
    : out_(out) {
  out_ << "$version quillop-board $end\n";
  if (!comment.empty()) out_ << "$comment\n" << comment << "\n$end\n";
  out_ << "$timescale 1 ns $end\n";
  out_ << "$scope module " << scope << " $end\n";
  for (std::size_t i = 0; i < signals.size(); ++i) {
    out_ << "$var wire 1 " << identifier(i) << ' ' << signals[i].name << " $end\n";
  }
  out_ << "$upscope $end\n$enddefinitions $end\n#0\n$dumpvars\n";
  for (std::size_t i = 0; i < signals.size(); ++i) {
    out_ << signals[i].initial << identifier(i) << '\n';
    current_.push_back(signals[i].initial);
  }
  out_ << "$end\n";
}

VcdWriter::~VcdWriter() { finish(); }

// Printable identifiers, more characters once all are used. '$' and '#'
// are left out: some readers take a word starting with them for a keyword
// or a time stamp.
std::string VcdWriter::identifier(std::size_t index) {
  static constexpr std::string_view kAlphabet =
      "!\"%&'()*+,-./0123456789:;<=>?@ABCDEFGHIJKLMNOPQRSTUVWXYZ[\\]^_`abcdefghijklmnopqrstuvwxyz{|}~";
  std::string id;
  do {
    id.push_back(kAlphabet[index % kAlphabet.size()]);
    index /= kAlphabet.size();
  } while (index != 0);
  return id;
}

void VcdWriter::change(std::uint64_t time_ns, std::size_t index, char value) {
  if (index >= current_.size() || finished_) return;
  if (time_ns < flushed_until_) {
    ++late_;
    time_ns = flushed_until_;
  }
  held_.emplace(time_ns, std::make_pair(index, value));
}

void VcdWriter::flush_until(std::uint64_t time_ns) {
  auto it = held_.begin();
  for (; it != held_.end() && it->first <= time_ns; ++it) emit(it->first, it->second.first, it->second.second);
  held_.erase(held_.begin(), it);
  if (time_ns > flushed_until_) flushed_until_ = time_ns;
}

void VcdWriter::emit(std::uint64_t time_ns, std::size_t index, char value) {
  if (current_[index] == value) return;
  current_[index] = value;
  if (time_ns != written_time_) {
    out_ << '#' << time_ns << '\n';
    written_time_ = time_ns;
  }
  out_ << value << identifier(index) << '\n';
}

void VcdWriter::finish(std::uint64_t end_ns) {
  if (finished_) return;
  for (const auto& [time_ns, held] : held_) emit(time_ns, held.first, held.second);
  held_.clear();
  if (end_ns > written_time_) out_ << '#' << end_ns << '\n';
  finished_ = true;
  out_.flush();
}

}  // namespace quillop::sim
