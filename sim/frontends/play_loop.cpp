#include "sim/frontends/play_loop.h"

#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include "sim/frontends/board_debug_target.h"
#include "sim/frontends/escape_keys.h"
#include "sim/frontends/gdb_server.h"
#include "sim/frontends/led_panel.h"
#include "sim/frontends/process_signals.h"
#include "sim/frontends/pseudo_terminal.h"
#include "sim/frontends/raw_terminal.h"
#include "sim/frontends/status_line.h"
#include "sim/frontends/wall_pacer.h"

namespace quillop::sim {
namespace {

// The longest stretch of virtual time run before keys, the PTY and the
// debugger are looked at again.
constexpr double kSliceSeconds = 0.01;
// How far ahead of the board the wall clock must be before the next run.
constexpr double kGranuleSeconds = 0.002;

unsigned terminal_rows(int fd) {
  winsize size{};
  if (::ioctl(fd, TIOCGWINSZ, &size) == 0 && size.ws_row > 0) return size.ws_row;
  return 24;
}

void write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN) {
        pollfd ready{fd, POLLOUT, 0};
        ::poll(&ready, 1, -1);
        continue;
      }
      return;
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
}

PanelStyle style_from_environment(int fd) {
  return choose_panel_style(::isatty(fd) != 0, std::getenv("TERM"), std::getenv("NO_COLOR"), std::getenv("LC_ALL"),
                            std::getenv("LC_CTYPE"), std::getenv("LANG"));
}

bool interactive_terminal() { return ::isatty(STDIN_FILENO) != 0 && ::isatty(STDOUT_FILENO) != 0; }

// The port whose terminal is standard input and output: UART0's unless it
// is on --pty, then a port given "stdio", if any.
std::optional<unsigned> stdio_port(const FrontendOptions& options) {
  if (!options.pty) return 0U;
  for (unsigned port = 1; port < options.uarts.size(); ++port) {
    if (options.uarts[port].kind == PortTerminal::Kind::kStdio) return port;
  }
  return std::nullopt;
}

std::string uart_name(unsigned port) { return "UART" + std::to_string(port); }

// The board's warnings (a baud mismatch, an unmodelled register), kept
// until the loop can show them without breaking into a redraw.
class WarningQueue final : public BoardObserver {
 public:
  void on_warning(const std::string& text) override { pending.push_back(text); }
  std::vector<std::string> pending;
};

class PlayLoop {
 public:
  PlayLoop(Board& board, const FrontendOptions& options, std::string image, Recorders* recorders,
           SessionRecorder* session)
      : board_(board), options_(options), image_(std::move(image)), recorders_(recorders), session_(session),
        stdio_port_(stdio_port(options)), interactive_(stdio_port_ && interactive_terminal()) {}

  int run();

 private:
  bool set_up();
  bool open_pty();
  bool open_port_ptys();
  // A terminal's baud as a user types it: "9600", "115200".
  std::string baud_text(unsigned port) const;
  void watch_for_terminal();
  void note(const std::string& text);
  void send_to(unsigned port, std::string_view bytes);
  void press_reset();
  int poll_timeout();
  void read_keys();
  void read_pipe();
  void read_pty(unsigned port);
  void follow_debugger(const std::vector<pollfd>& fds);
  bool runnable() const;
  void run_board();
  void handle_stop(const StopInfo& stop);
  void show_output();
  void tear_down();

  Board& board_;
  const FrontendOptions& options_;
  std::string image_;
  Recorders* recorders_;
  SessionRecorder* session_;
  std::optional<unsigned> stdio_port_;  // the port on standard input and output
  bool interactive_;
  bool waiting_for_terminal_ = false;  // --pty: the chip is held in reset until a client opens it
  std::unique_ptr<RawTerminal> raw_;
  std::unique_ptr<StatusLine> status_;
  int exit_status_ = 0;  // the firmware's, when it exited through semihosting
  std::unique_ptr<PseudoTerminal> pty_;  // UART0's (--pty)
  // Every port's pseudo-terminal by port ([0] is pty_), and what each port's
  // firmware sent, not yet shown.
  std::array<PseudoTerminal*, Board::kSerialPorts> ptys_{};
  std::array<std::unique_ptr<PseudoTerminal>, Board::kSerialPorts> port_ptys_;
  std::array<std::string, Board::kSerialPorts> outputs_;
  std::unique_ptr<BoardDebugTarget> target_;
  std::unique_ptr<GdbServer> gdb_;
  EscapeKeys escape_;
  WallPacer pacer_;
  WarningQueue warnings_;
  bool quit_ = false;
  bool stdin_open_ = true;
  bool was_running_ = false;
  bool was_connected_ = false;
  bool fault_noted_ = false;
};

