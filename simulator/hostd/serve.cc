#include "simulator/hostd/serve.h"

#include <errno.h>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

#include <atomic>
#include <bit>
#include <cstring>
#include <memory>
#include <mutex>
#include <thread>

#include "simulator/host/job.h"
#include "simulator/wire/wire.h"

namespace cwbsim::hostd {

// Row indicators and call output indicators go to the client as the job
// makes them, in this machine's order: the wire promises little-endian.
static_assert(std::endian::native == std::endian::little);

namespace {

void WipeBytes(std::vector<uint8_t>* bytes) {
  volatile uint8_t* p = bytes->data();
  for (size_t i = 0; i < bytes->size(); ++i) p[i] = 0;
  bytes->clear();
}

// The buffer of a connection's reply frames, kept from one to the next.
std::vector<uint8_t>& FrameBuffer() {
  static std::vector<uint8_t> buffer;  // one connection per process
  return buffer;
}

template <class Reply>
bool Send(wire::Channel& channel, wire::Op op, const Reply& reply) {
  wire::Writer w(static_cast<uint16_t>(op) | wire::kReplyBit, std::move(FrameBuffer()));
  w(reply);
  auto& frame = w.Finish();
  const bool sent = frame.size() - 4 <= wire::kMaxFrame && channel.Send(frame);
  FrameBuffer() = w.Release();
  return sent;
}

// Watches the client's socket while its job runs: when the client goes
// away (its process killed, its connection cut) while the job works on one
// of its requests, the statement the engine runs for it is cancelled, so
// that the job ends then and not when the statement would have ended.
// Its thread may be made before the connection exists (a prestarted job
// makes it while it waits); it watches a socket from Begin on and cancels
// nothing until it is armed.
class ClientWatch {
 public:
  ClientWatch() {
    if (pipe2(control_, O_CLOEXEC) != 0) return;
    thread_ = std::thread([this] { Watch(); });
  }
  ~ClientWatch() {
    Stop();
    for (int fd : control_) {
      if (fd >= 0) close(fd);
    }
  }
  ClientWatch(const ClientWatch&) = delete;
  ClientWatch& operator=(const ClientWatch&) = delete;

  // The client's socket, watched from now on.
  void Begin(intptr_t socket) {
    socket_.store(static_cast<int>(socket));
    if (thread_.joinable()) (void)!write(control_[1], "w", 1);
  }
  // What cancels the job's statement, once the job runs.
  void Arm(std::function<void()> cancel) {
    std::lock_guard<std::mutex> lock(mutex_);
    cancel_ = std::move(cancel);
  }
  // Ends the watch.
  void Stop() {
    if (thread_.joinable()) {
      (void)!write(control_[1], "s", 1);
      thread_.join();
    }
  }

  // The job works on a request (true) or waits for the next one (false).
  void Busy(bool busy) {
    if (busy) request_.fetch_add(1);
    busy_.store(busy);
  }

 private:
  void Watch() {
    pollfd fds[2] = {{-1, POLLRDHUP, 0}, {control_[0], POLLIN, 0}};
    bool gone = false;
    uint64_t cancelled = 0;
    for (;;) {
      // Once the client is gone, each request still worked on (one already
      // read, or one that began just as the client went) is cancelled.
      const int n = poll(fds, 2, gone ? 20 : -1);
      if (n < 0 && errno != EINTR) return;
      if ((fds[1].revents & POLLIN) != 0) {
        char c = 's';
        if (read(control_[0], &c, 1) != 1 || c == 's') return;
        if (!gone) fds[0].fd = socket_.load();  // 'w': the connection begins
        continue;
      }
      if (!gone && fds[0].fd >= 0 && (fds[0].revents & (POLLRDHUP | POLLHUP | POLLERR)) != 0) {
        gone = true;
        fds[0].fd = -1;
      }
      const uint64_t request = request_.load();
      if (gone && busy_.load() && request != cancelled) {
        cancelled = request;
        std::lock_guard<std::mutex> lock(mutex_);
        if (cancel_) cancel_();
      }
    }
  }

