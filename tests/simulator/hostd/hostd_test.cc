// The host server against clients that break its protocol: each such client
// loses its own connection and job, while the server and every other job
// go on. Also the hello's checks (version, system, secret, peer) and many
// jobs at once.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <pwd.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <set>
#include <thread>

#include "sim_fixture.h"
#include "systems_file.h"
#include "simulator/core/remote.h"
#include "simulator/wire/channel.h"
#include "simulator/wire/wire.h"

namespace {

using cwbsim::SystemConfig;
using cwbsim::remote::Job;
using dbx::testing::SimSystem;
namespace wire = cwbsim::wire;
namespace host = cwbsim::host;

SystemConfig System() {
  auto s = cwbsim::FindSystem(SimSystem().system);
  return s ? *s : SystemConfig{};
}

// A job of the fixture's default user (or of `user` with `password`)
// through the client's own code.
std::unique_ptr<Job> StartJob(const SystemConfig& system, const std::string& user = "",
                              const std::string& password = "") {
  cwbsim::Secret secret;
  if (!password.empty()) secret.Set(password);
  auto signed_on = cwbsim::remote::SignOn(system, user, password.empty() ? nullptr : &secret);
  EXPECT_EQ(signed_on.code, 0u) << signed_on.text;
  if (signed_on.code != 0) return nullptr;
  host::Outcome outcome;
  auto job = Job::Start(std::move(signed_on.session), system, signed_on.user,
                        host::JobAttributes{}, &outcome);
  EXPECT_TRUE(job) << outcome.text1;
  return job;
}

// The fixture user's table of numbers 1 to 5000 that this test process made.
std::string RowsTable() { return "HOSTD_ROWS_" + std::to_string(getpid()); }

// Runs engine SQL signed on as the fixture's user; the first value.
std::string EngineSql(const std::string& sql) {
  const std::string conninfo = "host=" + SimSystem().directory + "/run dbname=ibmi user=" +
                               "dbxtest password=" + SimSystem().password;
  PGconn* c = PQconnectdb(conninfo.c_str());
  EXPECT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  PGresult* r = PQexec(c, sql.c_str());
  const ExecStatusType st = PQresultStatus(r);
  EXPECT_TRUE(st == PGRES_TUPLES_OK || st == PGRES_COMMAND_OK) << PQerrorMessage(c);
  std::string value = st == PGRES_TUPLES_OK && PQntuples(r) > 0 ? PQgetvalue(r, 0, 0) : "";
  PQclear(r);
  PQfinish(c);
  return value;
}

// The first `rows` numbers (at most 5000).
std::string NumbersQuery(uint32_t rows) {
  return "SELECT I FROM " + RowsTable() + " WHERE I <= " + std::to_string(rows) + " ORDER BY I";
}

// Runs a query of `rows` rows on the job and reads it whole; the rows read.
uint32_t CountRows(Job& job, uint32_t rows, const std::string& cursor = "C1") {
  host::Description d;
  auto o = job.Prepare("S_" + cursor, NumbersQuery(rows), &d);
  EXPECT_FALSE(o.failed()) << o.text1 << " " << o.text2;
  o = job.Open("S_" + cursor, cursor, {}, {}, false, 0);
  EXPECT_FALSE(o.failed()) << o.text1 << " " << o.text2;
  uint32_t total = 0;
  for (;;) {
    std::vector<uint8_t> bytes, indicators;
    host::Block block{&bytes, &indicators, 0};
    o = job.Fetch(cursor, 0, 0, &block);
    total += block.row_count;
    if (o.failed() || o.return_code != 0) break;
  }
  EXPECT_FALSE(o.failed()) << o.text1 << " " << o.text2;
  job.Close(cursor);
  return total;
}

// A raw connection that speaks frames made by hand.
struct Raw {
  wire::Channel channel;