bool PlayLoop::set_up() {
  install_signal_handlers();
  board_.add_observer(warnings_);
  for (unsigned port = 0; port < Board::kSerialPorts; ++port) {
    board_.add_terminal_listener(port, [this, port](std::uint8_t byte, Cycles /*when*/, bool /*framing_error*/) {
      outputs_[port].push_back(static_cast<char>(byte));
    });
  }
  // The pseudo-terminals' notes come before this terminal turns raw.
  if ((options_.pty && !open_pty()) || !open_port_ptys()) {
    return false;
  }
  std::string error;
  if (interactive_) {
    raw_ = RawTerminal::enter(STDIN_FILENO, error);
    if (!raw_) {
      std::fprintf(stderr, "quillop-board: cannot put the terminal in raw mode: %s\n", error.c_str());
      return false;
    }
    status_ = std::make_unique<StatusLine>(style_from_environment(STDOUT_FILENO), std::string(kEscapeHint),
                                           [](std::string_view bytes) { write_all(STDOUT_FILENO, bytes); });
    const std::string name = image_.substr(image_.find_last_of('/') + 1);
    write_all(STDOUT_FILENO, "quillop-board: " + name + ", " + uart_name(*stdio_port_) + " " +
                                 baud_text(*stdio_port_) +
                                 " 8N1. Ctrl-] q quits, Ctrl-] r resets, Ctrl-] 1 and 3 press SW1 and SW3.\r\n");
    status_->open(terminal_rows(STDOUT_FILENO), board_.leds(), board_.led_duty());
    raw_->set_teardown(status_->teardown());
  }
  if (options_.gdb_port) {
    target_ = std::make_unique<BoardDebugTarget>(board_);
    target_->set_session(session_);
    gdb_ = GdbServer::open(*options_.gdb_port, *target_, error);
    if (!gdb_) {
      std::fprintf(stderr, "quillop-board: %s\n", error.c_str());
      return false;
    }
    note("quillop-board: GDB server on 127.0.0.1:" + std::to_string(gdb_->port()) +
         "; the board waits at reset: gdb-multiarch " + image_ + " -ex 'target remote :" +
         std::to_string(gdb_->port()) + "'");
  }
  std::fflush(stderr);
  pacer_.anchor(board_.seconds(), WallPacer::Clock::now());
  return true;
}

std::string PlayLoop::baud_text(unsigned port) const {
  const double baud = board_.host_baud(port);
  if (baud == std::floor(baud) && baud < 1e9) {
    return std::to_string(static_cast<long long>(baud));
  }
  std::ostringstream text;
  text << baud;
  return text.str();
}

bool PlayLoop::open_pty() {
  std::string error;
  pty_ = PseudoTerminal::open(error);
  if (!pty_) {
    std::fprintf(stderr, "quillop-board: %s\n", error.c_str());
    return false;
  }
  std::fprintf(stderr, "quillop-board: UART0 is on %s (picocom -b %s %s)\n", pty_->path().c_str(),
               baud_text(0).c_str(), pty_->path().c_str());
  if (!options_.pty_link.empty()) {
    if (!pty_->make_link(options_.pty_link, error)) {
      std::fprintf(stderr, "quillop-board: %s\n", error.c_str());
      return false;
    }
    std::fprintf(stderr, "quillop-board: linked as %s\n", options_.pty_link.c_str());
  }
  ptys_[0] = pty_.get();
  if (options_.pty_no_wait) {
    if (!pty_->hold_slave(error)) {
      std::fprintf(stderr, "quillop-board: %s\n", error.c_str());
      return false;
    }
  } else {
    waiting_for_terminal_ = true;
    std::fprintf(stderr, "quillop-board: holding the chip in reset until a terminal opens %s\n",
                 (options_.pty_link.empty() ? pty_->path() : options_.pty_link).c_str());
  }
  if (!interactive_ && ::isatty(STDOUT_FILENO) != 0) {
    status_ = std::make_unique<StatusLine>(style_from_environment(STDOUT_FILENO), "Ctrl-C quits",
                                           [](std::string_view bytes) { write_all(STDOUT_FILENO, bytes); });
    status_->open(terminal_rows(STDOUT_FILENO), board_.leds(), board_.led_duty());
  }
  return true;
}

