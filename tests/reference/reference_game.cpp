// The reference run: main's start-up and endless games, over the model of
// the drivers, until the observation runs out.
#include "tests/reference/reference_game.h"

#include <algorithm>
#include <iterator>

#include "game/game.h"
#include "game/run_games.h"
#include "tests/reference/reference_drivers.h"

namespace quillop::reference {

void LedTimeline::Change(std::size_t printed, const Leds& leds) {
  if (!moments_.empty() && moments_.back().printed == printed) {
    moments_.pop_back();
    current_ = moments_.empty() ? initial_ : moments_.back().leds;
  }
  if (leds != current_) {
    moments_.push_back({printed, leds});
    current_ = leds;
  }
}

std::vector<LedMoment> LedTimeline::Until(std::size_t printed) const {
  std::vector<LedMoment> before;
  std::copy_if(moments_.begin(), moments_.end(), std::back_inserter(before),
               [printed](const LedMoment& moment) { return moment.printed < printed; });
  return before;
}

Prediction Predict(const Observation& observation) {
  auto& model = detail::ModelDrivers::instance();
  model.Begin(observation);
  try {
    RunGames();
  } catch (const detail::EndOfObservation&) {
    return model.Finish({});
  } catch (const detail::Contradiction& contradiction) {
    return model.Finish(contradiction.what);
  }
}

}  // namespace quillop::reference
