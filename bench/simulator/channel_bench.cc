// The frame reads of the connection between the simulated client and the
// host server job, over a socket pair in one process (no host, no engine):
// what the reads of one exchange cost in system calls and copies, apart from
// the wake-ups of the processes around them.
//
// BM_CarriedExchange: a request with two carried requests in one write (a
// cursor's close and a statement's drop before a prepare), read as three
// frames, and its answer read back. BM_BlockAnswer: answers of `bytes`
// bytes (blocks of rows) sent by another thread and read one by one.
#include <benchmark/benchmark.h>
#include <sys/socket.h>
#include <unistd.h>

#include <atomic>
#include <thread>
#include <vector>

#include "simulator/wire/channel.h"

namespace {

namespace wire = cwbsim::wire;

std::vector<uint8_t> Frame(size_t size) {
  std::vector<uint8_t> frame(4 + size, 0x5A);
  for (size_t i = 0; i < 4; ++i) frame[i] = static_cast<uint8_t>(size >> (8 * i));
  return frame;
}

void BM_CarriedExchange(benchmark::State& state) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  wire::Channel client(fds[0]), job(fds[1]);
  std::vector<uint8_t> request;
  for (size_t size : {22, 22, 57}) {
    const auto f = Frame(size);
    request.insert(request.end(), f.begin(), f.end());
  }
  const auto answer = Frame(186);
  std::vector<uint8_t> message;
  for (auto _ : state) {
    bool ok = client.Send(request);
    for (int i = 0; i < 3; ++i) ok = ok && job.Receive(&message);
    ok = ok && job.Send(answer) && client.Receive(&message);
    if (!ok) {
      state.SkipWithError("the exchange failed");
      break;
    }
    benchmark::DoNotOptimize(message.data());
  }
}
BENCHMARK(BM_CarriedExchange);

void BM_BlockAnswer(benchmark::State& state) {
  int fds[2];
  if (socketpair(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0, fds) != 0) {
    state.SkipWithError("no socket pair");
    return;
  }
  const auto block = Frame(static_cast<size_t>(state.range(0)));
  wire::Channel client(fds[0]);
  wire::Channel job(fds[1]);
  std::thread sender([&] {
    while (job.Send(block)) {
    }
  });
  std::vector<uint8_t> message;
  for (auto _ : state) {
    if (!client.Receive(&message)) {
      state.SkipWithError("the answer failed");
      break;
    }
    benchmark::DoNotOptimize(message.data());
  }
  // The sender's next write fails once the client's end is gone.
  shutdown(static_cast<int>(client.socket()), SHUT_RDWR);
  sender.join();
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * state.range(0));
}
BENCHMARK(BM_BlockAnswer)->Arg(4 << 10)->Arg(60 << 10)->Arg(256 << 10);

}  // namespace

BENCHMARK_MAIN();