// UART1's and UART2's pseudo-terminals: the chip does not wait for them.
bool PlayLoop::open_port_ptys() {
  for (unsigned port = 1; port < Board::kSerialPorts; ++port) {
    if (options_.uarts[port].kind != PortTerminal::Kind::kPty) continue;
    std::string error;
    port_ptys_[port] = PseudoTerminal::open(error);
    if (!port_ptys_[port] || !port_ptys_[port]->hold_slave(error)) {
      std::fprintf(stderr, "quillop-board: %s: %s\n", uart_name(port).c_str(), error.c_str());
      return false;
    }
    ptys_[port] = port_ptys_[port].get();
    const std::string& path = ptys_[port]->path();
    std::fprintf(stderr, "quillop-board: %s is on %s (picocom -b %s %s)\n", uart_name(port).c_str(), path.c_str(),
                 baud_text(port).c_str(), path.c_str());
  }
  return true;
}

// The client's open is seen by polling (the master reports no event for it
// but the end of POLLHUP), so a terminal that opens and closes again within
// one look may go unnoticed, as with QEMU.
void PlayLoop::watch_for_terminal() {
  if (!waiting_for_terminal_ || !pty_->client_present()) return;
  std::string error;
  if (!pty_->hold_slave(error)) {
    note("quillop-board: " + error);
    quit_ = true;
    return;
  }
  waiting_for_terminal_ = false;
  note("quillop-board: a terminal opened " + pty_->path() + "; the chip leaves reset");
  pacer_.anchor(board_.seconds(), WallPacer::Clock::now());
}

void PlayLoop::send_to(unsigned port, std::string_view bytes) {
  if (bytes.empty()) return;
  if (session_ != nullptr) session_->uart_bytes(port, bytes);
  board_.terminal_send(port, bytes);
}

void PlayLoop::press_reset() {
  if (session_ != nullptr) session_->reset_button();
  board_.reset();
}

void PlayLoop::note(const std::string& text) {
  if (interactive_) {
    status_->note(text);
  } else {
    std::fprintf(stderr, "%s\n", text.c_str());
    std::fflush(stderr);
  }
}

bool PlayLoop::runnable() const {
  if (waiting_for_terminal_) return false;
  if (board_.fault()) return target_ != nullptr && target_->run() == BoardDebugTarget::Run::kStepping;
  return !target_ || target_->run() != BoardDebugTarget::Run::kHalted;
}

int PlayLoop::poll_timeout() {
  if (waiting_for_terminal_) return 20;  // the next look for a terminal
  if (!runnable()) return -1;
  if (target_ && target_->run() == BoardDebugTarget::Run::kStepping) return 0;
  const auto now = WallPacer::Clock::now();
  const double behind = pacer_.due(board_.seconds(), now) - board_.seconds();
  if (behind >= kGranuleSeconds) return 0;
  const auto next = pacer_.wall_at(board_.seconds() + kGranuleSeconds);
  const auto wait = std::chrono::duration_cast<std::chrono::milliseconds>(next - now).count();
  return static_cast<int>(std::clamp<long long>(wait, 1, 100));
}

