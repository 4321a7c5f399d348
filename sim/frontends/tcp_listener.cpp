#include "sim/frontends/tcp_listener.h"

#include <arpa/inet.h>
#include <fcntl.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <cstring>

namespace quillop::sim {
namespace {

UniqueFd listen_on(int family, std::uint16_t port, std::string& error) {
  UniqueFd fd(::socket(family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) {
    error = std::strerror(errno);
    return {};
  }
  const int on = 1;
  ::setsockopt(fd.get(), SOL_SOCKET, SO_REUSEADDR, &on, sizeof on);
  int bound = -1;
  if (family == AF_INET) {
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  } else {
    ::setsockopt(fd.get(), IPPROTO_IPV6, IPV6_V6ONLY, &on, sizeof on);
    sockaddr_in6 address{};
    address.sin6_family = AF_INET6;
    address.sin6_port = htons(port);
    address.sin6_addr = in6addr_loopback;
    bound = ::bind(fd.get(), reinterpret_cast<const sockaddr*>(&address), sizeof address);
  }
  if (bound != 0 || ::listen(fd.get(), 1) != 0) {
    error = std::strerror(errno);
    return {};
  }
  return fd;
}

std::uint16_t bound_port(int fd) {
  sockaddr_in address{};
  socklen_t size = sizeof address;
  ::getsockname(fd, reinterpret_cast<sockaddr*>(&address), &size);
  return ntohs(address.sin_port);
}

}  // namespace

std::optional<LoopbackListener> LoopbackListener::open(std::uint16_t port, std::string& error) {
  LoopbackListener listener;
  UniqueFd v4 = listen_on(AF_INET, port, error);
  if (!v4.valid()) {
    error = "cannot listen on 127.0.0.1:" + std::to_string(port) + ": " + error;
    return std::nullopt;
  }
  listener.port_ = bound_port(v4.get());
  listener.sockets_.push_back(std::move(v4));
  // GDB may try ::1 first for "localhost"; without IPv6 it falls back to 127.0.0.1.
  std::string ignored;
  UniqueFd v6 = listen_on(AF_INET6, listener.port_, ignored);
  if (v6.valid()) listener.sockets_.push_back(std::move(v6));
  return listener;
}

std::vector<int> LoopbackListener::descriptors() const {
  std::vector<int> out;
  std::transform(sockets_.begin(), sockets_.end(), std::back_inserter(out), [](const UniqueFd& fd) { return fd.get(); });
  return out;
}

UniqueFd LoopbackListener::accept(int descriptor) const {
  UniqueFd fd(::accept4(descriptor, nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  if (fd.valid()) {
    const int on = 1;
    ::setsockopt(fd.get(), IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
  }
  return fd;
}

bool send_all(int socket, const void* bytes, std::size_t size) {
  const auto* next = static_cast<const char*>(bytes);
  while (size > 0) {
    const ssize_t sent = ::send(socket, next, size, MSG_NOSIGNAL);
    if (sent < 0) {
      if (errno == EINTR) continue;
      if (errno == EAGAIN || errno == EWOULDBLOCK) {
        // GDB reads slowly: wait for room rather than drop protocol bytes.
        pollfd writable{socket, POLLOUT, 0};
        ::poll(&writable, 1, -1);
        continue;
      }
      return false;
    }
    next += sent;
    size -= static_cast<std::size_t>(sent);
  }
  return true;
}

}  // namespace quillop::sim