  explicit Raw(const SystemConfig& system, bool tcp = false) {
    std::string error;
    channel = tcp ? wire::ConnectLoopback(system.host_port, &error)
                  : wire::ConnectLocal(system.host_socket, &error);
    EXPECT_TRUE(channel.valid()) << error;
    channel.SetReceiveTimeout(20000);
  }
  template <class T>
  bool Send(const T& message) {
    wire::Writer w(static_cast<uint16_t>(T::kOp));
    w(message);
    return channel.Send(w.Finish());
  }
  bool SendBytes(const std::vector<uint8_t>& bytes) { return channel.Send(bytes); }
  // The reply to `op`, decoded; false when the server closed instead.
  template <class T>
  bool Reply(wire::Op op, T* reply) {
    std::vector<uint8_t> message;
    if (!channel.Receive(&message)) return false;
    uint16_t type = 0;
    EXPECT_TRUE(wire::MessageType(message, &type));
    EXPECT_EQ(type, static_cast<uint16_t>(op) | wire::kReplyBit);
    wire::Reader r(std::span<const uint8_t>(message).subspan(2));
    return wire::Decode(r, reply);
  }
  // True when the server ended the connection (nothing more arrives).
  bool Closed() {
    std::vector<uint8_t> message;
    // A close with unread bytes may arrive as a reset.
    return !channel.Receive(&message) && channel.error() != "no answer in time";
  }
  uint32_t Hello(const SystemConfig& system, uint16_t version = wire::kVersion,
                 std::string secret = {}, std::string name = {}) {
    wire::Hello hello;
    hello.magic = wire::kMagic;
    hello.version = version;
    hello.system = name.empty() ? system.name : name;
    hello.secret.Set(secret);
    EXPECT_TRUE(Send(hello));
    wire::HelloReply reply;
    if (!Reply(wire::Op::kHello, &reply)) return 0xFFFFFFFF;
    return reply.code;
  }
  // Hello, default sign-on and job start; true when the job runs.
  bool Job(const SystemConfig& system) {
    if (Hello(system) != 0) return false;
    wire::SignOnRequest signon;
    wire::SignOnReply signed_on;
    if (!Send(signon) || !Reply(wire::Op::kSignOn, &signed_on) || signed_on.code != 0) {
      return false;
    }
    wire::StartReply started;
    return Send(wire::StartRequest{}) && Reply(wire::Op::kStart, &started) && started.started;
  }
};

std::vector<uint8_t> Frame(uint32_t length, std::vector<uint8_t> body) {
  // The length in front, least significant byte first, then the body.
  body.insert(body.begin(), 4, 0);
  for (size_t i = 0; i < 4; ++i) body[i] = static_cast<uint8_t>(length >> (8 * i));
  return body;
}

class HostServerTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    if (!SimSystem().available) return;
    EngineSql("CREATE TABLE dbxtest." + RowsTable() + " AS SELECT i FROM generate_series(1, 5000) i");
  }
  static void TearDownTestSuite() {
    if (SimSystem().available) EngineSql("DROP TABLE IF EXISTS dbxtest." + RowsTable());
  }
  void SetUp() override {
    if (!SimSystem().available) GTEST_SKIP() << "the simulated system is not set up";
    system_ = System();
    ASSERT_FALSE(system_.host_socket.empty());
    ASSERT_NE(system_.host_port, 0);
  }
  // The server still serves: a job that was running before, and a new one.
  void ExpectServing(Job* running) {
    if (running != nullptr) {
      EXPECT_EQ(CountRows(*running, 500), 500u);
    }
    auto fresh = StartJob(system_);
    ASSERT_TRUE(fresh);
    EXPECT_EQ(CountRows(*fresh, 10), 10u);
  }
  SystemConfig system_;
};

struct Broken {
  const char* name;
  std::vector<uint8_t> frame;
};

