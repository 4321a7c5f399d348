#include "sim/frontends/process_signals.h"

#include <signal.h>


#include "sim/frontends/raw_terminal.h"

namespace quillop::sim {
namespace {

volatile sig_atomic_t g_quit = 0;
volatile sig_atomic_t g_resized = 0;
volatile sig_atomic_t g_continued = 0;

void set_handler(int sig, void (*handler)(int)) {
  struct sigaction action {};
  action.sa_handler = handler;
  sigemptyset(&action.sa_mask);
  action.sa_flags = 0;  // no SA_RESTART: a blocking poll returns with EINTR
  sigaction(sig, &action, nullptr);
}

void end_now(int sig) {
  RawTerminal::restore_for_signal();
  set_handler(sig, SIG_DFL);
  raise(sig);
}

void on_quit(int sig) {
  if (g_quit != 0) {
    end_now(sig);
    return;
  }
  g_quit = sig;
}

void on_stop(int sig) {
  RawTerminal::restore_for_signal();
  set_handler(sig, SIG_DFL);
  sigset_t set;
  sigemptyset(&set);
  sigaddset(&set, sig);
  pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
  raise(sig);  // stops here until SIGCONT, then returns
  // cppcheck-suppress unreachableCode ; raise() of a stop signal returns on SIGCONT
  set_handler(sig, on_stop);
}

void on_continue(int /*sig*/) {
  RawTerminal::reenter_for_signal();
  g_continued = 1;
}

void on_resize(int /*sig*/) { g_resized = 1; }

}  // namespace

void install_signal_handlers() {
  for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGQUIT}) set_handler(sig, on_quit);
  set_handler(SIGTSTP, on_stop);
  set_handler(SIGCONT, on_continue);
  set_handler(SIGWINCH, on_resize);
}

int quit_signal() { return g_quit; }

bool take_resized() {
  if (g_resized == 0) return false;
  g_resized = 0;
  return true;
}

bool take_continued() {
  if (g_continued == 0) return false;
  g_continued = 0;
  return true;
}

}  // namespace quillop::sim
