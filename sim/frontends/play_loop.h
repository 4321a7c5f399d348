// Running the board for a person: interactive play in this terminal, UART0
// on a pseudo-terminal, or under the GDB stub, with virtual time paced to
// the wall clock.
//
// Interactive (standard input and output are a terminal, no --pty): raw
// mode, keys to UART0 at the line's pace, the firmware's output as it
// arrives, the LED panel on the bottom line, Ctrl-] q to quit and Ctrl-] r
// to reset. With --pty the keys and output go through the pseudo-terminal
// and this terminal shows only the panel and the board's notes. With --gdb
// and neither, UART0 is standard input and output as they are (a pipe).
//
// With --pty the chip is held in reset (virtual time stands at 0) until a
// terminal program opens the pseudo-terminal, so that it sees the firmware
// from its first byte; --pty-no-wait starts at once.
//
// UART1 and UART2 (--uart1, --uart2) get a pseudo-terminal each, which the
// chip does not wait for, or standard input and output in UART0's place
// (UART0 then on --pty): interactive as above when they are a terminal.
#pragma once

#include <string>

#include "sim/board.h"
#include "sim/frontends/frontend_options.h"
#include "sim/frontends/recorders.h"
#include "sim/session_recorder.h"

namespace quillop::sim {

// Whether play() has a way to reach a person (otherwise the caller prints
// how_to_play() and exits with 2).
bool can_play(const FrontendOptions& options);

// Runs until the player quits, a signal asks the board to stop or the
// debugger kills it. Returns the exit status: 0, or 128 + the signal.
// `recorders` (may be null) are flushed as the run goes; `session` (may be
// null) is told of every key and reset as it reaches the chip.
int play(Board& board, const FrontendOptions& options, const std::string& image_path, Recorders* recorders,
         SessionRecorder* session = nullptr);

}  // namespace quillop::sim