// Frames that break the protocol once the job runs; each ends that
// connection alone.
std::vector<Broken> BrokenFrames() {
  wire::PrepareRequest prepare{"S1", "VALUES 1", false};
  auto good = wire::Encode(static_cast<uint16_t>(wire::Op::kPrepare), prepare);
  auto lying_text = good;
  lying_text[4 + 2 + 4 + 2] = 0xFF;  // the text's length beyond the frame
  auto cut_short = good;
  cut_short.resize(cut_short.size() - 3);
  for (int i = 0; i < 4; ++i) cut_short[i] = static_cast<uint8_t>((cut_short.size() - 4) >> (8 * i));
  wire::ExecuteRequest execute;
  execute.statement = "S1";
  auto huge_count = wire::Encode(static_cast<uint16_t>(wire::Op::kExecute), execute);
  // The indicators' count: after type, statement (4 + 2), params (4).
  const size_t count_at = 4 + 2 + 6 + 4;
  for (int i = 0; i < 4; ++i) huge_count[count_at + i] = 0xFF;
  auto bad_flag = wire::Encode(static_cast<uint16_t>(wire::Op::kLibraryList),
                               wire::LibraryListRequest{true});
  bad_flag.back() = 7;
  auto trailing = wire::Encode(static_cast<uint16_t>(wire::Op::kIsOpen), wire::IsOpenRequest{"C"});
  trailing.push_back(0);
  trailing[0] = static_cast<uint8_t>(trailing[0] + 1);
  auto replyless_list = wire::Encode(
      static_cast<uint16_t>(wire::Op::kLibraryList) | wire::kNoReplyBit, wire::LibraryListRequest{});
  return {
      {"ReplylessRequestOfAKindThatIsAnswered", replyless_list},
      {"ZeroLength", Frame(0, {})},
      {"OversizedLength", Frame(0xFFFFFFFF, {1, 2, 3, 4})},
      {"AboveTheLimit", Frame(wire::kMaxFrame + 1, {6, 0})},
      {"NoType", Frame(1, {6})},
      {"UnknownType", Frame(2, {0x77, 0x01})},
      {"TypeZero", Frame(102, std::vector<uint8_t>(102, 0))},
      {"TextLengthBeyondTheFrame", lying_text},
      {"FieldsCutShort", cut_short},
      {"CountBeyondTheFrame", huge_count},
      {"FlagNeitherZeroNorOne", bad_flag},
      {"BytesLeftOver", trailing},
  };
}

TEST_F(HostServerTest, BrokenFramesEndOnlyTheirOwnJob) {
  auto running = StartJob(system_);
  ASSERT_TRUE(running);
  for (const Broken& b : BrokenFrames()) {
    SCOPED_TRACE(b.name);
    Raw raw(system_);
    ASSERT_TRUE(raw.Job(system_));
    raw.SendBytes(b.frame);
    EXPECT_TRUE(raw.Closed());
  }
  ExpectServing(running.get());
}

TEST_F(HostServerTest, RequestsWithoutReplyRunFirstAndAreNotAnswered) {
  Raw raw(system_);
  ASSERT_TRUE(raw.Job(system_));
  wire::DescribedReply prepared;
  ASSERT_TRUE(raw.Send(wire::PrepareRequest{"S1", "VALUES 1", false}));
  ASSERT_TRUE(raw.Reply(wire::Op::kPrepare, &prepared));
  ASSERT_FALSE(prepared.outcome.failed()) << prepared.outcome.text1;
  // The drop and the close of a cursor that is not open travel in front of
  // a describe, in one write: only the describe is answered, and it finds
  // the statement dropped.
  auto bytes = wire::Encode(static_cast<uint16_t>(wire::Op::kDropStatement) | wire::kNoReplyBit,
                            wire::DropStatementRequest{"S1"});
  const auto close = wire::Encode(static_cast<uint16_t>(wire::Op::kClose) | wire::kNoReplyBit,
                                  wire::CloseRequest{"NOSUCH"});
  const auto describe =
      wire::Encode(static_cast<uint16_t>(wire::Op::kDescribe), wire::DescribeRequest{"S1"});
  bytes.insert(bytes.end(), close.begin(), close.end());
  bytes.insert(bytes.end(), describe.begin(), describe.end());
  raw.SendBytes(bytes);
  wire::DescribedReply described;
  ASSERT_TRUE(raw.Reply(wire::Op::kDescribe, &described));
  EXPECT_EQ(described.outcome.sqlcode, -518);
}