  std::atomic<int> socket_{-1};
  std::mutex mutex_;
  std::function<void()> cancel_;  // empty until armed
  int control_[2] = {-1, -1};     // 'w' begins the watch of socket_, 's' stops it
  std::atomic<bool> busy_{false};
  std::atomic<uint64_t> request_{0};
  std::thread thread_;
};

// The watch a prestarted job made while it waited.
std::unique_ptr<ClientWatch>& PreparedWatch() {
  static std::unique_ptr<ClientWatch> watch;  // one connection per process
  return watch;
}

class Connection {
 public:
  Connection(wire::Channel& channel, const SystemConfig& system, const Peer& peer)
      : channel_(channel), system_(system), peer_(peer) {}

  std::string Run();

 private:
  // Reads the next message; false at the end of the stream (`problem_` says
  // whether that broke the protocol).
  bool Next(bool end_is_clean);
  // Reads the message's fields; false (and a problem) when they do not fit.
  template <class T>
  bool Read(T* message) {
    wire::Reader r(std::span<const uint8_t>(message_).subspan(2));
    if (wire::Decode(r, message)) return true;
    problem_ = "a malformed message of type " + std::to_string(type_);
    return false;
  }
  bool Hello();
  bool SignOn();
  bool Start();
  // Runs one request of the job; false when the connection ends.
  bool Request();

