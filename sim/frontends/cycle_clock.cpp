#include "sim/frontends/cycle_clock.h"

#include <algorithm>
#include <cmath>

namespace quillop::sim {

CycleClock::CycleClock(double core_hz) { pieces_.push_back({0, 0.0, core_hz}); }

void CycleClock::set_rate(Cycles at, double core_hz) {
  const Piece& last = pieces_.back();
  if (core_hz == last.hz || core_hz <= 0) return;  // a stopped core clock stops time too
  if (at < last.start) at = last.start;
  const double at_seconds = seconds(at);
  if (at == last.start) {
    pieces_.back().hz = core_hz;
    return;
  }
  pieces_.push_back({at, at_seconds, core_hz});
}

const CycleClock::Piece& CycleClock::piece_for(Cycles when) const {
  // The last piece that starts at or before `when`.
  const auto after = std::upper_bound(pieces_.begin(), pieces_.end(), when,
                                      [](Cycles stamp, const Piece& piece) { return stamp < piece.start; });
  return *(after == pieces_.begin() ? after : after - 1);
}

double CycleClock::seconds(Cycles when) const {
  const Piece& piece = piece_for(when);
  return piece.start_seconds + static_cast<double>(when - piece.start) / piece.hz;
}

std::uint64_t CycleClock::nanoseconds(Cycles when) const {
  return static_cast<std::uint64_t>(std::llround(seconds(when) * 1e9));
}

}  // namespace quillop::sim
