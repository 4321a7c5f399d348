#include "sim/frontends/raw_terminal.h"

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>

namespace quillop::sim {
namespace {

// Shared with the signal handlers, so plain static data: written only with
// the signals that read it blocked.
struct SavedTerminal {
  int fd = -1;
  termios before{};
  termios raw{};
  volatile sig_atomic_t raw_now = 0;
  char teardown[512]{};
  std::size_t teardown_size = 0;
};
SavedTerminal g_terminal;
bool g_exit_hook_installed = false;

void write_teardown() noexcept {
  std::size_t done = 0;
  while (done < g_terminal.teardown_size) {
    const ssize_t written = ::write(g_terminal.fd, g_terminal.teardown + done, g_terminal.teardown_size - done);
    if (written <= 0) {
      if (written < 0 && errno == EINTR) continue;
      return;  // the terminal is gone (SIGHUP): nothing left to tidy
    }
    done += static_cast<std::size_t>(written);
  }
}

void restore_at_exit() { RawTerminal::restore_for_signal(); }

// Blocks the signals whose handlers touch g_terminal for one scope.
class SignalsBlocked {
 public:
  SignalsBlocked() {
    sigset_t set;
    sigemptyset(&set);
    for (const int sig : {SIGINT, SIGTERM, SIGHUP, SIGTSTP, SIGCONT, SIGQUIT}) sigaddset(&set, sig);
    pthread_sigmask(SIG_BLOCK, &set, &old_);
  }
  ~SignalsBlocked() { pthread_sigmask(SIG_SETMASK, &old_, nullptr); }
  SignalsBlocked(const SignalsBlocked&) = delete;
  SignalsBlocked& operator=(const SignalsBlocked&) = delete;

 private:
  sigset_t old_{};
};

}  // namespace

std::unique_ptr<RawTerminal> RawTerminal::enter(int fd, std::string& error) {
  if (g_terminal.fd >= 0) {
    error = "the terminal is already in raw mode";
    return nullptr;
  }
  termios before{};
  if (::isatty(fd) == 0 || ::tcgetattr(fd, &before) != 0) {
    error = "not a terminal";
    return nullptr;
  }
  termios raw = before;
  cfmakeraw(&raw);
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  {
    const SignalsBlocked blocked;
    g_terminal.fd = fd;
    g_terminal.before = before;
    g_terminal.raw = raw;
    g_terminal.teardown_size = 0;
    if (::tcsetattr(fd, TCSADRAIN, &raw) != 0) {
      error = std::strerror(errno);
      g_terminal.fd = -1;
      return nullptr;
    }
    g_terminal.raw_now = 1;
  }
  if (!g_exit_hook_installed) {
    std::atexit(restore_at_exit);
    g_exit_hook_installed = true;
  }
  return std::unique_ptr<RawTerminal>(new RawTerminal());
}

RawTerminal::~RawTerminal() {
  const SignalsBlocked blocked;
  restore_for_signal();
  g_terminal.fd = -1;
}

void RawTerminal::set_teardown(std::string_view bytes) {
  const SignalsBlocked blocked;
  g_terminal.teardown_size = std::min(bytes.size(), sizeof g_terminal.teardown);
  std::memcpy(g_terminal.teardown, bytes.data(), g_terminal.teardown_size);
}

void RawTerminal::restore_for_signal() noexcept {
  if (g_terminal.fd < 0 || g_terminal.raw_now == 0) return;
  const int saved_errno = errno;
  write_teardown();
  ::tcsetattr(g_terminal.fd, TCSADRAIN, &g_terminal.before);
  g_terminal.raw_now = 0;
  errno = saved_errno;
}

void RawTerminal::reenter_for_signal() noexcept {
  if (g_terminal.fd < 0 || g_terminal.raw_now != 0) return;
  const int saved_errno = errno;
  if (::tcsetattr(g_terminal.fd, TCSADRAIN, &g_terminal.raw) == 0) g_terminal.raw_now = 1;
  errno = saved_errno;
}

}  // namespace quillop::sim