// A client that sends its hello, sign-on, job start and first requests in
// one write, before any answer, is served them all in order, over either
// transport: the job that takes the connection reads them from the socket
// it accepted, and nothing the connection brought before it is lost.
TEST_F(HostServerTest, FirstRequestsSentBackToBackAreAllServed) {
  for (bool tcp : {false, true}) {
    for (int round = 0; round < 3; ++round) {
      SCOPED_TRACE(std::string(tcp ? "TCP" : "Unix socket") + " connection " +
                   std::to_string(round));
      Raw raw(system_, tcp);
      wire::Hello hello;
      hello.magic = wire::kMagic;
      hello.system = system_.name;
      if (tcp) hello.secret.Set(system_.host_secret);
      std::vector<uint8_t> bytes = wire::Encode(static_cast<uint16_t>(wire::Op::kHello), hello);
      const auto append = [&](const std::vector<uint8_t>& frame) {
        bytes.insert(bytes.end(), frame.begin(), frame.end());
      };
      append(wire::Encode(static_cast<uint16_t>(wire::Op::kSignOn), wire::SignOnRequest{}));
      append(wire::Encode(static_cast<uint16_t>(wire::Op::kStart), wire::StartRequest{}));
      append(wire::Encode(static_cast<uint16_t>(wire::Op::kPrepare),
                          wire::PrepareRequest{"S1", "VALUES 1", false}));
      append(wire::Encode(static_cast<uint16_t>(wire::Op::kDropStatement) | wire::kNoReplyBit,
                          wire::DropStatementRequest{"S1"}));
      append(wire::Encode(static_cast<uint16_t>(wire::Op::kDescribe), wire::DescribeRequest{"S1"}));
      ASSERT_TRUE(raw.SendBytes(bytes));
      wire::HelloReply helloed;
      ASSERT_TRUE(raw.Reply(wire::Op::kHello, &helloed));
      ASSERT_EQ(helloed.code, 0u) << helloed.text;
      wire::SignOnReply signed_on;
      ASSERT_TRUE(raw.Reply(wire::Op::kSignOn, &signed_on));
      ASSERT_EQ(signed_on.code, 0u) << signed_on.text;
      wire::StartReply started;
      ASSERT_TRUE(raw.Reply(wire::Op::kStart, &started));
      ASSERT_TRUE(started.started) << started.outcome.text1;
      wire::DescribedReply prepared, described;
      ASSERT_TRUE(raw.Reply(wire::Op::kPrepare, &prepared));
      EXPECT_FALSE(prepared.outcome.failed()) << prepared.outcome.text1;
      ASSERT_TRUE(raw.Reply(wire::Op::kDescribe, &described));
      EXPECT_EQ(described.outcome.sqlcode, -518);
    }
  }
}

// An answer and the request that asked for it each take one write: the
// client reads an answer with one receive.
TEST_F(HostServerTest, AnAnswerArrivesInOneReceive) {
  Raw raw(system_);
  ASSERT_TRUE(raw.Job(system_));
  for (int i = 0; i < 5; ++i) {
    const uint64_t before = raw.channel.receive_calls();
    wire::DescribedReply prepared;
    ASSERT_TRUE(raw.Send(wire::PrepareRequest{"S1", "VALUES " + std::to_string(i), false}));
    ASSERT_TRUE(raw.Reply(wire::Op::kPrepare, &prepared));
    EXPECT_EQ(raw.channel.receive_calls() - before, 1u);
  }
}

TEST_F(HostServerTest, GarbageInPlaceOfAHelloIsNotServed) {
  const std::vector<std::vector<uint8_t>> openings = {
      {'G', 'E', 'T', ' ', '/', ' ', 'H', 'T', 'T', 'P', '/', '1', '.', '1', '\r', '\n'},
      Frame(12, {1, 0, 'N', 'O', 'T', 'M', 'A', 'G', 'I', 'C', 0, 0}),
      wire::Encode(static_cast<uint16_t>(wire::Op::kSignOn), wire::SignOnRequest{}),
  };
  for (const auto& bytes : openings) {
    Raw raw(system_);
    raw.SendBytes(bytes);
    EXPECT_TRUE(raw.Closed());
  }
  ExpectServing(nullptr);
}

TEST_F(HostServerTest, HelloRefusesAnotherVersionAnotherSystemAndAWrongSecret) {
  {
    Raw raw(system_);
    EXPECT_EQ(raw.Hello(system_, wire::kVersion + 1), wire::kHelloRefusedVersion);
    EXPECT_TRUE(raw.Closed());
  }
  {
    Raw raw(system_);
    EXPECT_EQ(raw.Hello(system_, wire::kVersion, {}, "OTHERSYS"), wire::kHelloRefusedSystem);
  }
  std::string wrong = system_.host_secret;
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  for (const std::string& secret : {std::string(), wrong, system_.host_secret + "0",
                                    system_.host_secret.substr(1)}) {
    Raw raw(system_, true);
    EXPECT_EQ(raw.Hello(system_, wire::kVersion, secret), wire::kHelloRefusedPeer);
    EXPECT_TRUE(raw.Closed());
  }
  Raw raw(system_, true);
  EXPECT_EQ(raw.Hello(system_, wire::kVersion, system_.host_secret), 0u);
}

