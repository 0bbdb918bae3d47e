// The channel's frame reads over a socket pair: frames that arrive together
// are handed out from one receive, frames of any size around the buffer's
// arrive whole however the bytes trickle in, the limits hold and the end of
// the stream says whether it cut a frame.
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <thread>

#include "simulator/wire/channel.h"

namespace {

namespace wire = cwbsim::wire;

// A frame whose body is `size` bytes counting up from `seed`.
std::vector<uint8_t> Frame(size_t size, uint8_t seed) {
  std::vector<uint8_t> frame(4 + size);
  // The length goes in least significant byte first and counts the body alone, not its own 4
  // bytes: a body of 300 bytes starts with 2C 01 00 00.
  for (size_t i = 0; i < 4; ++i) frame[i] = static_cast<uint8_t>(size >> (8 * i));
  // Bytes wrap at 256 and, as 7 is odd, repeat only after 256 positions, so a body shifted by a
  // few bytes can't pass for the right one.
  for (size_t i = 0; i < size; ++i) frame[4 + i] = static_cast<uint8_t>(seed + i * 7);
  return frame;
}

std::vector<uint8_t> Body(const std::vector<uint8_t>& frame) {
  return std::vector<uint8_t>(frame.begin() + 4, frame.end());
}

// Two ends of a stream socket: `reader` a channel, `writer` the raw socket.
class ChannelTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // Tests that loop over cases call SetUp again for a new socket pair, so the writer of the case
    // before is closed here; on the first call there is none.
    CloseWriter();
    int fds[2];
    ASSERT_EQ(socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds), 0);
    reader_ = wire::Channel(fds[0]);
    writer_ = fds[1];
    // Bounds the wait for bytes that never come, so a lost byte fails the test in place of hanging
    // it.
    reader_.SetReceiveTimeout(20000);
  }
  void TearDown() override { CloseWriter(); }
  void Write(const std::vector<uint8_t>& bytes) {
    // send may take fewer bytes than it was given, so the rest is offered again from where it
    // stopped.
    for (size_t done = 0; done < bytes.size();) {
      const ssize_t n = send(writer_, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
      ASSERT_GT(n, 0);
      done += static_cast<size_t>(n);
    }
  }
  void CloseWriter() {
    if (writer_ >= 0) close(writer_);
    // Marks the end as closed: TearDown after a test's own CloseWriter must not close the same
    // number twice, as it may belong to another descriptor by then.
    writer_ = -1;
  }
  wire::Channel reader_;
  int writer_ = -1;
};

TEST_F(ChannelTest, FramesThatArriveTogetherAreHandedOutFromOneReceive) {
  const auto a = Frame(10, 1), b = Frame(300, 2), c = Frame(2, 3);
  std::vector<uint8_t> burst = a;
  burst.insert(burst.end(), b.begin(), b.end());
  burst.insert(burst.end(), c.begin(), c.end());
  Write(burst);
  std::vector<uint8_t> message;
  for (const auto* frame : {&a, &b, &c}) {
    ASSERT_TRUE(reader_.Receive(&message)) << reader_.error();
    EXPECT_EQ(message, Body(*frame));
  }
  // All 14 + 304 + 6 = 324 bytes were in the socket before the first Receive, so one call can take
  // them all.
  EXPECT_EQ(reader_.receive_calls(), 1u);
  EXPECT_FALSE(reader_.buffered());
  // The end of the stream between frames is the peer's clean going.
  CloseWriter();
  EXPECT_FALSE(reader_.Receive(&message));
  EXPECT_EQ(reader_.error(), "the connection was closed");
}

// Frames around the buffer's size, each followed by a small one, written in
// pieces of the given size by another thread.
TEST_F(ChannelTest, FramesOfEverySizeArriveWholeHoweverTheBytesTrickleIn) {
  // With its 4 length bytes, a body of kReadBuffer - 4 fills the buffer exactly; its neighbours
  // fall one byte short of it and one byte over.
  const size_t sizes[] = {1,
                          wire::kReadBuffer - 5,
                          wire::kReadBuffer - 4,
                          wire::kReadBuffer - 3,
                          wire::kReadBuffer,
                          wire::kReadBuffer + 1,
                          3 * wire::kReadBuffer + 17,
                          5u << 20};
  // The first piece is larger than the whole stream, the second doesn't line up with the frames,
  // and 3 bytes are less than a length, so even that arrives split.
  for (size_t piece : {size_t{1} << 30, size_t{4093}, size_t{3}}) {
    SCOPED_TRACE("pieces of " + std::to_string(piece));
    std::vector<std::vector<uint8_t>> frames;
    std::vector<uint8_t> stream;
    for (size_t size : sizes) {
      // Pieces of 3 bytes only for the frames up to the buffer's size.
      if (piece < 16 && size > wire::kReadBuffer + 1) continue;
      // The small frame behind each one shows that the read stopped at the right byte: one too
      // many or too few would garble its length.
      for (auto f : {Frame(size, static_cast<uint8_t>(size)), Frame(6, 9)}) {
        stream.insert(stream.end(), f.begin(), f.end());
        frames.push_back(std::move(f));
      }
    }
    // The stream can exceed what the socket holds, and send would then block for good if this same
    // thread had yet to read.
    std::thread writer([&] {
      for (size_t done = 0; done < stream.size();) {
        const size_t n = std::min(piece, stream.size() - done);
        if (send(writer_, stream.data() + done, n, MSG_NOSIGNAL) != static_cast<ssize_t>(n)) return;
        done += n;
      }
    });
    std::vector<uint8_t> message;
    for (const auto& frame : frames) {
      ASSERT_TRUE(reader_.Receive(&message)) << reader_.error();
      ASSERT_EQ(message.size(), frame.size() - 4);
      // Compared as a plain truth so that a mismatch doesn't print megabytes; the size check above
      // keeps the ranges equally long.
      EXPECT_TRUE(std::equal(message.begin(), message.end(), frame.begin() + 4));
    }
    writer.join();
    EXPECT_FALSE(reader_.buffered());
  }
}

