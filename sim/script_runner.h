// Runs a parsed script against a board, as quillop-board --script does: not
// paced to the wall clock, every wait bounded in virtual time.
#pragma once

#include <array>
#include <cstdio>
#include <string>
#include <string_view>
#include <vector>

#include "sim/board.h"
#include "sim/led_timeline.h"
#include "sim/script.h"
#include "sim/session_recorder.h"

namespace quillop::sim {

struct ScriptRunOptions {
  double timeout_seconds = 60.0;  // bound of every wait, in virtual seconds
  std::FILE* echo = nullptr;      // the firmware's bytes as they arrive, if set
  SessionRecorder* record = nullptr;  // told of every key, button, sensor and reset, if set
};

struct ScriptOutcome {
  enum class Status { kCompleted, kFailed, kFirmwareStopped, kFirmwareExited };
  Status status = Status::kCompleted;
  std::string message;  // what failed: "NAME:LINE: ..." (empty when completed)
  int firmware_status = 0;  // kFirmwareExited: its semihosting exit status
};

// Process exit codes: 0 completed, 1 an expectation or wait failed,
// 3 the firmware stopped in a fault or default handler; the firmware's own
// status when it exited through semihosting.
int ExitCode(const ScriptOutcome& outcome);

class ScriptRunner {
 public:
  ScriptRunner(Board& board, std::string script_name, const ScriptRunOptions& options);

  ScriptOutcome run(const std::vector<ScriptCommand>& commands);

  // One line per LED change: virtual seconds, cycle stamp, the six LEDs;
  // and one per change of the LCD's text: seconds, stamp, lcd="TEXT".
  const std::vector<std::string>& led_timeline() const { return led_timeline_.lines(); }

 private:
  ScriptOutcome wait(const ScriptCommand& command);
  ScriptOutcome delay(const ScriptCommand& command);
  ScriptOutcome at(const ScriptCommand& command);
  ScriptOutcome expect_output(const ScriptCommand& command);
  void send(std::string_view bytes, unsigned port = 0);
  void reset();
  void push_button(Button button, bool pressed);
  void set_sensor(const ScriptCommand& command);
  ScriptOutcome expect_leds(const ScriptCommand& command) const;
  ScriptOutcome expect_lcd(const ScriptCommand& command) const;
  ScriptOutcome expect_fault(const ScriptCommand& command);
  // Runs `run` (which runs to a fixed target) once more after a fault the
  // script expects next; tells the recorder of the fault.
  template <typename Run>
  StopInfo through_expected_fault(const Run& run);
  std::optional<ScriptOutcome> stopped(const StopInfo& stop, const ScriptCommand& command) const;
  std::string where(const ScriptCommand& command) const;

  Board& board_;
  std::string name_;
  ScriptRunOptions options_;
  // Each port's transcript position after its previous wait.
  std::array<std::size_t, Board::kSerialPorts> seen_{};
  bool fault_expected_ = false;  // an expect-fault follows the running command
  LedTimeline led_timeline_;
};

// "red=on green=50% display=1010": the LEDs as expect-leds names them
// (led_brightness.h for the red and green LEDs' brightness).
std::string DescribeLeds(const LedState& leds, const LedDuty& duty);

}  // namespace quillop::sim
