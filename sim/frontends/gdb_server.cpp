#include "sim/frontends/gdb_server.h"

#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <iterator>
#include <cerrno>

namespace quillop::sim {

std::unique_ptr<GdbServer> GdbServer::open(std::uint16_t port, gdb::DebugTarget& target, std::string& error) {
  auto listener = LoopbackListener::open(port, error);
  if (!listener) return nullptr;
  return std::unique_ptr<GdbServer>(new GdbServer(std::move(*listener), target));
}

void GdbServer::add_descriptors(std::vector<pollfd>& fds) const {
  const std::vector<int> listening = listener_.descriptors();
  std::transform(listening.begin(), listening.end(), std::back_inserter(fds),
                 [](int fd) { return pollfd{fd, POLLIN, 0}; });
  if (connection_.valid()) fds.push_back({connection_.get(), POLLIN, 0});
}

std::optional<std::string> GdbServer::handle(const std::vector<pollfd>& fds) {
  std::optional<std::string> note;
  for (const pollfd& fd : fds) {
    if (fd.revents == 0) continue;
    if (fd.fd == connection_.get() && connection_.valid()) {
      std::array<char, 4096> buffer{};
      const ssize_t got = ::recv(fd.fd, buffer.data(), buffer.size(), 0);
      if (got > 0) {
        session_->receive(std::string_view(buffer.data(), static_cast<std::size_t>(got)));
        if (session_->finished()) {
          close_connection();
          note = "quillop-board: the debugger left";
        }
      } else if (got == 0 || (errno != EAGAIN && errno != EINTR)) {
        session_->disconnect();
        close_connection();
        note = "quillop-board: the debugger went away; the board runs on";
      }
      continue;
    }
    for (const int listening : listener_.descriptors()) {
      if (fd.fd != listening) continue;
      UniqueFd incoming = listener_.accept(listening);
      if (!incoming.valid()) continue;
      if (connection_.valid()) continue;  // busy: closing it turns the newcomer away
      connection_ = std::move(incoming);
      const int socket = connection_.get();
      session_ = std::make_unique<gdb::Session>(target_, [this, socket](std::string_view bytes) {
        if (!send_all(socket, bytes.data(), bytes.size())) broken_ = true;
      });
      note = "quillop-board: debugger connected";
    }
  }
  if (broken_ && session_) {
    session_->disconnect();
    close_connection();
    note = "quillop-board: the debugger went away; the board runs on";
  }
  return note;
}

void GdbServer::close_connection() {
  session_.reset();
  connection_.reset();
  broken_ = false;
}

}  // namespace quillop::sim
