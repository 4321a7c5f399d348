// Writes a session as a script that replays it exactly (--record FILE).
//
// Whatever drives the board (a person at the terminal, a terminal program
// on the PTY, a debugger, a script) tells the recorder of each input at the
// moment it reaches the chip, before the board runs on. The recorder reads
// only Board's public API: now() for the core cycle, transcript() for what
// the firmware sent since the previous input, leds() for the lamps. Each
// input becomes
//
//   at CYCLE                   # seconds, for people
//   expect-output "TEXT"       # exactly what came since the previous input
//   uart1 expect-output "TEXT" # the same on UART1 and UART2, if anything came
//   expect-leds red=.. green=.. display=....
//   send "KEYS" | uart1 send "KEYS" | reset | press SW1 | release SW1
//
// and finish() ends the script with the same checks at the last cycle.
// Replaying it gives the same transcript, LED timeline and VCD: the board
// is deterministic, and the core stops between blocks at the same cycles
// it stopped at when the input came. Inputs of other kinds (sensors) get a
// method each here, and a script command to replay them.
#pragma once

#include <array>
#include <cstddef>
#include <initializer_list>
#include <string>
#include <string_view>

#include "sim/board.h"

namespace quillop::sim {

class SessionRecorder {
 public:
  // `replay_arguments` (the board's options and the image) complete the
  // command line the script's header gives for replaying it; `note`, lines
  // the header adds after it.
  SessionRecorder(const Board& board, const std::string& replay_arguments,
                  const std::string& note = {});

  // Bytes the terminal sends to UART0 (board.terminal_send), now.
  void uart0_bytes(std::string_view bytes);
  // Bytes a port's terminal sends (board.terminal_send(port, ...)), now.
  void uart_bytes(unsigned port, std::string_view bytes);
  // The reset button (board.reset), now.
  void reset_button();
  // A push button pressed or released (board.press, board.release), now.
  void push_button(Button button, bool pressed);
  // A sensor set (board.set_acceleration, set_magnetic_field, set_light,
  // set_touch), now: the script command ("accel", "mag", "light", "touch",
  // "touch off") and its numbers.
  void sensor(std::string_view command, std::initializer_list<double> values);
  // The firmware stopped in a fault or default handler (FaultReport::name),
  // now: the replay goes on through it instead of ending there.
  void firmware_stopped(const std::string& handler);
  // Something the script cannot repeat (a debugger writing memory or
  // stepping): a comment at this point, once per kind.
  void not_replayable(const std::string& what);

  // The whole script, ending with the checks at the board's last cycle.
  std::string finish();
  const std::string& text() const { return script_; }

 private:
  void checkpoint();
  void round_comment(std::string_view received);
  // The checks of what came since the previous input, on every port.
  void expect_received();

  const Board& board_;
  std::string script_;
  // Each port's transcript length at the previous input.
  std::array<std::size_t, Board::kSerialPorts> seen_{};
  Cycles last_at_ = 0;
  bool any_at_ = false;
  std::string noted_;     // kinds already noted, one per line
};

}  // namespace quillop::sim
