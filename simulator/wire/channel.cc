// The part of the channel that is the same on every platform: reading frames
// (each one's length, checked, then its bytes) through the channel's buffer,
// over the platform's ReceiveSome.
#include <algorithm>
#include <cstring>
#include <string>

#include "channel.h"

namespace cwbsim::wire {

Channel& Channel::operator=(Channel&& other) noexcept {
  if (this != &other) {
    Close();
    socket_ = other.socket_;
    error_ = std::move(other.error_);
    in_ = std::move(other.in_);
    begin_ = other.begin_;
    end_ = other.end_;
    filled_ = other.filled_;
    receive_calls_ = other.receive_calls_;
    other.socket_ = -1;
    other.begin_ = other.end_ = other.filled_ = 0;
  }
  return *this;
}

void Channel::Close() {
  CloseSocket();
  in_.reset();
  begin_ = end_ = filled_ = 0;
}

bool Channel::Ended(bool within_frame) {
  error_ = within_frame ? "the connection was closed within a frame" : "the connection was closed";
  return false;
}

bool Channel::Buffer(size_t size, bool within_frame) {
  if (!in_) in_ = std::make_unique_for_overwrite<uint8_t[]>(kReadBuffer);
  if (begin_ == end_) begin_ = end_ = 0;
  if (kReadBuffer - begin_ < size) {
    // The bytes that wait go to the front, to make room for the rest.
    std::memmove(in_.get(), in_.get() + begin_, end_ - begin_);
    end_ -= begin_;
    begin_ = 0;
  }
  while (end_ - begin_ < size) {
    const int64_t n = ReceiveSome(in_.get() + end_, kReadBuffer - end_);
    if (n < 0) return false;
    if (n == 0) return Ended(within_frame || end_ != begin_);
    end_ += static_cast<size_t>(n);
    filled_ = std::max(filled_, end_);
  }
  return true;
}

bool Channel::ReceiveAll(uint8_t* p, size_t size) {
  for (size_t done = 0; done < size;) {
    const int64_t n = ReceiveSome(p + done, size - done);
    if (n < 0) return false;
    if (n == 0) return Ended(true);
    done += static_cast<size_t>(n);
  }
  return true;
}

bool Channel::Receive(std::vector<uint8_t>* message, uint32_t max) {
  if (socket_ == -1) {
    error_ = "the connection is closed";
    return false;
  }
  if (!Buffer(4, false)) return false;
  const uint8_t* head = in_.get() + begin_;
  const uint32_t length = static_cast<uint32_t>(head[0]) | (static_cast<uint32_t>(head[1]) << 8) |
                          (static_cast<uint32_t>(head[2]) << 16) |
                          (static_cast<uint32_t>(head[3]) << 24);
  if (length == 0 || length > max) {
    error_ = "a frame of " + std::to_string(length) + " bytes";
    return false;
  }
  begin_ += 4;
  if (length <= kReadBuffer) {
    if (!Buffer(length, true)) return false;
    message->assign(in_.get() + begin_, in_.get() + begin_ + length);
    begin_ += length;
    return true;
  }
  // A frame larger than the buffer: what arrived of it so far, then the
  // rest straight into the message, which grows with the bytes that arrive
  // (a length alone claims no memory) and never reads past the frame.
  message->assign(in_.get() + begin_, in_.get() + end_);
  begin_ = end_ = 0;
  constexpr size_t kStep = 1u << 20;
  while (message->size() < length) {
    const size_t have = message->size();
    const size_t step = std::min<size_t>(kStep, length - have);
    message->resize(have + step);
    if (!ReceiveAll(message->data() + have, step)) return false;
  }
  return true;
}

void Channel::WipeReceived() {
  if (!in_) return;
  // Bytes past the most the buffer ever held never held a frame.
  volatile uint8_t* p = in_.get();
  for (size_t i = 0; i < filled_; ++i) {
    if (i < begin_ || i >= end_) p[i] = 0;
  }
}

void Channel::DiscardReceived() {
  if (!in_) return;
  volatile uint8_t* p = in_.get();
  for (size_t i = 0; i < filled_; ++i) p[i] = 0;
  begin_ = end_ = 0;
}

}  // namespace cwbsim::wire
