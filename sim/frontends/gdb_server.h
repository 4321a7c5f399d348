// The GDB stub's network side: the loopback listener, one connection at a
// time, and the session on it. Further connections while one is open are
// turned away, as OpenOCD does for a busy target.
#pragma once

#include <poll.h>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "sim/frontends/gdb_session.h"
#include "sim/frontends/gdb_target.h"
#include "sim/frontends/tcp_listener.h"

namespace quillop::sim {

class GdbServer {
 public:
  static std::unique_ptr<GdbServer> open(std::uint16_t port, gdb::DebugTarget& target, std::string& error);

  std::uint16_t port() const { return listener_.port(); }
  bool connected() const { return session_ != nullptr; }
  gdb::Session* session() { return session_.get(); }

  // The descriptors to wait on; handle() takes whatever poll() found.
  void add_descriptors(std::vector<pollfd>& fds) const;
  // Returns a line for the board's own terminal when a debugger came or went.
  std::optional<std::string> handle(const std::vector<pollfd>& fds);

 private:
  GdbServer(LoopbackListener listener, gdb::DebugTarget& target)
      : listener_(std::move(listener)), target_(target) {}
  void close_connection();

  LoopbackListener listener_;
  gdb::DebugTarget& target_;
  UniqueFd connection_;
  std::unique_ptr<gdb::Session> session_;
  bool broken_ = false;  // a send failed: the peer is gone
};

}  // namespace quillop::sim
