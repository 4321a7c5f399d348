// Runs a session on the virtual board and records, for each stretch from one
// reset to the next, what the player saw (transcript, LED timeline) and what
// the host reference needs to replay it (bytes handed over, waits, timer
// reads). Also checks the firmware's timing against virtual time: every
// stopwatch span's ticks agree with the bus cycles that passed.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/board.h"
#include "tests/reference/reference_game.h"
#include "tools/fuzz/session.h"

namespace quillop::fuzz {

// Where the firmware keeps what the recorder watches, in its driver data
// area MyData.
struct FirmwareData {
  std::uint32_t count;              // Count
  std::uint32_t runStopWatch;       // RunStopWatch
  std::uint32_t txNumberEnqueued;   // TXQueueRecordStructure.NumberEnqueued
  std::uint32_t rxNumberEnqueued;   // RXQueueRecordStructure.NumberEnqueued
  static FirmwareData Of(const sim::Board& board);
};

struct Stretch {
  reference::Observation observation;
  std::string transcript;                     // bytes the terminal received
  std::vector<reference::LedMoment> leds;     // the board's LED timeline
  bool endedByReset = false;
};

struct BoardRun {
  std::vector<Stretch> stretches;
  std::vector<std::string> timingFaults;   // a span whose ticks disagree with time
  std::vector<std::string> lineFaults;     // framing errors, unexpected accesses
  std::optional<sim::FaultReport> fault;   // the firmware stopped in a handler
  Session executed;                        // the session with answers as sent bytes
  sim::BoardStats stats;                   // the board's figures at the end
};

struct RunOptions {
  // After the last action the board runs until everything queued is on the
  // terminal and the firmware waits for a key, at most this long.
  double settleLimitSeconds = 600;
};

BoardRun RunOnBoard(const sim::ElfImage& image, const Session& session, const RunOptions& options = {});

}  // namespace quillop::fuzz