// A client sends its sign-on in the same write as its hello: the server
// answers the hello, then the sign-on when it accepted the hello, and when
// it refused it, only the refusal.
TEST_F(HostServerTest, ASignOnSentWithItsHelloIsAnsweredOnlyAfterAnAcceptedHello) {
  struct Case {
    const char* what;
    bool tcp;
    std::string system, secret;
    uint32_t hello_code;
  };
  std::string wrong = system_.host_secret;
  wrong.back() = wrong.back() == '0' ? '1' : '0';
  const Case cases[] = {
      {"local socket", false, system_.name, "", 0},
      {"TCP with the secret", true, system_.name, system_.host_secret, 0},
      {"another system", false, "OTHERSYS", "", wire::kHelloRefusedSystem},
      {"a wrong secret", true, system_.name, wrong, wire::kHelloRefusedPeer},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Raw raw(system_, c.tcp);
    wire::Hello hello;
    hello.magic = wire::kMagic;
    hello.system = c.system;
    hello.secret.Set(c.secret);
    wire::Writer h(static_cast<uint16_t>(wire::Op::kHello));
    h(hello);
    std::vector<uint8_t> bytes = h.Finish();
    wire::Writer s(static_cast<uint16_t>(wire::Op::kSignOn));
    s(wire::SignOnRequest{});
    bytes.insert(bytes.end(), s.Finish().begin(), s.Finish().end());
    ASSERT_TRUE(raw.SendBytes(bytes));
    wire::HelloReply answered;
    ASSERT_TRUE(raw.Reply(wire::Op::kHello, &answered));
    EXPECT_EQ(answered.code, c.hello_code) << answered.text;
    if (c.hello_code != 0) {
      EXPECT_TRUE(raw.Closed());
      continue;
    }
    wire::SignOnReply signed_on;
    ASSERT_TRUE(raw.Reply(wire::Op::kSignOn, &signed_on));
    EXPECT_EQ(signed_on.code, 0u) << signed_on.text;
  }
}

TEST_F(HostServerTest, TcpClientsPresentingTheSecretRunJobs) {
  setenv("CWBSIM_HOST_TRANSPORT", "tcp", 1);
  auto job = StartJob(system_);
  unsetenv("CWBSIM_HOST_TRANSPORT");
  ASSERT_TRUE(job);
  EXPECT_EQ(CountRows(*job, 3000), 3000u);

  SystemConfig without = system_;
  without.host_secret.clear();
  setenv("CWBSIM_HOST_TRANSPORT", "tcp", 1);
  auto refused = cwbsim::remote::SignOn(without, "", nullptr);
  unsetenv("CWBSIM_HOST_TRANSPORT");
  EXPECT_EQ(refused.code, 4019u);
  EXPECT_NE(refused.text.find("secret"), std::string::npos) << refused.text;
}

TEST_F(HostServerTest, AWrongPasswordEndsTheConnection) {
  auto r = cwbsim::remote::SignOn(system_, SimSystem().user, nullptr);
  ASSERT_EQ(r.code, 0u) << r.text;
  cwbsim::Secret wrong("not the password");
  auto refused = cwbsim::remote::SignOn(system_, SimSystem().user, &wrong);
  EXPECT_EQ(refused.code, 8002u);
  EXPECT_FALSE(refused.session);
  cwbsim::Secret right(SimSystem().password2);
  auto second = cwbsim::remote::SignOn(system_, SimSystem().user2, &right);
  EXPECT_EQ(second.code, 0u) << second.text;
  EXPECT_EQ(second.user, SimSystem().user2);
}

