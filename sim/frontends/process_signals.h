// What the board does on the signals a person or a shell sends it.
//
// SIGINT, SIGTERM, SIGHUP and SIGQUIT ask the run loop to stop, so that it
// ends the normal way (files flushed, links removed, the terminal restored);
// a second one ends the process at once, terminal restored. SIGTSTP stops
// the process with the terminal restored and SIGCONT brings raw mode back;
// SIGWINCH notes a new terminal size. The run loop polls the flags.
#pragma once

namespace quillop::sim {

void install_signal_handlers();

// The signal that asked the board to stop, or 0.
int quit_signal();
// True once after each SIGWINCH, and after each SIGCONT.
bool take_resized();
bool take_continued();

}  // namespace quillop::sim
