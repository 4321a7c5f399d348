// One GDB connection to the stub: the remote serial protocol in all-stop
// mode for one thread, the command set gdb-multiarch uses with a Cortex-M
// target (as OpenOCD's and QEMU's stubs answer it).
//
// The session starts with the target halted (the board waits at its reset
// vector for the debugger). Bytes from GDB go in through receive(); replies
// leave through the sender. While the target runs, the session waits for
// report_stop() from the run loop, or for GDB's interrupt byte, which it
// turns into halt().
#pragma once

#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>
#include <tuple>

#include "sim/frontends/gdb_packet.h"
#include "sim/frontends/gdb_target.h"

namespace quillop::sim::gdb {

class Session {
 public:
  using Sender = std::function<void(std::string_view bytes)>;

  Session(DebugTarget& target, Sender send);

  // Bytes as they arrived from GDB (any split).
  void receive(std::string_view bytes);

  // The running target stopped. Ignored while the session thinks it halted.
  void report_stop(const StopEvent& stop);

  // The connection is gone without a detach: the session's breakpoints are
  // taken out and the target runs on, as after 'D'.
  void disconnect();

  bool running() const { return running_; }
  // After 'D' or 'k' (or disconnect()): the connection should be closed.
  bool finished() const { return finished_; }

 private:
  void handle_packet(std::string_view payload);
  void reply(std::string_view payload);
  void console_output(std::string_view text);
  std::string stop_reply(const StopEvent& stop) const;

  void on_query(std::string_view packet);
  void on_set(std::string_view packet);
  void on_v(std::string_view packet);
  void on_read_registers(std::string_view args);
  void on_write_registers(std::string_view args);
  void on_read_register(std::string_view args);
  void on_write_register(std::string_view args);
  void on_read_memory(std::string_view args);
  void on_write_memory_hex(std::string_view args);
  void on_write_memory_binary(std::string_view args);
  void on_continue(std::string_view args);
  void on_step(std::string_view args);
  void on_insert_point(std::string_view args);
  void on_remove_point(std::string_view args);
  void on_detach(std::string_view args);
  void on_kill(std::string_view args);
  void on_halt_reason(std::string_view args);
  void on_thread_op(std::string_view args);
  void on_monitor(std::string_view hex_command);
  void on_features_read(std::string_view args);

  void start(bool single_step, std::string_view resume_address);
  void take_out_points();

  DebugTarget& target_;
  Sender send_;
  PacketReader reader_;
  std::string last_sent_;
  bool ack_mode_ = true;
  bool running_ = false;
  bool finished_ = false;
  bool gdb_swbreak_ = false;
  bool gdb_hwbreak_ = false;
  StopEvent last_stop_{StopEvent::Kind::kStep, 0, Watch::kWrite, {}};

  struct PointCount {
    unsigned software = 0;
    unsigned hardware = 0;
  };
  std::map<std::uint32_t, PointCount> breakpoints_;
  std::map<std::tuple<std::uint32_t, std::uint32_t, Watch>, unsigned> watchpoints_;
};

}  // namespace quillop::sim::gdb