TEST_F(HostServerTest, AnotherAccountIsRefused) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another account";
  const passwd* other = getpwnam("nobody");
  ASSERT_NE(other, nullptr);
  const pid_t child = fork();
  if (child == 0) {
    if (setgid(other->pw_gid) != 0 || setuid(other->pw_uid) != 0) _exit(2);
    std::string error;
    wire::Channel channel = wire::ConnectLocal(system_.host_socket, &error);
    if (!channel.valid()) _exit(0);  // the socket's directory and mode keep it out
    wire::Hello hello;
    hello.magic = wire::kMagic;
    hello.system = system_.name;
    wire::Writer w(static_cast<uint16_t>(wire::Op::kHello));
    w(hello);
    channel.Send(w.Finish());
    std::vector<uint8_t> reply;
    if (!channel.Receive(&reply)) _exit(0);
    wire::HelloReply answer;
    wire::Reader r(std::span<const uint8_t>(reply).subspan(2));
    _exit(wire::Decode(r, &answer) && answer.code == wire::kHelloRefusedPeer ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

// The engine sessions whose last statement names `cursor` (the job's FETCH).
int EngineSessionsOf(const std::string& cursor) {
  return std::atoi(EngineSql("SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                             "AND query ILIKE '%" + cursor + "%'").c_str());
}

TEST_F(HostServerTest, AClientGoneMidFetchLosesItsJobAndItsEngineSession) {
  auto running = StartJob(system_);
  ASSERT_TRUE(running);
  const std::string cursor = "GONE" + std::to_string(getpid());
  Raw raw(system_);
  ASSERT_TRUE(raw.Job(system_));
  wire::DescribedReply prepared;
  ASSERT_TRUE(raw.Send(wire::PrepareRequest{"S1", NumbersQuery(5000), false}));
  ASSERT_TRUE(raw.Reply(wire::Op::kPrepare, &prepared));
  ASSERT_FALSE(prepared.outcome.failed()) << prepared.outcome.text1;
  wire::OpenRequest open;
  open.statement = "S1";
  open.cursor = cursor;
  wire::OpenReply opened;
  ASSERT_TRUE(raw.Send(open));
  ASSERT_TRUE(raw.Reply(wire::Op::kOpen, &opened));
  ASSERT_FALSE(opened.outcome.failed()) << opened.outcome.text1;
  wire::BlockReply block;
  ASSERT_TRUE(raw.Send(wire::FetchRequest{cursor, 100, 0}));
  ASSERT_TRUE(raw.Reply(wire::Op::kFetch, &block));
  EXPECT_EQ(block.row_count, 100u);
  // The next fetch is asked for, half of it sent, and the client goes.
  auto next = wire::Encode(static_cast<uint16_t>(wire::Op::kFetch), wire::FetchRequest{cursor, 100, 0});
  next.resize(next.size() / 2);
  raw.SendBytes(next);
  EXPECT_GE(EngineSessionsOf(cursor), 1);
  raw.channel.Close();
  int left = -1;
  for (int i = 0; i < 100 && left != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(100));
    left = EngineSessionsOf(cursor);
  }
  EXPECT_EQ(left, 0);
  ExpectServing(running.get());
}

// The engine sessions that run a statement whose text holds `tag`.
int ActiveStatementsOf(const std::string& tag) {
  return std::atoi(EngineSql("SELECT count(*) FROM pg_stat_activity WHERE pid <> pg_backend_pid() "
                             "AND state = 'active' AND query LIKE '%" + tag + "%'").c_str());
}

// A client killed while its statement runs: the job has the engine cancel
// the statement and ends, well before the statement would have ended. So
// also when the statement's request came with others in one write (a carried
// close before it, a request after it) that the job had read in with it.
void ExpectCancelledWhenTheClientGoes(const SystemConfig& system, bool with_others) {
  const std::string tag = "GONE_STMT_" + std::to_string(getpid()) + (with_others ? "_B" : "");
  Raw raw(system);
  ASSERT_TRUE(raw.Job(system));
  wire::DescribedReply prepared;
  ASSERT_TRUE(raw.Send(wire::PrepareRequest{
      "S1", "UPDATE " + RowsTable() + " SET I = I WHERE I = (SELECT 1 FROM SYSIBM.SYSDUMMY1 " +
                "WHERE PG_SLEEP(30) IS NULL AND '" + tag + "' <> '')",
      false}));
  ASSERT_TRUE(raw.Reply(wire::Op::kPrepare, &prepared));
  ASSERT_FALSE(prepared.outcome.failed()) << prepared.outcome.text1 << " " << prepared.outcome.text2;
  wire::ExecuteRequest execute;
  execute.statement = "S1";
  std::vector<uint8_t> bytes;
  const auto append = [&](const std::vector<uint8_t>& frame) {
    bytes.insert(bytes.end(), frame.begin(), frame.end());
  };
  if (with_others) {
    append(wire::Encode(static_cast<uint16_t>(wire::Op::kClose) | wire::kNoReplyBit,
                        wire::CloseRequest{"NOSUCH"}));
  }
  append(wire::Encode(static_cast<uint16_t>(wire::Op::kExecute), execute));
  if (with_others) {
    append(wire::Encode(static_cast<uint16_t>(wire::Op::kIsOpen), wire::IsOpenRequest{"C1"}));
  }
  ASSERT_TRUE(raw.SendBytes(bytes));
  int running = 0;
  for (int i = 0; i < 200 && running == 0; ++i) {
    running = ActiveStatementsOf(tag);
    if (running == 0) std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  ASSERT_EQ(running, 1) << "the statement never ran";
  raw.channel.Close();
  const auto closed = std::chrono::steady_clock::now();
  for (int i = 0; i < 200 && running != 0; ++i) {
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
    running = ActiveStatementsOf(tag);
  }
  EXPECT_EQ(running, 0) << "the engine still runs the statement of a client that went";
  EXPECT_LT(std::chrono::steady_clock::now() - closed, std::chrono::seconds(30));
}

TEST_F(HostServerTest, AClientGoneMidStatementHasItsStatementCancelled) {
  for (bool with_others : {false, true}) {
    SCOPED_TRACE(with_others ? "with requests read in with it" : "alone");
    ExpectCancelledWhenTheClientGoes(system_, with_others);
  }
  ExpectServing(nullptr);
}

// A host server of its own on the fixture's system that prestarts no jobs:
// it forks a job for each connection it accepts.
class ForkingServer {
 public:
  explicit ForkingServer(const SystemConfig& system) : system_(system) {
    const std::string dir = SimSystem().directory + "/forking-" + std::to_string(getpid());
    mkdir(dir.c_str(), 0700);
    config_ = dir + "/systems.conf";
    pid_file_ = dir + "/hostd.pid";
    system_.host_socket = dir + "/hostd.sock";
    // The fixture's configuration with no prestarted jobs for its system.
    std::ifstream in(SimSystem().config_path);
    std::string text, line;
    while (std::getline(in, line)) {
      if (cwbsim::NormalizeName(line).rfind("PRESTARTJOBS", 0) == 0) continue;
      text += line + "\n";
      if (cwbsim::NormalizeName(line) == "[" + system.name + "]") text += "prestartjobs = 0\n";
    }
    std::ofstream(config_) << text;
    chmod(config_.c_str(), 0600);
    const std::string command = std::string(CWBSIM_HOSTD_PATH) + " --config " + config_ +
                                " --system " + system.name + " --socket " + system_.host_socket +
                                " --port 0 --pid-file " + pid_file_ + " >/dev/null";
    started_ = std::system(command.c_str()) == 0;
  }
  ~ForkingServer() {
    std::ifstream pid_file(pid_file_);
    pid_t pid = 0;
    if (pid_file >> pid && pid > 0) kill(pid, SIGTERM);
    for (int i = 0; i < 100 && access(pid_file_.c_str(), F_OK) == 0; ++i) {
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    unlink(config_.c_str());
    rmdir(config_.substr(0, config_.rfind('/')).c_str());
  }
  [[nodiscard]] bool started() const { return started_; }
  [[nodiscard]] const SystemConfig& system() const { return system_; }

 private:
  SystemConfig system_;
  std::string config_, pid_file_;
  bool started_ = false;
};

TEST_F(HostServerTest, AJobForkedForItsConnectionHasAGoneClientsStatementCancelled) {
  ForkingServer server(system_);
  ASSERT_TRUE(server.started());
  ExpectCancelledWhenTheClientGoes(server.system(), false);
}

TEST_F(HostServerTest, ManyJobsAtOnce) {
  constexpr int kJobs = 24;
  std::vector<std::thread> threads;
  std::vector<uint32_t> rows(kJobs, 0);
  for (int i = 0; i < kJobs; ++i) {
    threads.emplace_back([&, i] {
      auto job = StartJob(system_);
      if (job) rows[i] = CountRows(*job, 2000 + i);
      job.reset();
    });
  }
  for (auto& t : threads) t.join();
  for (int i = 0; i < kJobs; ++i) EXPECT_EQ(rows[i], 2000u + i) << "job " << i;
}

// The host server's job processes now (idle prestarted ones included).
std::set<pid_t> JobProcesses() {
  std::ifstream pid_file(SimSystem().directory + "/run/hostd.pid");
  pid_t server = 0;
  pid_file >> server;
  std::set<pid_t> jobs;
  std::ifstream children("/proc/" + std::to_string(server) + "/task/" + std::to_string(server) +
                         "/children");
  for (pid_t p; children >> p;) jobs.insert(p);
  return jobs;
}

// The engine session of a job: its backend's process id.
uint32_t BackendOf(Job& job) {
  host::Description d;
  EXPECT_FALSE(job.Prepare("SB", "SELECT PG_BACKEND_PID() FROM SYSIBM.SYSDUMMY1", &d).failed());
  EXPECT_FALSE(job.Open("SB", "CB", {}, {}, false, 0).failed());
  std::vector<uint8_t> bytes, indicators;
  host::Block block{&bytes, &indicators, 0};
  job.Fetch("CB", 0, 0, &block);
  job.Close("CB");
  EXPECT_EQ(bytes.size(), 4u);
  if (bytes.size() != 4) return 0;
  return uint32_t{bytes[0]} << 24 | uint32_t{bytes[1]} << 16 | uint32_t{bytes[2]} << 8 | bytes[3];
}

// Jobs are started ahead of their connections, but each serves one
// connection and ends with it: the next connection, of another user, gets
// a process and an engine session of its own and none of the rights of the
// user before it.
TEST_F(HostServerTest, AJobServesOneConnectionAndKeepsNothingForTheNext) {
  const std::string table = "DBXTEST.POOL_" + std::to_string(getpid());
  std::vector<uint32_t> sessions;
  for (int round = 0; round < 3; ++round) {
    const std::set<pid_t> before = JobProcesses();
    EXPECT_FALSE(before.empty()) << "no job waits for a connection";
    auto job = round == 1 ? StartJob(system_, SimSystem().user2, SimSystem().password2)
                          : StartJob(system_);
    ASSERT_TRUE(job);
    sessions.push_back(BackendOf(*job));
    if (round == 0) {
      host::Description d;
      ASSERT_FALSE(job->Prepare("S1", "CREATE TABLE " + table + " (I INTEGER)", &d).failed());
      ASSERT_FALSE(job->Execute("S1", {}, {}, 0).failed());
    }
    if (round == 1) {
      // The second profile's job cannot read the first one's table.
      host::Description d;
      host::Outcome o = job->Prepare("S1", "SELECT I FROM " + table, &d);
      if (!o.failed()) o = job->Open("S1", "C1", {}, {}, false, 0);
      EXPECT_EQ(o.sqlcode, -551) << o.text1;
    }
    job.reset();
    // The prestarted job that took the connection ended with it.
    bool ended = false;
    for (int i = 0; i < 200 && !ended; ++i) {
      const std::set<pid_t> now = JobProcesses();
      for (pid_t p : before) ended = ended || now.count(p) == 0;
      if (!ended) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    }
    EXPECT_TRUE(ended) << "connection " << round;
  }
  EXPECT_NE(sessions[0], sessions[1]);
  EXPECT_NE(sessions[1], sessions[2]);
  EXPECT_NE(sessions[0], sessions[2]);
  auto owner = StartJob(system_);
  ASSERT_TRUE(owner);
  host::Description d;
  EXPECT_FALSE(owner->Prepare("S1", "DROP TABLE " + table, &d).failed());
  EXPECT_FALSE(owner->Execute("S1", {}, {}, 0).failed());
}

TEST(PrestartSetting, ComesFromTheSystemsFileAsASmallWholeNumber) {
  const auto systems = cwbsim::testing::LoadSystemsText(
      "[A]\nprestartjobs = 5\n[B]\n[C]\nprestartjobs = 0\n"
      "[D]\nprestartjobs = -1\n[E]\nprestartjobs = 2x\n[F]\nprestartjobs = 101\n");
  ASSERT_EQ(systems.size(), 6u);
  const uint32_t want[] = {5, 2, 0, 2, 2, 2};
  for (size_t i = 0; i < 6; ++i) EXPECT_EQ(systems[i].prestart_jobs, want[i]) << systems[i].name;
}

}  // namespace
