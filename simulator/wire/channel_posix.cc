#include <arpa/inet.h>
#include <errno.h>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

#include "simulator/wire/channel.h"

namespace cwbsim::wire {

void Channel::CloseSocket() {
  if (socket_ != -1) ::close(static_cast<int>(socket_));
  socket_ = -1;
}

bool Channel::Send(std::span<const uint8_t> frame) {
  if (socket_ == -1) {
    error_ = "the connection is closed";
    return false;
  }
  size_t done = 0;
  while (done < frame.size()) {
    const ssize_t n = ::send(static_cast<int>(socket_), frame.data() + done, frame.size() - done,
                             MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      error_ = std::strerror(errno);
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int64_t Channel::ReceiveSome(uint8_t* p, size_t size) {
  for (;;) {
    ++receive_calls_;
    const ssize_t n = ::recv(static_cast<int>(socket_), p, size, 0);
    if (n >= 0) return n;
    if (errno == EINTR) continue;
    error_ = errno == EAGAIN || errno == EWOULDBLOCK ? "no answer in time" : std::strerror(errno);
    return -1;
  }
}

void Channel::SetReceiveTimeout(uint32_t milliseconds) {
  if (socket_ == -1) return;
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(milliseconds / 1000);
  tv.tv_usec = static_cast<suseconds_t>((milliseconds % 1000) * 1000);
  ::setsockopt(static_cast<int>(socket_), SOL_SOCKET, SO_RCVTIMEO, &tv, sizeof tv);
}

Channel ConnectLocal(const std::string& path, std::string* error) {
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (path.empty() || path.size() >= sizeof addr.sun_path) {
    *error = "the host server's socket path is not usable: " + path;
    return Channel();
  }
  std::memcpy(addr.sun_path, path.data(), path.size());
  const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::strerror(errno);
    return Channel();
  }
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = "the host server does not answer at " + path + ": " + std::strerror(errno);
    ::close(fd);
    return Channel();
  }
  return Channel(fd);
}

Channel ConnectLoopback(uint16_t port, std::string* error) {
  if (port == 0) {
    *error = "no port of the host server is configured";
    return Channel();
  }
  const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    *error = std::strerror(errno);
    return Channel();
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (::connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = "the host server does not answer at 127.0.0.1:" + std::to_string(port) + ": " +
             std::strerror(errno);
    ::close(fd);
    return Channel();
  }
  const int one = 1;
  ::setsockopt(fd, IPPROTO_TCP, TCP_NODELAY, &one, sizeof one);
  return Channel(fd);
}

}  // namespace cwbsim::wire