TEST_F(ChannelTest, AFrameOfLengthZeroOrAboveTheLimitIsRefusedWithoutItsRoom) {
  struct Case {
    uint32_t length, max;
  };
  // The last case shows that the limit is the one passed to the call: 101 is refused under 100,
  // though far below a length such as 0xFFFFFFFF.
  for (const Case c : {Case{0, wire::kMaxFrame}, Case{wire::kMaxFrame + 1, wire::kMaxFrame},
                       Case{0xFFFFFFFF, wire::kMaxFrame}, Case{101, 100}}) {
    SCOPED_TRACE(c.length);
    SetUp();
    std::vector<uint8_t> bytes = {static_cast<uint8_t>(c.length), static_cast<uint8_t>(c.length >> 8),
                                  static_cast<uint8_t>(c.length >> 16),
                                  static_cast<uint8_t>(c.length >> 24), 1, 2, 3};
    Write(bytes);
    std::vector<uint8_t> message;
    EXPECT_FALSE(reader_.Receive(&message, c.max));
    EXPECT_EQ(reader_.error(), "a frame of " + std::to_string(c.length) + " bytes");
    // The announced length must be checked before room is made for it, or four bytes could claim
    // almost 4 GiB.
    EXPECT_LT(message.capacity(), 4096u);
    CloseWriter();
  }
}

TEST_F(ChannelTest, TheStreamsEndWithinAFrameIsNotACleanEnd) {
  struct Case {
    const char* name;
    size_t frame, sent;
  };
  // `sent` includes the 4 length bytes: 2 stops halfway through the length, 4 leaves no body at
  // all, and 50 leaves 46 of the 100 body bytes.
  const Case cases[] = {{"within the length", 8, 2},
                        {"after the length", 8, 4},
                        {"within a small body", 100, 50},
                        {"within a large body", 1u << 20, 200000}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    SetUp();
    auto frame = Frame(c.frame, 1);
    // Only the tail is cut; a length that was sent whole still announces all of c.frame.
    frame.resize(c.sent);
    std::thread writer([&] {
      Write(frame);
      CloseWriter();
    });
    std::vector<uint8_t> message;
    EXPECT_FALSE(reader_.Receive(&message));
    EXPECT_EQ(reader_.error(), "the connection was closed within a frame");
    // The thread sets writer_ when it closes its end, so it must be finished before the next SetUp
    // uses that field.
    writer.join();
  }
}

TEST_F(ChannelTest, WipingWhatWasHandedOutKeepsTheBytesThatWait) {
  const auto secret = Frame(40, 0xA5), next = Frame(1000, 4);
  std::vector<uint8_t> bytes = secret;
  bytes.insert(bytes.end(), next.begin(), next.begin() + 20);  // part of the next frame
  Write(bytes);
  std::vector<uint8_t> message;
  ASSERT_TRUE(reader_.Receive(&message));
  EXPECT_EQ(message, Body(secret));
  EXPECT_TRUE(reader_.buffered());
  // The 20 bytes still waiting are the next length and 16 bytes of its body; a wipe that reached
  // them would spoil the frame completed below.
  reader_.WipeReceived();
  Write(std::vector<uint8_t>(next.begin() + 20, next.end()));
  ASSERT_TRUE(reader_.Receive(&message));
  EXPECT_EQ(message, Body(next));
}

TEST_F(ChannelTest, DiscardingDropsTheBytesThatWait) {
  const auto first = Frame(40, 1), refused = Frame(30, 0xA5), later = Frame(10, 3);
  std::vector<uint8_t> bytes = first;
  bytes.insert(bytes.end(), refused.begin(), refused.end());
  Write(bytes);
  std::vector<uint8_t> message;
  ASSERT_TRUE(reader_.Receive(&message));
  ASSERT_TRUE(reader_.buffered());
  reader_.DiscardReceived();
  EXPECT_FALSE(reader_.buffered());
  // Written only after the discard, so it can't be among the dropped bytes; had any of `refused`
  // stayed, it would be read first.
  Write(later);
  ASSERT_TRUE(reader_.Receive(&message));
  EXPECT_EQ(message, Body(later));
}

TEST_F(ChannelTest, AMovedChannelKeepsTheFramesItHasRead) {
  const auto a = Frame(5, 1), b = Frame(7, 2);
  std::vector<uint8_t> bytes = a;
  bytes.insert(bytes.end(), b.begin(), b.end());
  Write(bytes);
  std::vector<uint8_t> message;
  // Both frames, 9 + 11 bytes, are already in the socket, so this call reads in `b` along with
  // `a`.
  ASSERT_TRUE(reader_.Receive(&message));
  wire::Channel moved(std::move(reader_));
  EXPECT_FALSE(reader_.valid());
  EXPECT_FALSE(reader_.buffered());
  ASSERT_TRUE(moved.Receive(&message)) << moved.error();
  EXPECT_EQ(message, Body(b));
  // The count moves along with the bytes: still 1, as `b` came from what the old channel had read
  // and not from the socket.
  EXPECT_EQ(moved.receive_calls(), 1u);
}

}  // namespace
