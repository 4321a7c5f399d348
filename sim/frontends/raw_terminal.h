// The player's terminal in raw mode for interactive play: every key reaches
// the board as typed (no line editing, no echo, Ctrl-C and Ctrl-Z are keys
// for the firmware, as in picocom), output is not translated.
//
// The settings from before are put back on every way out: the destructor,
// exit(), a signal that ends the process, and a stop (SIGTSTP, with raw
// mode entered again on SIGCONT). Before the settings go back, the
// teardown bytes (the panel's screen reset) are written.
#pragma once

#include <memory>
#include <string>
#include <string_view>

namespace quillop::sim {

class RawTerminal {
 public:
  // Enters raw mode on `fd`; nothing (and `error` says why) if it is not a
  // terminal. Only one may exist at a time.
  static std::unique_ptr<RawTerminal> enter(int fd, std::string& error);
  ~RawTerminal();
  RawTerminal(const RawTerminal&) = delete;
  RawTerminal& operator=(const RawTerminal&) = delete;

  void set_teardown(std::string_view bytes);

  // For signal handlers: async-signal-safe, harmless when no terminal is raw.
  static void restore_for_signal() noexcept;
  static void reenter_for_signal() noexcept;

 private:
  RawTerminal() = default;
};

}  // namespace quillop::sim
