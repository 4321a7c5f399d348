// Paces virtual time to the wall clock for play: a second on the board is
// a second for the player, so the game's 5-second limit is real seconds.
// The only place the board's time meets the wall clock.
//
// An anchor pairs a virtual time with a wall time; from there virtual time
// may run as far as the wall clock has. A board that cannot keep up (or was
// halted by a debugger) is anchored anew instead of racing to catch up.
#pragma once

#include <chrono>

namespace quillop::sim {

class WallPacer {
 public:
  using Clock = std::chrono::steady_clock;

  // How far behind the wall clock the board may fall before the debt is
  // forgiven.
  explicit WallPacer(double max_lag_seconds = 0.25) : max_lag_(max_lag_seconds) {}

  void anchor(double virtual_seconds, Clock::time_point wall);
  // The virtual time the board may run to by `wall`. Re-anchors first if
  // the board at `virtual_now` is more than the allowed lag behind.
  double due(double virtual_now, Clock::time_point wall);
  // The wall time at which virtual time reaches `virtual_seconds`.
  Clock::time_point wall_at(double virtual_seconds) const;

  double forgiven_seconds() const { return forgiven_; }

 private:
  double anchor_virtual_ = 0;
  Clock::time_point anchor_wall_{};
  double max_lag_;
  double forgiven_ = 0;
};

}  // namespace quillop::sim
