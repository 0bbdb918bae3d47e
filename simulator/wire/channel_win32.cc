// The channel over Windows sockets: TCP on the loopback address only (a
// Windows client has no Unix socket to the host server).
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <cstring>
#include <mutex>

#include "simulator/wire/channel.h"

namespace cwbsim::wire {
namespace {

std::string LastError() { return "socket error " + std::to_string(WSAGetLastError()); }

// Windows sockets start once per process and stay until it ends.
bool StartSockets(std::string* error) {
  static std::once_flag once;
  static int started = -1;
  std::call_once(once, [] {
    WSADATA data;
    started = WSAStartup(MAKEWORD(2, 2), &data);
  });
  if (started != 0) *error = "Windows sockets could not start (" + std::to_string(started) + ")";
  return started == 0;
}

SOCKET Native(intptr_t s) { return static_cast<SOCKET>(s); }

}  // namespace

void Channel::CloseSocket() {
  if (socket_ != -1) closesocket(Native(socket_));
  socket_ = -1;
}

bool Channel::Send(std::span<const uint8_t> frame) {
  if (socket_ == -1) {
    error_ = "the connection is closed";
    return false;
  }
  size_t done = 0;
  while (done < frame.size()) {
    const int chunk = static_cast<int>(std::min<size_t>(frame.size() - done, 1u << 30));
    const int n = send(Native(socket_), reinterpret_cast<const char*>(frame.data() + done), chunk, 0);
    if (n <= 0) {
      error_ = LastError();
      return false;
    }
    done += static_cast<size_t>(n);
  }
  return true;
}

int64_t Channel::ReceiveSome(uint8_t* p, size_t size) {
  ++receive_calls_;
  const int chunk = static_cast<int>(std::min<size_t>(size, 1u << 30));
  const int n = recv(Native(socket_), reinterpret_cast<char*>(p), chunk, 0);
  if (n >= 0) return n;
  error_ = WSAGetLastError() == WSAETIMEDOUT ? "no answer in time" : LastError();
  return -1;
}

void Channel::SetReceiveTimeout(uint32_t milliseconds) {
  if (socket_ == -1) return;
  const DWORD ms = milliseconds;
  setsockopt(Native(socket_), SOL_SOCKET, SO_RCVTIMEO, reinterpret_cast<const char*>(&ms), sizeof ms);
}

Channel ConnectLocal(const std::string& path, std::string* error) {
  *error = "a Windows client reaches the host server over TCP only (" + path + ")";
  return Channel();
}

Channel ConnectLoopback(uint16_t port, std::string* error) {
  if (port == 0) {
    *error = "no port of the host server is configured";
    return Channel();
  }
  if (!StartSockets(error)) return Channel();
  const SOCKET s = socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (s == INVALID_SOCKET) {
    *error = LastError();
    return Channel();
  }
  sockaddr_in addr{};
  addr.sin_family = AF_INET;
  addr.sin_port = htons(port);
  addr.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  if (connect(s, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0) {
    *error = "the host server does not answer at 127.0.0.1:" + std::to_string(port) + " (" +
             LastError() + ")";
    closesocket(s);
    return Channel();
  }
  const BOOL one = TRUE;
  setsockopt(s, IPPROTO_TCP, TCP_NODELAY, reinterpret_cast<const char*>(&one), sizeof one);
  return Channel(static_cast<intptr_t>(s));
}

}  // namespace cwbsim::wire