void PlayLoop::read_keys() {
  std::array<std::uint8_t, 256> keys{};
  const ssize_t got = ::read(STDIN_FILENO, keys.data(), keys.size());
  if (got == 0) {
    quit_ = true;  // the terminal is gone
    return;
  }
  if (got < 0) return;
  std::string send;
  for (ssize_t i = 0; i < got; ++i) {
    const EscapeKeys::Action action = escape_.feed(keys[static_cast<std::size_t>(i)]);
    switch (action) {
      case EscapeKeys::Action::kForward:
        send.push_back(static_cast<char>(keys[static_cast<std::size_t>(i)]));
        break;
      case EscapeKeys::Action::kQuit:
        quit_ = true;
        break;
      case EscapeKeys::Action::kReset:
        send_to(*stdio_port_, send);
        send.clear();
        press_reset();
        note("quillop-board: reset");
        break;
      case EscapeKeys::Action::kToggleSw1:
      case EscapeKeys::Action::kToggleSw3: {
        const bool sw1 = action == EscapeKeys::Action::kToggleSw1;
        const Button button = sw1 ? Button::kSw1 : Button::kSw3;
        const bool press = !board_.pressed(button);
        if (session_ != nullptr) session_->push_button(button, press);
        if (press) {
          board_.press(button);
        } else {
          board_.release(button);
        }
        note(std::string("quillop-board: ") + (sw1 ? "SW1" : "SW3") + (press ? " pressed" : " released"));
        break;
      }
      case EscapeKeys::Action::kUnknown:
        note(std::string("quillop-board: ") + std::string(kEscapeHint) + ", " + std::string(kButtonHint) +
             " (Ctrl-] Ctrl-] sends Ctrl-])");
        break;
      case EscapeKeys::Action::kNone:
        break;
    }
  }
  send_to(*stdio_port_, send);
}

void PlayLoop::read_pipe() {
  std::array<char, 256> bytes{};
  const ssize_t got = ::read(STDIN_FILENO, bytes.data(), bytes.size());
  if (got == 0) stdin_open_ = false;  // no more keys; the board runs on
  if (got > 0) send_to(*stdio_port_, std::string_view(bytes.data(), static_cast<std::size_t>(got)));
}

void PlayLoop::read_pty(unsigned port) {
  std::array<char, 256> bytes{};
  const ssize_t got = ::read(ptys_[port]->master(), bytes.data(), bytes.size());
  if (got > 0) send_to(port, std::string_view(bytes.data(), static_cast<std::size_t>(got)));
}

void PlayLoop::follow_debugger(const std::vector<pollfd>& fds) {
  if (const auto text = gdb_->handle(fds)) note(*text);
  if (gdb_->connected() && !was_connected_) {
    // A debugger that connects finds the core halted, wherever it was.
    target_->set_run(BoardDebugTarget::Run::kHalted);
  }
  was_connected_ = gdb_->connected();
  if (target_->take_halt_request() && gdb_->connected()) {
    target_->set_run(BoardDebugTarget::Run::kHalted);
    gdb_->session()->report_stop({gdb::StopEvent::Kind::kInterrupt, 0, gdb::Watch::kWrite, {}});
  }
  if (target_->killed()) quit_ = true;
}

void PlayLoop::run_board() {
  if (target_ && target_->run() == BoardDebugTarget::Run::kStepping) {
    handle_stop(board_.step());
    if (target_->run() == BoardDebugTarget::Run::kStepping) target_->set_run(BoardDebugTarget::Run::kHalted);
    return;
  }
  const double ahead = std::min(pacer_.due(board_.seconds(), WallPacer::Clock::now()) - board_.seconds(), kSliceSeconds);
  if (ahead <= 0) return;
  handle_stop(board_.run_for(ahead));
}

