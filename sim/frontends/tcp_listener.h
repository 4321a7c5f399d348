// A TCP listener on the loopback interface only (127.0.0.1 and, where the
// host has it, ::1): the GDB stub lets no other machine reach the board's
// memory. Port 0 picks a free port; port() tells which.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "sim/frontends/unique_fd.h"

namespace quillop::sim {

class LoopbackListener {
 public:
  // Opens the listening sockets; on failure returns nothing and says why.
  static std::optional<LoopbackListener> open(std::uint16_t port, std::string& error);

  std::uint16_t port() const { return port_; }
  // The listening descriptors, to wait on for a connection.
  std::vector<int> descriptors() const;
  // Takes a pending connection on `descriptor` (non-blocking, no Nagle).
  UniqueFd accept(int descriptor) const;

 private:
  std::vector<UniqueFd> sockets_;
  std::uint16_t port_ = 0;
};

// Sends all of `bytes` on a connected socket; false once the peer is gone.
bool send_all(int socket, const void* bytes, std::size_t size);

}  // namespace quillop::sim
