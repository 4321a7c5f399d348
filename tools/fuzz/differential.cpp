#include "tools/fuzz/differential.h"

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

namespace quillop::fuzz {

namespace {

using reference::LedMoment;
using reference::Prediction;

std::string Visible(const std::string& bytes) {
  std::string quoted = QuoteForScript(bytes);
  return quoted;
}

std::string Around(const std::string& text, std::size_t at) {
  const std::size_t from = at < 40 ? 0 : at - 40;
  return Visible(text.substr(from, at - from)) + " | " + Visible(text.substr(at, 40));
}

std::string FirstDifference(const std::string& board, const std::string& predicted) {
  const auto mismatch = std::mismatch(board.begin(), board.end(), predicted.begin(), predicted.end());
  const auto at = static_cast<std::size_t>(mismatch.first - board.begin());
  return "at byte " + std::to_string(at) + " (board " + std::to_string(board.size()) +
         " bytes, reference " + std::to_string(predicted.size()) + ")\n  board:     " +
         Around(board, at) + "\n  reference: " + Around(predicted, at);
}

std::string Describe(const LedMoment& m) {
  char text[80];
  std::snprintf(text, sizeof text, "after %zu characters red=%s green=%s display=%X", m.printed,
                m.leds.red ? "on" : "off", m.leds.green ? "on" : "off", m.leds.display);
  return text;
}

std::string LedDifference(const std::vector<LedMoment>& board, const std::vector<LedMoment>& predicted) {
  const auto mismatch = std::mismatch(board.begin(), board.end(), predicted.begin(), predicted.end());
  const auto at = static_cast<std::size_t>(mismatch.first - board.begin());
  auto describe = [at](const std::vector<LedMoment>& moments) {
    return at < moments.size() ? Describe(moments[at]) : std::string("(no further change)");
  };
  return "LED moment " + std::to_string(at) + "\n  board:     " + describe(board) +
         "\n  reference: " + describe(predicted);
}

std::optional<std::string> CompareStretch(const Stretch& stretch, const Prediction& p) {
  if (!p.contradiction.empty()) {
    return "the reference cannot replay what the board did: " + p.contradiction;
  }
  const std::string& seen = stretch.transcript;
  if (stretch.endedByReset) {
    // Cut by the reset: what reached the terminal is the start of what was
    // queued, short by at most what was still in flight.
    const bool prefix = p.printed.compare(0, seen.size(), seen) == 0 && seen.size() <= p.printed.size();
    if (!prefix || seen.size() + kCharactersInFlight < p.printed.size()) {
      return "transcript before the reset " + FirstDifference(seen, p.printed);
    }
  } else if (seen != p.printed) {
    return "transcript " + FirstDifference(seen, p.printed);
  }
  if (stretch.leds != p.leds) {
    return LedDifference(stretch.leds, p.leds);
  }
  return std::nullopt;
}

}  // namespace

std::optional<std::string> FindDivergence(const BoardRun& run) {
  if (run.fault) {
    char text[160];
    std::snprintf(text, sizeof text, "the firmware stopped in %s (stacked pc 0x%08X) %s",
                  run.fault->name.c_str(), run.fault->stacked_pc, run.fault->cause.c_str());
    return std::string(text);
  }
  if (!run.timingFaults.empty()) {
    return "timing: " + run.timingFaults.front();
  }
  if (!run.lineFaults.empty()) {
    return "line: " + run.lineFaults.front();
  }
  for (std::size_t i = 0; i < run.stretches.size(); ++i) {
    const Stretch& stretch = run.stretches[i];
    if (auto difference = CompareStretch(stretch, reference::Predict(stretch.observation))) {
      return "stretch " + std::to_string(i) + " (after " + std::to_string(i) + " resets): " + *difference;
    }
  }
  return std::nullopt;
}

namespace {

bool Diverges(const sim::ElfImage& image, const Session& session, unsigned& budget) {
  if (budget == 0) {
    return false;
  }
  --budget;
  return FindDivergence(RunOnBoard(image, session)).has_value();
}

// Removes runs of actions, halving the run length down to single actions,
// as long as the session still diverges.
void DropActions(const sim::ElfImage& image, Session& session, unsigned& budget) {
  for (std::size_t chunk = std::max<std::size_t>(session.size() / 2, 1); chunk >= 1; chunk /= 2) {
    for (std::size_t at = 0; at < session.size();) {
      Session candidate = session;
      const auto from = candidate.begin() + static_cast<std::ptrdiff_t>(at);
      candidate.erase(from, from + static_cast<std::ptrdiff_t>(std::min(chunk, session.size() - at)));
      if (!candidate.empty() && Diverges(image, candidate, budget)) {
        session = std::move(candidate);
      } else {
        at += chunk;
      }
    }
    if (chunk == 1) {
      break;
    }
  }
}

// Shortens every burst to the shortest tail that keeps the divergence.
void ShortenBursts(const sim::ElfImage& image, Session& session, unsigned& budget) {
  for (Action& action : session) {
    while (action.kind == Action::Kind::kSend && action.bytes.size() > 1) {
      const std::string before = action.bytes;
      action.bytes.resize(before.size() / 2);
      if (!Diverges(image, session, budget)) {
        action.bytes = before;
        break;
      }
    }
  }
}

}  // namespace

Session Shrink(const sim::ElfImage& image, const Session& diverging, unsigned runs) {
  // Answers become the bytes they sent, so that removing an earlier action
  // cannot change what a later one sends.
  Session session = RunOnBoard(image, diverging).executed;
  unsigned budget = runs;
  DropActions(image, session, budget);
  ShortenBursts(image, session, budget);
  return session;
}

std::string ReproductionScript(const Session& executed, const std::string& divergence, std::uint64_t seed) {
  std::string script = "# Differential fuzzing, seed " + std::to_string(seed) +
                       ": the board and the host reference disagree.\n";
  std::size_t from = 0;
  while (from < divergence.size()) {
    const std::size_t end = divergence.find('\n', from);
    script += "#   " + divergence.substr(from, end - from) + "\n";
    from = end == std::string::npos ? divergence.size() : end + 1;
  }
  script += ToScript(executed);
  // Let the firmware print everything before the script ends.
  script += "delay 10s\n";
  return script;
}

}  // namespace quillop::fuzz