void PlayLoop::handle_stop(const StopInfo& stop) {
  const bool stuck = stop.reason == StopReason::kHandlerLoop || stop.reason == StopReason::kLockup;
  if (stuck && session_ != nullptr && board_.fault()) session_->firmware_stopped(board_.fault()->name);
  if (target_ && gdb_->connected()) {
    if (const auto event = target_->stop_event(stop)) {
      target_->set_run(BoardDebugTarget::Run::kHalted);
      gdb_->session()->report_stop(*event);
      return;
    }
  }
  if (stop.reason == StopReason::kExit) {
    // Semihosting SYS_EXIT: the session ends with the firmware's status.
    exit_status_ = board_.exit_code().value_or(0);
    quit_ = true;
    return;
  }
  if (stuck && !fault_noted_) {
    fault_noted_ = true;
    std::string text = "quillop-board: the firmware stopped";
    if (const auto& fault = board_.fault()) {
      char where[96];
      std::snprintf(where, sizeof where, " in %s (stacked pc 0x%08x)", fault->name.c_str(), fault->stacked_pc);
      text += where;
      if (!fault->cause.empty()) text += ": " + fault->cause;
    }
    note(text + (interactive_ ? "; Ctrl-] r resets" : ""));
  }
}

// Each port's output to its terminal; a port without one drops it (its
// transcript keeps it).
void PlayLoop::show_output() {
  for (unsigned port = 0; port < Board::kSerialPorts; ++port) {
    std::string& output = outputs_[port];
    if (output.empty()) continue;
    if (stdio_port_ == port && interactive_) {
      status_->dialogue(output);
    } else if (stdio_port_ == port) {
      write_all(STDOUT_FILENO, output);
    } else if (ptys_[port] != nullptr) {
      ptys_[port]->send(output);
    }
    output.clear();
  }
}

int PlayLoop::run() {
  if (!set_up()) {
    tear_down();
    return 1;
  }
  while (!quit_ && quit_signal() == 0) {
    if ((take_resized() || take_continued()) && status_) {
      status_->resize(terminal_rows(STDOUT_FILENO));
      status_->redraw();
      if (raw_) raw_->set_teardown(status_->teardown());
    }
    if (!board_.fault()) fault_noted_ = false;
    const bool running = runnable();
    if (running && !was_running_) pacer_.anchor(board_.seconds(), WallPacer::Clock::now());
    was_running_ = running;

    std::vector<pollfd> fds;
    const bool keys_from_stdin = stdio_port_ && (interactive_ || stdin_open_);
    if (keys_from_stdin) fds.push_back({STDIN_FILENO, POLLIN, 0});
    if (pty_ && !waiting_for_terminal_) fds.push_back({pty_->master(), POLLIN, 0});
    for (unsigned port = 1; port < Board::kSerialPorts; ++port) {
      if (ptys_[port] != nullptr) fds.push_back({ptys_[port]->master(), POLLIN, 0});
    }
    if (gdb_) gdb_->add_descriptors(fds);
    if (::poll(fds.data(), fds.size(), poll_timeout()) < 0 && errno != EINTR) break;

    for (const pollfd& fd : fds) {
      if (fd.revents == 0) continue;
      if (fd.fd == STDIN_FILENO && keys_from_stdin) {
        if (interactive_) {
          read_keys();
        } else {
          read_pipe();
        }
      } else {
        for (unsigned port = 0; port < Board::kSerialPorts; ++port) {
          if (ptys_[port] != nullptr && fd.fd == ptys_[port]->master()) read_pty(port);
        }
      }
    }
    watch_for_terminal();
    if (gdb_) follow_debugger(fds);
    if (!quit_ && runnable()) run_board();
    show_output();
    for (const std::string& warning : warnings_.pending) note("quillop-board: " + warning);
    warnings_.pending.clear();
    if (status_) {
      status_->show_parts(
          parts_text(board_.lcd_text(), board_.pressed(Button::kSw1), board_.pressed(Button::kSw3)));
      status_->show(board_.leds(), board_.led_duty());
    }
    if (recorders_ != nullptr) recorders_->flush();
  }
  tear_down();
  const int sig = quit_signal();
  return sig != 0 ? 128 + sig : exit_status_;
}

void PlayLoop::tear_down() {
  show_output();
  if (status_) status_->close();
  raw_.reset();
}

}  // namespace

bool can_play(const FrontendOptions& options) {
  return options.pty || options.gdb_port.has_value() || interactive_terminal();
}

int play(Board& board, const FrontendOptions& options, const std::string& image_path, Recorders* recorders,
         SessionRecorder* session) {
  PlayLoop loop(board, options, image_path, recorders, session);
  return loop.run();
}

}  // namespace quillop::sim
