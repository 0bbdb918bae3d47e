// One connection between a client library and the host server process, as
// frames (wire.h): a Unix socket for clients on this machine's own system, TCP
// on the loopback address for clients under Wine.
#ifndef CWBSIM_WIRE_CHANNEL_H_
#define CWBSIM_WIRE_CHANNEL_H_

#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "simulator/wire/wire.h"

namespace cwbsim::wire {

class Channel {
 public:
  Channel() = default;
  explicit Channel(intptr_t socket) : socket_(socket) {}
  ~Channel() { Close(); }
  Channel(Channel&& other) noexcept : socket_(other.socket_), error_(std::move(other.error_)) {
    other.socket_ = -1;
  }
  Channel& operator=(Channel&& other) noexcept;
  Channel(const Channel&) = delete;
  Channel& operator=(const Channel&) = delete;

  [[nodiscard]] bool valid() const { return socket_ != -1; }
  [[nodiscard]] intptr_t socket() const { return socket_; }
  // Why the last operation failed.
  [[nodiscard]] const std::string& error() const { return error_; }

  // Sends a whole frame; false when the peer is gone (never a signal).
  bool Send(std::span<const uint8_t> frame);
  // Receives one message (a frame without its length). False at the end of
  // the stream, on an error, on a timeout, and for a length of 0 or above
  // `max` (nothing of such a frame is read or allocated).
  bool Receive(std::vector<uint8_t>* message, uint32_t max = kMaxFrame);
  // Receives give up after `milliseconds` without a byte (0: never).
  void SetReceiveTimeout(uint32_t milliseconds);
  void Close();

 private:
  bool ReceiveAll(uint8_t* p, size_t n);
  intptr_t socket_ = -1;
  std::string error_;
};

// Connects to the host server's Unix socket at `path`, or its TCP port on
// 127.0.0.1. An invalid channel, with the reason in *error, on failure.
Channel ConnectLocal(const std::string& path, std::string* error);
Channel ConnectLoopback(uint16_t port, std::string* error);

}  // namespace cwbsim::wire

#endif  // CWBSIM_WIRE_CHANNEL_H_