  wire::Channel& channel_;
  const SystemConfig& system_;
  const Peer& peer_;
  std::vector<uint8_t> message_;
  uint16_t type_ = 0;
  bool no_reply_ = false;  // the client reads no reply to this request
  std::string problem_;
  host::SessionPtr session_;
  std::string user_;
  std::unique_ptr<host::Job> job_;
  ClientWatch* watch_ = nullptr;  // while the job runs
  std::vector<uint8_t> rows_, indicators_;  // of the last block
};

bool Connection::Next(bool end_is_clean) {
  if (!channel_.Receive(&message_)) {
    // A frame that was cut, too long or empty breaks the protocol; a client
    // that simply goes between messages ends its job (the requests it sent
    // before it went, whole, have run).
    const std::string& why = channel_.error();
    if (!(end_is_clean && why == "the connection was closed")) problem_ = why;
    return false;
  }
  if (!wire::MessageType(message_, &type_)) {
    problem_ = "a message without a type";
    return false;
  }
  no_reply_ = (type_ & wire::kNoReplyBit) != 0;
  type_ = static_cast<uint16_t>(type_ & ~wire::kNoReplyBit);
  return true;
}

bool Connection::Hello() {
  if (!Next(true)) return false;
  wire::Hello hello;
  if (type_ != static_cast<uint16_t>(wire::Op::kHello) || !Read(&hello) ||
      hello.magic != wire::kMagic) {
    if (problem_.empty()) problem_ = "no hello";
    return false;
  }
  WipeBytes(&message_);
  channel_.WipeReceived();
  wire::HelloReply reply;
  if (hello.version != wire::kVersion) {
    reply.code = wire::kHelloRefusedVersion;
    reply.text = "The host server speaks protocol version " + std::to_string(wire::kVersion) +
                 ", not " + std::to_string(hello.version) + ".";
  } else if (NormalizeName(hello.system) != system_.name) {
    reply.code = wire::kHelloRefusedSystem;
    reply.text = "This host server serves system " + system_.name + ", not " +
                 NormalizeName(hello.system) + ".";
  } else if (peer_.tcp ? !(!system_.host_secret.empty() &&
                           SameSecret(hello.secret.view(), system_.host_secret))
                       : !peer_.trusted) {
    reply.code = wire::kHelloRefusedPeer;
    reply.text = peer_.tcp ? "The host server refused the connection: the system's secret "
                             "was not presented."
                           : "The host server accepts connections only from the account "
                             "that owns system " + system_.name + ".";
  }
  hello.secret.Clear();
  Send(channel_, wire::Op::kHello, reply);
  if (reply.code != 0) {
    // A client sends its sign-on with its hello: it is never read.
    channel_.DiscardReceived();
    problem_ = "refused: " + reply.text;
    return false;
  }
  return true;
}

bool Connection::SignOn() {
  if (!Next(true)) return false;
  if (type_ != static_cast<uint16_t>(wire::Op::kSignOn)) {
    problem_ = "no sign-on";
    return false;
  }
  wire::SignOnRequest request;
  const bool read = Read(&request);
  WipeBytes(&message_);
  channel_.WipeReceived();
  if (!read) return false;
  auto result = host::SignOn(system_, request.user,
                             request.has_password ? &request.password : nullptr);
  request.password.Clear();
  wire::SignOnReply reply{result.code, result.text, result.user};
  if (!Send(channel_, wire::Op::kSignOn, reply) || result.code != 0) return false;
  session_ = std::move(result.session);
  user_ = result.user;
  return true;
}

bool Connection::Start() {
  if (!Next(true)) return false;
  wire::StartRequest request;
  if (type_ != static_cast<uint16_t>(wire::Op::kStart)) {
    problem_ = "no job start";
    return false;
  }
  if (!Read(&request)) return false;
  wire::StartReply reply;
  if (!wire::ValidAttributes(request.attributes)) {
    reply.outcome.error_class = host::kClassGeneral;
    reply.outcome.return_code = -1;
    reply.outcome.text1 = "The job attributes are not valid.";
    Send(channel_, wire::Op::kStart, reply);
    problem_ = "job attributes out of range";
    return false;
  }
  // The job runs as the profile that signed on, whatever else the client says.
  job_ = host::Job::Start(std::move(session_), system_, user_, request.attributes,
                          &reply.outcome);
  reply.started = job_ != nullptr;
  return Send(channel_, wire::Op::kStart, reply) && job_ != nullptr;
}

std::string Connection::Run() {
  // A watch made ahead begins with the connection; without one, the job
  // makes it once it runs.
  std::unique_ptr<ClientWatch> watch = std::move(PreparedWatch());
  if (watch) watch->Begin(channel_.socket());
  channel_.SetReceiveTimeout(kSignOnSeconds * 1000);
  if (Hello() && SignOn()) {
    channel_.SetReceiveTimeout(0);  // a job may wait for its client as long as it likes
    if (Start()) {
      if (!watch) {
        watch = std::make_unique<ClientWatch>();
        watch->Begin(channel_.socket());
      }
      watch->Arm(job_->Canceller());
      watch_ = watch.get();
      while (Request()) {
      }
      watch_ = nullptr;
    }
  }
  if (watch) watch->Stop();
  job_.reset();  // ends the engine session before the connection goes
  session_.reset();
  return problem_;
}

host::Outcome Refused(std::string text) {
  host::Outcome o;
  o.error_class = host::kClassGeneral;
  o.return_code = -1;
  o.text1 = std::move(text);
  return o;
}

bool Connection::Request() {
  if (!Next(true)) return false;
  watch_->Busy(true);
  struct Done {
    ClientWatch* watch;
    ~Done() { watch->Busy(false); }
  } done{watch_};
  host::Job& job = *job_;
  using wire::Op;
  if (no_reply_ && type_ != static_cast<uint16_t>(Op::kDropStatement) &&
      type_ != static_cast<uint16_t>(Op::kClose)) {
    problem_ = "a message of type " + std::to_string(type_) + " that wants no reply";
    return false;
  }
  switch (static_cast<Op>(type_)) {
    case Op::kApply: {
      wire::ApplyRequest m;
      if (!Read(&m)) return false;
      wire::ApplyReply reply;
      if (wire::ValidAttributes(m.attributes)) {
        reply.ok = job.Apply(m.attributes, &reply.outcome);
      } else {
        reply.outcome = Refused("The job attributes are not valid.");
      }
      return Send(channel_, Op::kApply, reply);
    }
    case Op::kLibraryList: {
      wire::LibraryListRequest m;
      if (!Read(&m)) return false;
      return Send(channel_, Op::kLibraryList, wire::LibraryListReply{job.LibraryList(m.user_part_only)});
    }
    case Op::kPrepare: {
      wire::PrepareRequest m;
      if (!Read(&m)) return false;
      wire::DescribedReply reply;
      reply.outcome = job.Prepare(m.statement, m.text, &reply.description, m.labels);
      return Send(channel_, Op::kPrepare, reply);
    }
    case Op::kDropStatement: {
      wire::DropStatementRequest m;
      if (!Read(&m)) return false;
      job.DropStatement(m.statement);
      return no_reply_ || Send(channel_, Op::kDropStatement, wire::EmptyReply{});
    }
    case Op::kDescribe: {
      wire::DescribeRequest m;
      if (!Read(&m)) return false;
      wire::DescribedReply reply;
      reply.outcome = job.Describe(m.statement, &reply.description);
      return Send(channel_, Op::kDescribe, reply);
    }
    case Op::kExecute: {
      wire::ExecuteRequest m;
      if (!Read(&m)) return false;
      wire::ExecuteReply reply;
      reply.outcome = job.Execute(m.statement, m.params, m.indicators, m.timeout,
                                  m.want_outputs ? &reply.out_params : nullptr,
                                  m.want_outputs ? &reply.out_indicators : nullptr);
      return Send(channel_, Op::kExecute, reply);
    }
    case Op::kOpen: {
      wire::OpenRequest m;
      if (!Read(&m)) return false;
      wire::OpenReply reply;
      host::Description described;
      if (m.queries_only && !job.Describe(m.statement, &described).failed() &&
          !described.is_query && !described.is_call) {
        reply.not_query = true;
        return Send(channel_, Op::kOpen, reply);
      }
      reply.outcome = job.Open(m.statement, m.cursor, m.params, m.indicators, m.hold, m.timeout,
                               &reply.description,
                               m.first_block ? std::optional<uint32_t>(m.first_rows) : std::nullopt);
      if (m.first_block && !reply.outcome.failed() && job.BlocksAtOpen(m.cursor)) {
        // The first block goes with the open, in the fetch's buffers.
        reply.block.rows.swap(rows_);
        reply.block.indicators.swap(indicators_);
        host::Block block{&reply.block.rows, &reply.block.indicators, 0};
        reply.block.outcome = job.Fetch(m.cursor, m.first_rows, m.timeout, &block);
        reply.block.row_count = block.row_count;
        reply.block.spent = job.IsSpent(m.cursor);
        reply.fetched = true;
      }
      const bool sent = Send(channel_, Op::kOpen, reply);
      if (reply.fetched) {
        rows_.swap(reply.block.rows);
        indicators_.swap(reply.block.indicators);
      }
      return sent;
    }
    case Op::kFetch: {
      wire::FetchRequest m;
      if (!Read(&m)) return false;
      // The block's buffers stay with the connection from fetch to fetch.
      wire::BlockReply reply;
      reply.rows.swap(rows_);
      reply.indicators.swap(indicators_);
      host::Block block{&reply.rows, &reply.indicators, 0};
      reply.outcome = job.Fetch(m.cursor, m.max_rows, m.timeout, &block);
      reply.row_count = block.row_count;
      reply.spent = job.IsSpent(m.cursor);
      const bool sent = Send(channel_, Op::kFetch, reply);
      rows_.swap(reply.rows);
      indicators_.swap(reply.indicators);
      return sent;
    }
    case Op::kClose: {
      wire::CloseRequest m;
      if (!Read(&m)) return false;
      host::Outcome closed = job.Close(m.cursor);
      return no_reply_ || Send(channel_, Op::kClose, wire::OutcomeReply{std::move(closed)});
    }
    case Op::kRetrieveLob: {
      wire::RetrieveLobRequest m;
      if (!Read(&m)) return false;
      wire::BytesReply reply;
      reply.outcome = job.RetrieveLob(m.locator, m.offset, std::min(m.max_length, wire::kMaxLobChunk),
                                      &reply.bytes);
      return Send(channel_, Op::kRetrieveLob, reply);
    }
    case Op::kNewInputLocator: {
      wire::NewInputLocatorRequest m;
      if (!Read(&m)) return false;
      wire::LocatorReply reply;
      reply.outcome = job.NewInputLocator(m.statement, m.marker, &reply.locator);
      return Send(channel_, Op::kNewInputLocator, reply);
    }
    case Op::kWriteLob: {
      wire::WriteLobRequest m;
      if (!Read(&m)) return false;
      return Send(channel_, Op::kWriteLob, wire::OutcomeReply{job.WriteLob(m.locator, m.offset, m.bytes)});
    }
    case Op::kCommit: {
      wire::CommitRequest m;
      if (!Read(&m)) return false;
      return Send(channel_, Op::kCommit, wire::OutcomeReply{job.Commit(m.hold)});
    }
    case Op::kRollback: {
      wire::RollbackRequest m;
      if (!Read(&m)) return false;
      return Send(channel_, Op::kRollback, wire::OutcomeReply{job.Rollback(m.hold)});
    }
    case Op::kStoreInPackage: {
      wire::StoreInPackageRequest m;
      if (!Read(&m)) return false;
      return Send(channel_, Op::kStoreInPackage,
                  wire::FlagReply{job.StoreInPackage(m.library, m.package, m.statement, m.text)});
    }
    case Op::kCatalog: {
      wire::CatalogRequest m;
      if (!Read(&m)) return false;
      wire::CatalogReply reply;
      bool valid = true;
      for (const auto& c : m.columns) valid = valid && wire::ValidColumn(c);
      if (!valid) {
        reply.outcome = Refused("A catalog column is not valid.");
      } else {
        host::Block block{&reply.rows, &reply.indicators, 0};
        reply.outcome = job.Catalog(m.sql, m.params, m.columns, &reply.description, &block);
        reply.row_count = block.row_count;
      }
      return Send(channel_, Op::kCatalog, reply);
    }
    case Op::kIsOpen: {
      wire::IsOpenRequest m;
      if (!Read(&m)) return false;
      return Send(channel_, Op::kIsOpen, wire::FlagReply{job.IsOpen(m.cursor)});
    }
    case Op::kEnd: {
      wire::EndRequest m;
      if (!Read(&m)) return false;
      job_.reset();
      Send(channel_, Op::kEnd, wire::EmptyReply{});
      return false;
    }
    default:
      problem_ = "a message of unknown type " + std::to_string(type_);
      return false;
  }
}

}  // namespace

void PrepareConnection() {
  if (!PreparedWatch()) PreparedWatch() = std::make_unique<ClientWatch>();
}

std::string Serve(wire::Channel& channel, const SystemConfig& system, const Peer& peer) {
  Connection connection(channel, system, peer);
  return connection.Run();
}

std::vector<uint8_t> BusyReply() {
  wire::HelloReply reply;
  reply.code = wire::kHelloRefusedBusy;
  reply.text = "The host server runs as many jobs as it may; try again later.";
  return wire::Encode(static_cast<uint16_t>(wire::Op::kHello) | wire::kReplyBit, reply);
}

bool SameSecret(std::string_view given, std::string_view expected) {
  if (given.size() != expected.size()) return false;
  volatile uint8_t diff = 0;
  for (size_t i = 0; i < given.size(); ++i) {
    diff = static_cast<uint8_t>(diff | (static_cast<uint8_t>(given[i]) ^
                                        static_cast<uint8_t>(expected[i])));
  }
  return diff == 0;
}

}  // namespace cwbsim::hostd
