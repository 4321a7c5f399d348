#include "sim/frontends/wall_pacer.h"

namespace quillop::sim {

void WallPacer::anchor(double virtual_seconds, Clock::time_point wall) {
  anchor_virtual_ = virtual_seconds;
  anchor_wall_ = wall;
}

double WallPacer::due(double virtual_now, Clock::time_point wall) {
  const double elapsed = std::chrono::duration<double>(wall - anchor_wall_).count();
  const double due = anchor_virtual_ + elapsed;
  if (due - virtual_now > max_lag_) {
    forgiven_ += due - virtual_now - max_lag_;
    anchor(virtual_now + max_lag_, wall);
    return virtual_now + max_lag_;
  }
  return due;
}

WallPacer::Clock::time_point WallPacer::wall_at(double virtual_seconds) const {
  const auto offset = std::chrono::duration<double>(virtual_seconds - anchor_virtual_);
  return anchor_wall_ + std::chrono::duration_cast<Clock::duration>(offset);
}

}  // namespace quillop::sim
