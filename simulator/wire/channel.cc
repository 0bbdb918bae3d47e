// The part of the channel that is the same on every platform: reading one
// frame (its length, checked, then its bytes) over the platform's ReceiveAll.
#include <algorithm>
#include <string>

#include "channel.h"

namespace cwbsim::wire {

bool Channel::Receive(std::vector<uint8_t>* message, uint32_t max) {
  if (socket_ == -1) {
    error_ = "the connection is closed";
    return false;
  }
  uint8_t head[4];
  if (!ReceiveAll(head, 4)) return false;
  const uint32_t length = static_cast<uint32_t>(head[0]) | (static_cast<uint32_t>(head[1]) << 8) |
                          (static_cast<uint32_t>(head[2]) << 16) |
                          (static_cast<uint32_t>(head[3]) << 24);
  if (length == 0 || length > max) {
    error_ = "a frame of " + std::to_string(length) + " bytes";
    return false;
  }
  // The buffer grows with the bytes that arrive, so a length alone claims
  // no memory.
  constexpr size_t kStep = 1u << 20;
  message->clear();
  while (message->size() < length) {
    const size_t have = message->size();
    const size_t step = std::min<size_t>(kStep, length - have);
    message->resize(have + step);
    if (!ReceiveAll(message->data() + have, step)) return false;
  }
  return true;
}

}  // namespace cwbsim::wire
