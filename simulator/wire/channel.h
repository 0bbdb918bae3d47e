// One connection between a client library and the host server process, as
// frames (wire.h): a Unix socket for clients on this machine's own system, TCP
// on the loopback address for clients under Wine.
//
// Frames are read through a buffer of the channel's own: one receive takes
// whatever the peer has sent so far (up to kReadBuffer bytes), so that frames
// that travel together (requests carried with the next one, a request's
// answer) cost one system call between them, not two each. A frame larger
// than the buffer is read straight into the caller's message.
#ifndef CWBSIM_WIRE_CHANNEL_H_
#define CWBSIM_WIRE_CHANNEL_H_

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "simulator/wire/wire.h"

namespace cwbsim::wire {

// The bytes a channel reads ahead of the frame it hands out.
inline constexpr size_t kReadBuffer = 64 * 1024;

class Channel {
 public:
  Channel() = default;
  explicit Channel(intptr_t socket) : socket_(socket) {}
  ~Channel() { Close(); }
  Channel(Channel&& other) noexcept { *this = std::move(other); }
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
  // `max` (no room is claimed for such a frame). The end of the stream
  // between frames is "the connection was closed"; within a frame, "the
  // connection was closed within a frame".
  bool Receive(std::vector<uint8_t>* message, uint32_t max = kMaxFrame);
  // Whether bytes the peer sent wait in the channel, received from the
  // socket but not yet handed out.
  [[nodiscard]] bool buffered() const { return begin_ != end_; }
  // Zeroes every byte the channel holds of the frames it handed out (those
  // that carried a secret), keeping the bytes that wait.
  void WipeReceived();
  // Zeroes and drops every byte the channel holds, those that wait as well
  // (the frames a peer sent after one that was refused).
  void DiscardReceived();
  // Receive system calls made on this channel, for the tests of what an
  // exchange costs.
  [[nodiscard]] uint64_t receive_calls() const { return receive_calls_; }
  // Receives give up after `milliseconds` without a byte (0: never).
  void SetReceiveTimeout(uint32_t milliseconds);
  void Close();

 private:
  // One receive into p of at most `size` bytes: the bytes read, 0 at the
  // end of the stream, -1 on an error (error_ says which).
  int64_t ReceiveSome(uint8_t* p, size_t size);
  // Receives until at least `size` (at most kReadBuffer) bytes wait in the
  // buffer; `within_frame` says whether the stream may not end here.
  bool Buffer(size_t size, bool within_frame);
  // Receives exactly `size` bytes into p, past the buffer.
  bool ReceiveAll(uint8_t* p, size_t size);
  // The error of the stream's end.
  bool Ended(bool within_frame);
  void CloseSocket();

  intptr_t socket_ = -1;
  std::string error_;
  std::unique_ptr<uint8_t[]> in_;  // kReadBuffer bytes, from the first receive
  size_t begin_ = 0, end_ = 0;     // in_[begin_, end_): received, not handed out
  size_t filled_ = 0;              // in_[0, filled_): every byte ever received into it
  uint64_t receive_calls_ = 0;
};

// Connects to the host server's Unix socket at `path`, or its TCP port on
// 127.0.0.1. An invalid channel, with the reason in *error, on failure.
Channel ConnectLocal(const std::string& path, std::string* error);
Channel ConnectLoopback(uint16_t port, std::string* error);

}  // namespace cwbsim::wire

#endif  // CWBSIM_WIRE_CHANNEL_H_
