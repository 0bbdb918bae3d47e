#include "simulator/core/remote.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

namespace cwbsim::remote {
namespace {

#ifdef CWBSIM_LOCAL_HOST
bool InProcess() {
  const char* v = std::getenv("CWBSIM_IN_PROCESS");
  return v != nullptr && std::strcmp(v, "1") == 0;
}
#endif

// TCP when the system offers no Unix socket, or when asked for
// (CWBSIM_HOST_TRANSPORT=tcp: the path Windows clients take).
bool UseTcp(const SystemConfig& system) {
#ifdef _WIN32
  return true;
#endif
  const char* v = std::getenv("CWBSIM_HOST_TRANSPORT");
  return system.host_socket.empty() || (v != nullptr && std::strcmp(v, "tcp") == 0);
}

std::atomic<uint64_t> g_waited{0}, g_carried{0};

// Deferred frames beyond this much go out without waiting for a request to
// carry them.
constexpr size_t kMaxDeferred = 64 * 1024;

// Reads the reply to a request of type `op` into *reply, through `message`.
template <class Reply>
bool ReadReply(wire::Channel& channel, wire::Op op, std::vector<uint8_t>* message, Reply* reply,
               std::string* error) {
  if (!channel.Receive(message)) {
    *error = channel.error();
    channel.Close();
    return false;
  }
  uint16_t type = 0;
  wire::Reader r(std::span<const uint8_t>(*message).subspan(wire::MessageType(*message, &type) ? 2 : 0));
  if (type != (static_cast<uint16_t>(op) | wire::kReplyBit) || !wire::Decode(r, reply)) {
    *error = "the host server sent an answer that does not fit the request";
    channel.Close();
    return false;
  }
  return true;
}

// Sends `request` and reads the reply of that type into *reply.
// `buffer` (when given) holds the room of earlier frames, for this one's
// request and reply; `deferred` (when given) frames that go first, in the
// same write.
template <class Request, class Reply>
bool Exchange(wire::Channel& channel, const Request& request, Reply* reply, std::string* error,
              bool wipe = false, std::vector<uint8_t>* buffer = nullptr,
              std::vector<uint8_t>* deferred = nullptr) {
  std::vector<uint8_t> local;
  std::vector<uint8_t>& message = buffer != nullptr ? *buffer : local;
  wire::Writer w(static_cast<uint16_t>(Request::kOp), std::move(message));
  w(request);
  bool sent;
  if (deferred != nullptr && !deferred->empty()) {
    const std::vector<uint8_t>& frame = w.Finish();
    deferred->insert(deferred->end(), frame.begin(), frame.end());
    sent = channel.Send(*deferred);
    deferred->clear();
  } else {
    sent = channel.Send(w.Finish());
  }
  ++g_waited;
  if (wipe) w.Wipe();
  message = w.Release();
  if (!sent) {
    *error = channel.error();
    channel.Close();
    return false;
  }
  return ReadReply(channel, Request::kOp, &message, reply, error);
}

// Zeroes bytes that held a secret.
void Wipe(std::vector<uint8_t>* bytes) {
  volatile uint8_t* p = bytes->data();
  for (size_t i = 0; i < bytes->size(); ++i) p[i] = 0;
  bytes->clear();
}

// Hands a call to the host inside this process, when it runs there.
#ifdef CWBSIM_LOCAL_HOST
#define IN_PROCESS(...) \
  if (local_) return local_->__VA_ARGS__
#else
#define IN_PROCESS(...) \
  do {                  \
  } while (false)
#endif

// Requests after which every cursor the host had is as it was: what the
// client learnt of them (a first block, a spent cursor) still holds.
constexpr bool KeepsCursors(wire::Op op) {
  switch (op) {
    case wire::Op::kLibraryList:
    case wire::Op::kPrepare:
    case wire::Op::kDropStatement:
    case wire::Op::kDescribe:
    case wire::Op::kOpen:
    case wire::Op::kFetch:
    case wire::Op::kClose:
    case wire::Op::kRetrieveLob:
    case wire::Op::kNewInputLocator:
    case wire::Op::kWriteLob:
    case wire::Op::kIsOpen:
      return true;
    default:
      return false;
  }
}

SignOnResult Unreachable(const SystemConfig& system, const std::string& why) {
  SignOnResult r;
  r.code = 4019;
  r.text = "System " + system.name + " cannot be reached: " + why;
  return r;
}

}  // namespace

SignOnResult SignOn(const SystemConfig& system, std::string_view user, const Secret* password) {
#ifdef CWBSIM_LOCAL_HOST
  if (InProcess()) {
    auto local = host::SignOn(system, user, password);
    SignOnResult r{local.code, std::move(local.text), std::move(local.user), nullptr};
    if (local.session) {
      r.session = std::make_unique<Session>();
      r.session->local = std::move(local.session);
    }
    return r;
  }
#endif
  std::string error;
  const bool tcp = UseTcp(system);
  wire::Channel channel = tcp ? wire::ConnectLoopback(system.host_port, &error)
                              : wire::ConnectLocal(system.host_socket, &error);
  if (!channel.valid()) return Unreachable(system, error);

  wire::Hello hello;
  hello.magic = wire::kMagic;
  hello.system = system.name;
  if (tcp) hello.secret.Set(system.host_secret);
  wire::SignOnRequest request;
  request.user = std::string(user);
  request.has_password = password != nullptr && password->set();
  if (request.has_password) request.password.Set(password->view());
  // The hello and the sign-on go in one write, and the answers come back in
  // turn: the host server reads the hello, answers it, and reads the
  // sign-on only when it accepted the hello (a server that refuses it
  // discards what follows), so the connection costs one wait fewer.
  wire::Writer hello_frame(static_cast<uint16_t>(wire::Op::kHello));
  hello_frame(hello);
  hello.secret.Clear();
  wire::Writer sign_on_frame(static_cast<uint16_t>(wire::Op::kSignOn));
  sign_on_frame(request);
  request.password.Clear();
  std::vector<uint8_t> frames;
  frames.reserve(hello_frame.Finish().size() + sign_on_frame.Finish().size());
  frames.assign(hello_frame.Finish().begin(), hello_frame.Finish().end());
  frames.insert(frames.end(), sign_on_frame.Finish().begin(), sign_on_frame.Finish().end());
  hello_frame.Wipe();
  sign_on_frame.Wipe();
  const bool sent = channel.Send(frames);
  Wipe(&frames);
  ++g_carried;  // the hello
  ++g_waited;   // the sign-on
  if (!sent) return Unreachable(system, channel.error());
  std::vector<uint8_t> message;
  wire::HelloReply accepted;
  if (!ReadReply(channel, wire::Op::kHello, &message, &accepted, &error)) {
    return Unreachable(system, error);
  }
  if (accepted.code != 0) return Unreachable(system, accepted.text);
  wire::SignOnReply reply;
  if (!ReadReply(channel, wire::Op::kSignOn, &message, &reply, &error)) {
    return Unreachable(system, error);
  }
  SignOnResult r{reply.code, std::move(reply.text), std::move(reply.user), nullptr};
  if (r.code == 0) {
    r.session = std::make_unique<Session>();
    r.session->channel = std::move(channel);
  }
  return r;
}

Job::Job(SystemConfig system, std::string user, host::JobAttributes attributes)
    : system_(std::move(system)), user_(std::move(user)), attributes_(std::move(attributes)) {}

std::unique_ptr<Job> Job::Start(SessionPtr session, const SystemConfig& system, std::string user,
                                const host::JobAttributes& attributes, host::Outcome* outcome) {
  std::unique_ptr<Job> job(new Job(system, user, attributes));
#ifdef CWBSIM_LOCAL_HOST
  if (session->local) {
    job->local_ = host::Job::Start(std::move(session->local), system, std::move(user), attributes,
                                   outcome);
    if (!job->local_) return nullptr;
    return job;
  }
#endif
  job->channel_ = std::move(session->channel);
  wire::StartRequest request;
  request.attributes = attributes;
  wire::StartReply reply;
  if (!job->Call(request, &reply)) {
    *outcome = job->Lost();
    return nullptr;
  }
  if (!reply.started) {
    *outcome = std::move(reply.outcome);
    return nullptr;
  }
  return job;
}

Job::~Job() {
  if (!channel_.valid()) return;
  // Waits for the host to end the job, so that its engine session is gone
  // when the connection is.
  channel_.SetReceiveTimeout(30000);
  wire::EmptyReply reply;
  Call(wire::EndRequest{}, &reply);
}

RequestCounts Requests() { return RequestCounts{g_waited.load(), g_carried.load()}; }

template <class Request, class Reply>
bool Job::Call(const Request& request, Reply* reply) {
  if (!channel_.valid()) return false;
  if (!KeepsCursors(Request::kOp)) ++epoch_;
  return Exchange(channel_, request, reply, &lost_, false, &buffer_, &deferred_);
}

template <class Request>
void Job::Defer(const Request& request) {
  if (!channel_.valid()) return;
  wire::Writer w(static_cast<uint16_t>(Request::kOp) | wire::kNoReplyBit);
  w(request);
  const std::vector<uint8_t>& frame = w.Finish();
  deferred_.insert(deferred_.end(), frame.begin(), frame.end());
  ++g_carried;
  if (deferred_.size() > kMaxDeferred) {
    // Nothing to wait for: the host runs them and answers nothing.
    if (!channel_.Send(deferred_)) {
      lost_ = channel_.error();
      channel_.Close();
    }
    deferred_.clear();
  }
}

host::Outcome Job::Lost() const {
  host::Outcome o;
  o.error_class = host::kClassGeneral;
  o.return_code = -1;
  o.connection_lost = true;
  o.text1 = "The connection to the database server job was lost.";
  o.text2 = lost_.empty() ? std::string("The host server ended the connection.") : lost_;
  return o;
}

bool Job::Apply(const host::JobAttributes& attributes, host::Outcome* outcome) {
  IN_PROCESS(Apply(attributes, outcome));
  wire::ApplyReply reply;
  if (!Call(wire::ApplyRequest{attributes}, &reply)) {
    *outcome = Lost();
    return false;
  }
  if (reply.ok) attributes_ = attributes;
  *outcome = std::move(reply.outcome);
  return reply.ok;
}

std::vector<std::string> Job::LibraryList(bool user_part_only) {
  IN_PROCESS(LibraryList(user_part_only));
  wire::LibraryListReply reply;
  Call(wire::LibraryListRequest{user_part_only}, &reply);
  return std::move(reply.libraries);
}

host::Outcome Job::Prepare(std::string_view statement_name, std::string_view text,
                           host::Description* out, bool labels) {
  IN_PROCESS(Prepare(statement_name, text, out, labels));
  wire::DescribedReply reply;
  if (!Call(wire::PrepareRequest{std::string(statement_name), std::string(text), labels}, &reply)) {
    return Lost();
  }
  *out = std::move(reply.description);
  return std::move(reply.outcome);
}

void Job::DropStatement(std::string_view statement_name) {
  IN_PROCESS(DropStatement(statement_name));
  // Nothing to answer: it goes with the next request.
  Defer(wire::DropStatementRequest{std::string(statement_name)});
}

host::Outcome Job::Describe(std::string_view statement_name, host::Description* out) {
  IN_PROCESS(Describe(statement_name, out));
  wire::DescribedReply reply;
  if (!Call(wire::DescribeRequest{std::string(statement_name)}, &reply)) return Lost();
  *out = std::move(reply.description);
  return std::move(reply.outcome);
}

host::Outcome Job::Execute(std::string_view statement_name, std::span<const uint8_t> params,
                           std::span<const int16_t> indicators, int32_t timeout_seconds,
                           std::vector<uint8_t>* out_params,
                           std::vector<uint8_t>* out_indicators) {
  IN_PROCESS(Execute(statement_name, params, indicators, timeout_seconds, out_params,
                           out_indicators));
  wire::ExecuteRequest request;
  request.statement = std::string(statement_name);
  request.params.assign(params.begin(), params.end());
  request.indicators.assign(indicators.begin(), indicators.end());
  request.timeout = timeout_seconds;
  request.want_outputs = out_params != nullptr || out_indicators != nullptr;
  wire::ExecuteReply reply;
  if (!Call(request, &reply)) return Lost();
  if (out_params != nullptr) *out_params = std::move(reply.out_params);
  if (out_indicators != nullptr) *out_indicators = std::move(reply.out_indicators);
  return std::move(reply.outcome);
}

namespace {

wire::OpenRequest OpenRequestOf(std::string_view statement_name, std::string_view cursor_name,
                                std::span<const uint8_t> params,
                                std::span<const int16_t> indicators, bool hold,
                                int32_t timeout_seconds) {
  wire::OpenRequest request;
  request.statement = std::string(statement_name);
  request.cursor = std::string(cursor_name);
  request.params.assign(params.begin(), params.end());
  request.indicators.assign(indicators.begin(), indicators.end());
  request.hold = hold;
  request.timeout = timeout_seconds;
  return request;
}

}  // namespace

bool Job::SendOpen(const wire::OpenRequest& request, wire::OpenReply* reply) {
  if (!Call(request, reply)) return false;
  if (!reply->not_query && !reply->outcome.failed()) {
    // A new cursor of that name: what was known of the last one is gone.
    spent_.erase(request.cursor);
    first_blocks_.erase(request.cursor);
    opened_.insert(request.cursor);
    if (reply->fetched) {
      first_blocks_.emplace(request.cursor, FirstBlock{epoch_, std::move(reply->block), 0});
    }
  }
  return true;
}

host::Outcome Job::Open(std::string_view statement_name, std::string_view cursor_name,
                        std::span<const uint8_t> params, std::span<const int16_t> indicators,
                        bool hold, int32_t timeout_seconds, host::Description* opened) {
  IN_PROCESS(Open(statement_name, cursor_name, params, indicators, hold, timeout_seconds,
                        opened));
  wire::OpenRequest request =
      OpenRequestOf(statement_name, cursor_name, params, indicators, hold, timeout_seconds);
  wire::OpenReply reply;
  if (!SendOpen(request, &reply)) return Lost();
  if (opened != nullptr) *opened = std::move(reply.description);
  return std::move(reply.outcome);
}

host::Outcome Job::OpenQuery(std::string_view statement_name, std::string_view cursor_name,
                             std::span<const uint8_t> params, std::span<const int16_t> indicators,
                             bool hold, int32_t timeout_seconds, uint32_t first_rows,
                             host::Description* opened, bool* not_query) {
  *not_query = false;
#ifdef CWBSIM_LOCAL_HOST
  if (local_) {
    host::Description desc;
    if (!local_->Describe(statement_name, &desc).failed() && !desc.is_query && !desc.is_call) {
      *not_query = true;
      return host::Outcome{};
    }
    return local_->Open(statement_name, cursor_name, params, indicators, hold, timeout_seconds,
                        opened);
  }
#endif
  wire::OpenRequest request =
      OpenRequestOf(statement_name, cursor_name, params, indicators, hold, timeout_seconds);
  request.queries_only = true;
  request.first_block = true;
  request.first_rows = first_rows;
  wire::OpenReply reply;
  if (!SendOpen(request, &reply)) return Lost();
  if (reply.not_query) {
    *not_query = true;
    return host::Outcome{};
  }
  if (opened != nullptr) *opened = std::move(reply.description);
  return std::move(reply.outcome);
}

namespace {

void TakeBlock(uint32_t row_count, std::vector<uint8_t>* rows, std::vector<uint8_t>* indicators,
               host::Block* block) {
  block->row_count = row_count;
  if (block->rows != nullptr) block->rows->swap(*rows);
  if (block->indicators != nullptr) block->indicators->swap(*indicators);
}

}  // namespace

host::Outcome Job::TakeFirstBlock(std::map<std::string, FirstBlock, std::less<>>::iterator it,
                                  uint32_t max_rows, host::Block* block) {
  FirstBlock& first = it->second;
  wire::BlockReply& b = first.block;
  const size_t total = b.row_count;
  size_t n = total - first.taken;
  if (max_rows > 0 && max_rows < n) n = max_rows;  // the client made its blocks smaller
  const bool rest = first.taken + n < total;
  if (first.taken == 0 && !rest) {
    TakeBlock(b.row_count, &b.rows, &b.indicators, block);
  } else {
    // Rows are of one size, and so are their indicators.
    const size_t row_bytes = b.rows.size() / total, indicator_bytes = b.indicators.size() / total;
    const auto part = [&](const std::vector<uint8_t>& from, size_t each, std::vector<uint8_t>* to) {
      if (to == nullptr) return;
      const auto begin = from.begin() + static_cast<std::ptrdiff_t>(first.taken * each);
      to->assign(begin, begin + static_cast<std::ptrdiff_t>(n * each));
    };
    part(b.rows, row_bytes, block->rows);
    part(b.indicators, indicator_bytes, block->indicators);
    block->row_count = static_cast<uint32_t>(n);
    first.taken += n;
    if (rest) return host::Outcome{};  // not the block that ends the cursor
  }
  host::Outcome outcome = std::move(b.outcome);
  if (b.spent) spent_[it->first] = epoch_;
  first_blocks_.erase(it);
  return outcome;
}

host::Outcome Job::Fetch(std::string_view cursor_name, uint32_t max_rows,
                         int32_t timeout_seconds, host::Block* block) {
  IN_PROCESS(Fetch(cursor_name, max_rows, timeout_seconds, block));
  if (auto first = first_blocks_.find(cursor_name); first != first_blocks_.end()) {
    // The block the open brought, unless the host has ended the cursor since.
    if (!Stale(first->second.epoch) || IsOpen(cursor_name)) {
      first->second.epoch = epoch_;
      return TakeFirstBlock(first, max_rows, block);
    }
    first_blocks_.erase(first);
  }
  // The block is read into the caller's buffers, whose room is reused.
  wire::BlockReply reply;
  if (block->rows != nullptr) reply.rows.swap(*block->rows);
  if (block->indicators != nullptr) reply.indicators.swap(*block->indicators);
  const bool answered =
      Call(wire::FetchRequest{std::string(cursor_name), max_rows, timeout_seconds}, &reply);
  TakeBlock(answered ? reply.row_count : 0, &reply.rows, &reply.indicators, block);
  if (!answered) {
    if (block->rows != nullptr) block->rows->clear();
    if (block->indicators != nullptr) block->indicators->clear();
    return Lost();
  }
  if (reply.spent) {
    spent_[std::string(cursor_name)] = epoch_;
  } else if (auto s = spent_.find(cursor_name); s != spent_.end()) {
    spent_.erase(s);
  }
  return std::move(reply.outcome);
}

host::Outcome Job::Close(std::string_view cursor_name) {
  IN_PROCESS(Close(cursor_name));
  if (auto first = first_blocks_.find(cursor_name); first != first_blocks_.end()) {
    first_blocks_.erase(first);
  }
  if (auto o = opened_.find(cursor_name); o != opened_.end()) opened_.erase(o);
  if (auto s = spent_.find(cursor_name); s != spent_.end()) {
    const bool spent = !Stale(s->second);
    spent_.erase(s);
    if (spent) {
      // The host's answer is known: it goes with the next request.
      Defer(wire::CloseRequest{std::string(cursor_name)});
      return host::Outcome{};
    }
  }
  wire::OutcomeReply reply;
  if (!Call(wire::CloseRequest{std::string(cursor_name)}, &reply)) return Lost();
  return std::move(reply.outcome);
}

void Job::CloseIfOpened(std::string_view cursor_name) {
#ifdef CWBSIM_LOCAL_HOST
  if (local_) {
    if (local_->IsOpen(cursor_name)) local_->Close(cursor_name);
    return;
  }
#endif
  if (opened_.find(cursor_name) != opened_.end()) (void)Close(cursor_name);
}

host::Outcome Job::RetrieveLob(uint32_t locator, uint32_t offset, uint32_t max_length,
                               std::vector<uint8_t>* out) {
  IN_PROCESS(RetrieveLob(locator, offset, max_length, out));
  // In chunks of at most wire::kMaxLobChunk; a short chunk is the LOB's end.
  out->clear();
  host::Outcome last;
  uint32_t done = 0;
  do {
    const uint32_t want = std::min(max_length - done, wire::kMaxLobChunk);
    wire::BytesReply reply;
    if (!Call(wire::RetrieveLobRequest{locator, offset + done, want}, &reply)) return Lost();
    last = std::move(reply.outcome);
    if (last.failed()) return last;
    const uint32_t got = static_cast<uint32_t>(std::min<size_t>(reply.bytes.size(), want));
    out->insert(out->end(), reply.bytes.begin(), reply.bytes.begin() + got);
    done += got;
    if (got < want) break;
  } while (done < max_length);
  return last;
}

host::Outcome Job::NewInputLocator(std::string_view statement_name, uint32_t marker,
                                   uint32_t* locator) {
  IN_PROCESS(NewInputLocator(statement_name, marker, locator));
  wire::LocatorReply reply;
  if (!Call(wire::NewInputLocatorRequest{std::string(statement_name), marker}, &reply)) {
    return Lost();
  }
  *locator = reply.locator;
  return std::move(reply.outcome);
}

host::Outcome Job::WriteLob(uint32_t locator, uint32_t offset, std::span<const uint8_t> bytes) {
  IN_PROCESS(WriteLob(locator, offset, bytes));
  host::Outcome last;
  size_t done = 0;
  do {
    const size_t n = std::min<size_t>(bytes.size() - done, wire::kMaxLobChunk);
    wire::WriteLobRequest request;
    request.locator = locator;
    request.offset = offset + static_cast<uint32_t>(done);
    request.bytes.assign(bytes.begin() + static_cast<ptrdiff_t>(done),
                         bytes.begin() + static_cast<ptrdiff_t>(done + n));
    wire::OutcomeReply reply;
    if (!Call(request, &reply)) return Lost();
    last = std::move(reply.outcome);
    if (last.failed()) return last;
    done += n;
  } while (done < bytes.size());
  return last;
}

host::Outcome Job::Commit(bool hold) {
  IN_PROCESS(Commit(hold));
  wire::OutcomeReply reply;
  if (!Call(wire::CommitRequest{hold}, &reply)) return Lost();
  return std::move(reply.outcome);
}

host::Outcome Job::Rollback(bool hold) {
  IN_PROCESS(Rollback(hold));
  wire::OutcomeReply reply;
  if (!Call(wire::RollbackRequest{hold}, &reply)) return Lost();
  return std::move(reply.outcome);
}

bool Job::StoreInPackage(std::string_view library, std::string_view package,
                         std::string_view statement_name, std::string_view text) {
  IN_PROCESS(StoreInPackage(library, package, statement_name, text));
  wire::FlagReply reply;
  Call(wire::StoreInPackageRequest{std::string(library), std::string(package),
                                   std::string(statement_name), std::string(text)},
       &reply);
  return reply.value;
}

host::Outcome Job::Catalog(const std::string& sql, const std::vector<std::string>& params,
                           const std::vector<host::Job::CatalogColumn>& columns,
                           host::Description* description, host::Block* block) {
  IN_PROCESS(Catalog(sql, params, columns, description, block));
  wire::CatalogReply reply;
  if (!Call(wire::CatalogRequest{sql, params, columns}, &reply)) {
    block->row_count = 0;
    return Lost();
  }
  *description = std::move(reply.description);
  TakeBlock(reply.row_count, &reply.rows, &reply.indicators, block);
  return std::move(reply.outcome);
}

bool Job::IsOpen(std::string_view cursor_name) {
  IN_PROCESS(IsOpen(cursor_name));
  wire::FlagReply reply;
  Call(wire::IsOpenRequest{std::string(cursor_name)}, &reply);
  return reply.value;
}

}  // namespace cwbsim::remote
