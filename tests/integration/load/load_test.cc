// Load: many threads, each with connections of its own, through the flat
// API and through the interfaces at once for a bounded time; and the
// memory of a long connect / prepare / fetch / free loop, which must stay
// flat. Built twice: in the normal build, and in the thread sanitizer build
// (scripts/test-all), where every race between the threads is reported.
//
// DBX_LOAD_SECONDS (environment) sets how long the threads run (default 3);
// DBX_LOAD_THREADS how many (default 24, half of them on each path);
// DBX_LOAD_CYCLES the cycles of the memory loop (default 200).
#include <gtest/gtest.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "dbexptarn/dbxflat.h"
#include "dbexptarn/dbxinterfaces.h"
#include "fixtures/driver_ref.h"
#include "fixtures/sim_fixture.h"

#ifndef DBX_LOAD_LIBRARY
#define DBX_LOAD_LIBRARY "LOAD"
#endif

#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
#define DBX_LOAD_SANITIZED 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer) || __has_feature(thread_sanitizer)
#define DBX_LOAD_SANITIZED 1
#endif
#endif

namespace dbx::load_test {
namespace {

using dbx::testing::ErrorText;
using dbx::testing::LoadedDriver;
using dbx::testing::Ref;
using dbx::testing::SimSystem;
using Clock = std::chrono::steady_clock;

int EnvOr(const char* name, int fallback) {
  const char* v = std::getenv(name);
  const int n = v != nullptr ? std::atoi(v) : 0;
  return n > 0 ? n : fallback;
}

constexpr int kRows = 25;

// What every worker counts; a failure keeps its first text for the report.
struct Tally {
  std::atomic<int64_t> iterations{0};
  std::atomic<int64_t> failures{0};
  std::atomic<bool> have_text{false};
  std::string first_failure;
  void Fail(const std::string& what) {
    failures.fetch_add(1);
    bool expected = false;
    if (have_text.compare_exchange_strong(expected, true)) first_failure = what;
  }
};

std::string FlatError(int32_t connection) {
  char buffer[2048] = {};
  if (ConGetConnError(connection, buffer, sizeof buffer - 1) != DBXERR_NONE) return "<none>";
  return buffer;
}

// ---- Through the flat API ---------------------------------------------------

class FlatWorker {
 public:
  FlatWorker(std::string library, int index, Tally* tally)
      : library_(std::move(library)), index_(index), tally_(tally) {}

  void Run(Clock::time_point until) {
    const auto& sim = SimSystem();
    if (ConAlloc(&connection_) != DBXERR_NONE) return tally_->Fail("ConAlloc");
    if (ConConnect(connection_, sim.system.c_str(), sim.user.c_str(), sim.password.c_str()) !=
        DBXERR_NONE) {
      tally_->Fail("ConConnect: " + FlatError(connection_));
      (void)ConFree(connection_);
      return;
    }
    table_ = library_ + ".F" + std::to_string(index_);
    // Three commands for the whole run: one for DDL, one inserting, one
    // reading; each execution reuses its command.
    if (ConGetCommand(connection_, &ddl_) != DBXERR_NONE ||
        ConGetCommand(connection_, &insert_) != DBXERR_NONE ||
        ConGetCommand(connection_, &query_) != DBXERR_NONE) {
      tally_->Fail("ConGetCommand");
    }
    if (Exec(ddl_, "CREATE TABLE " + table_ + " (ID INTEGER NOT NULL, NAME VARCHAR(30))")) {
      int64_t round = 0;
      while (Clock::now() < until && tally_->failures.load() == 0) {
        Round(round++);
        tally_->iterations.fetch_add(1);
      }
    }
    if (ConDisConnect(connection_) != DBXERR_NONE) tally_->Fail("ConDisConnect");
    if (ConFree(connection_) != DBXERR_NONE) tally_->Fail("ConFree");
  }

 private:
  bool Exec(int32_t command, const std::string& sql) {
    if (CmdPrepare(command, sql.c_str(), 0, nullptr) != DBXERR_NONE) {
      tally_->Fail("CmdPrepare " + sql + ": " + FlatError(connection_));
      return false;
    }
    int32_t cursor = -1;
    if (CmdExecute(command, &cursor) != DBXERR_NONE) {
      tally_->Fail("CmdExecute " + sql + ": " + FlatError(connection_));
      return false;
    }
    return true;
  }

  // The table emptied, rows inserted through markers, read back and checked.
  // (The query's result set of the round before stays open on its command
  // until the next execution, so the table is not dropped.)
  void Round(int64_t round) {
    if (!Exec(ddl_, "DELETE FROM " + table_)) return;
    const std::string insert = "INSERT INTO " + table_ + " VALUES (?, ?)";
    if (CmdPrepare(insert_, insert.c_str(), 2, nullptr) != DBXERR_NONE) {
      return tally_->Fail("CmdPrepare insert: " + FlatError(connection_));
    }
    for (int32_t id = 1; id <= kRows; ++id) {
      const int32_t value = static_cast<int32_t>(id + round);
      const std::string name = "flat " + std::to_string(value);
      const int32_t n = static_cast<int32_t>(name.size());
      if (CmdSetParameterInt32(insert_, 0, 0, 1, DBXFLAT_INT32, 0, 0, 0, 4, value, 0) !=
              DBXERR_NONE ||
          CmdSetParameterString(insert_, 1, 0, 1, DBXFLAT_STRING, 0, n, 0, n, name.c_str(), 0) !=
              DBXERR_NONE) {
        return tally_->Fail("parameter setters: " + FlatError(connection_));
      }
      int32_t cursor = -1;
      if (CmdExecute(insert_, &cursor) != DBXERR_NONE) {
        return tally_->Fail("CmdExecute insert: " + FlatError(connection_));
      }
    }
    const std::string select = "SELECT ID, NAME FROM " + table_ + " ORDER BY ID";
    if (CmdPrepare(query_, select.c_str(), 0, nullptr) != DBXERR_NONE) {
      return tally_->Fail("CmdPrepare select: " + FlatError(connection_));
    }
    int32_t cursor = -1;
    if (CmdExecute(query_, &cursor) != DBXERR_NONE) {
      return tally_->Fail("CmdExecute select: " + FlatError(connection_));
    }
    int32_t count = 0;
    while (CurNext(cursor) == DBXERR_NONE) {
      int32_t id = 0;
      int32_t is_null = 0;
      char name[64] = {};
      if (CurGetInt32(cursor, 1, &id, &is_null) != DBXERR_NONE ||
          CurGetString(cursor, 2, name, &is_null) != DBXERR_NONE) {
        return tally_->Fail("CurGet: " + FlatError(connection_));
      }
      ++count;
      if (id != count + round || name != "flat " + std::to_string(id)) {
        return tally_->Fail("row " + std::to_string(count) + " reads " + std::to_string(id) +
                            " '" + name + "'");
      }
    }
    if (count != kRows) tally_->Fail("rows read: " + std::to_string(count));
  }

  std::string library_;
  int index_;
  Tally* tally_;
  int32_t connection_ = -1;
  int32_t ddl_ = -1;
  int32_t insert_ = -1;
  int32_t query_ = -1;
  std::string table_;
};

// ---- Through the interfaces -------------------------------------------------

class InterfaceWorker {
 public:
  InterfaceWorker(std::string library, int index, Tally* tally)
      : library_(std::move(library)), index_(index), tally_(tally) {}

  void Run(Clock::time_point until) {
    if (LoadedDriver()->getSQLConnection(connection_.Out()) != DBXERR_NONE) {
      return tally_->Fail("getSQLConnection");
    }
    const auto& sim = SimSystem();
    if (connection_->connect(sim.system.c_str(), sim.user.c_str(), sim.password.c_str()) !=
        DBXERR_NONE) {
      return tally_->Fail("connect: " + ErrorText(connection_.get()));
    }
    table_ = library_ + ".I" + std::to_string(index_);
    int64_t round = 0;
    while (Clock::now() < until && tally_->failures.load() == 0) {
      Round(round++);
      tally_->iterations.fetch_add(1);
    }
    if (connection_->disconnect() != DBXERR_NONE) tally_->Fail("disconnect");
    connection_.Reset();
  }

 private:
  bool Exec(const std::string& sql, bool must = true) {
    Ref<ISQLCommand> command;
    if (connection_->getSQLCommand(command.Out()) != DBXERR_NONE) {
      tally_->Fail("getSQLCommand");
      return false;
    }
    Ref<ISQLCursor> cursor;
    if (command->executeImmediate(sql.c_str(), cursor.Out()) != DBXERR_NONE) {
      if (must) tally_->Fail(sql + ": " + ErrorText(command.get()));
      (void)ErrorText(command.get());
      return false;
    }
    return true;
  }

  void Round(int64_t round) {
    (void)Exec("DROP TABLE " + table_, false);
    if (!Exec("CREATE TABLE " + table_ + " (ID INTEGER NOT NULL, NAME VARCHAR(30))")) return;
    Ref<ISQLCommand> insert;
    if (connection_->getSQLCommand(insert.Out()) != DBXERR_NONE) return tally_->Fail("command");
    const std::string sql = "INSERT INTO " + table_ + " VALUES (?, ?)";
    if (insert->prepare(sql.c_str(), 2) != DBXERR_NONE) {
      return tally_->Fail("prepare insert: " + ErrorText(insert.get()));
    }
    for (int32_t id = 1; id <= kRows; ++id) {
      int32_t value = static_cast<int32_t>(id + round);
      std::string name = "interface " + std::to_string(value);
      Ref<ISQLCursor> none;
      if (insert->setParameter(1, 0, 1, fldINT32, 0, 0, 0, sizeof value, &value, 0) !=
              DBXERR_NONE ||
          insert->setParameter(2, 0, 1, fldZSTRING, 0, 30, 0, static_cast<uint32_t>(name.size()),
                               name.data(), 0) != DBXERR_NONE ||
          insert->execute(none.Out()) != DBXERR_NONE) {
        return tally_->Fail("insert: " + ErrorText(insert.get()));
      }
    }
    insert.Reset();
    Ref<ISQLCommand> query;
    if (connection_->getSQLCommand(query.Out()) != DBXERR_NONE) return tally_->Fail("command");
    (void)query->SetOption(0, 7);  // blocks of 7 rows: several fetches per result set
    const std::string select = "SELECT ID, NAME FROM " + table_ + " ORDER BY ID";
    Ref<ISQLCursor> cursor;
    if (query->prepare(select.c_str(), 0) != DBXERR_NONE ||
        query->execute(cursor.Out()) != DBXERR_NONE || !cursor) {
      return tally_->Fail("select: " + ErrorText(query.get()));
    }
    int32_t count = 0;
    while (cursor->next() == DBXERR_NONE) {
      int32_t id = 0;
      int32_t blank = 0;
      char name[64] = {};
      if (cursor->getLong(1, &id, &blank) != DBXERR_NONE ||
          cursor->getString(2, name, &blank) != DBXERR_NONE) {
        return tally_->Fail("read: " + ErrorText(connection_.get()));
      }
      ++count;
      if (id != count + round || name != "interface " + std::to_string(id)) {
        return tally_->Fail("row " + std::to_string(count) + " reads " + std::to_string(id) +
                            " '" + name + "'");
      }
    }
    if (count != kRows) tally_->Fail("rows read: " + std::to_string(count));
    cursor.Reset();
    query.Reset();
    // Now and then the catalog, through the metadata object.
    if (round % 4 == 0) {
      Ref<ISQLMetaData> metadata;
      Ref<ISQLCursor> tables;
      if (connection_->getSQLMetaData(metadata.Out()) != DBXERR_NONE ||
          metadata->getTables(table_.c_str(), 0, tables.Out()) != DBXERR_NONE || !tables) {
        return tally_->Fail("getTables: " + ErrorText(connection_.get()));
      }
      int found = 0;
      while (tables->next() == DBXERR_NONE) ++found;
      if (found != 1) tally_->Fail("getTables found " + std::to_string(found));
    }
  }

  std::string library_;
  int index_;
  Tally* tally_;
  Ref<ISQLConnection> connection_;
  std::string table_;
};

class LoadTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SimSystem().available) GTEST_SKIP() << "the simulated system is not set up";
    ASSERT_NE(LoadedDriver(), nullptr) << "the driver did not load or bind";
    ASSERT_EQ(ConInit(0, 0), DBXERR_NONE);
    Ref<ISQLConnection> admin;
    ASSERT_EQ(LoadedDriver()->getSQLConnection(admin.Out()), DBXERR_NONE);
    const auto& sim = SimSystem();
    ASSERT_EQ(admin->connect(sim.system.c_str(), sim.user.c_str(), sim.password.c_str()),
              DBXERR_NONE)
        << ErrorText(admin.get());
    // A library of the test's own, so that the tests may run at once.
    library_ = std::string(DBX_LOAD_LIBRARY) +
               ::testing::UnitTest::GetInstance()->current_test_info()->name()[0];
    for (const std::string& sql : {"DROP SCHEMA " + library_ + " CASCADE",
                                   "CREATE SCHEMA " + library_}) {
      Ref<ISQLCommand> command;
      ASSERT_EQ(admin->getSQLCommand(command.Out()), DBXERR_NONE);
      Ref<ISQLCursor> none;
      (void)command->executeImmediate(sql.c_str(), none.Out());
      (void)ErrorText(command.get());
    }
    EXPECT_EQ(admin->disconnect(), DBXERR_NONE);
  }
  std::string library_;
};

TEST_F(LoadTest, ThreadsThroughTheFlatApiAndTheInterfaces) {
  const int threads = EnvOr("DBX_LOAD_THREADS", 24);
  const int seconds = EnvOr("DBX_LOAD_SECONDS", 3);
  Tally flat;
  Tally interfaces;
  const Clock::time_point start = Clock::now();
  const Clock::time_point until = start + std::chrono::seconds(seconds);
  std::vector<std::thread> workers;
  for (int i = 0; i < threads; ++i) {
    if (i % 2 == 0) {
      workers.emplace_back([this, i, &flat, until] { FlatWorker(library_, i, &flat).Run(until); });
    } else {
      workers.emplace_back(
          [this, i, &interfaces, until] { InterfaceWorker(library_, i, &interfaces).Run(until); });
    }
  }
  for (std::thread& t : workers) t.join();
  const double took = std::chrono::duration<double>(Clock::now() - start).count();
  std::printf("load: %d threads x %.1f s: %lld flat rounds, %lld interface rounds (%d rows each)\n",
              threads, took, static_cast<long long>(flat.iterations.load()),
              static_cast<long long>(interfaces.iterations.load()), kRows);
  EXPECT_EQ(flat.failures.load(), 0) << flat.first_failure;
  EXPECT_EQ(interfaces.failures.load(), 0) << interfaces.first_failure;
  EXPECT_GT(flat.iterations.load(), 0);
  EXPECT_GT(interfaces.iterations.load(), 0);
}

// ---- Memory of a long loop ---------------------------------------------------

// The resident set of this process in KiB.
int64_t ResidentKiB() {
  FILE* f = std::fopen("/proc/self/statm", "r");
  if (f == nullptr) return -1;
  long long pages = 0;
  long long resident = 0;
  const int n = std::fscanf(f, "%lld %lld", &pages, &resident);
  std::fclose(f);
  return n == 2 ? resident * (sysconf(_SC_PAGESIZE) / 1024) : -1;
}

// One cycle on each path: sign on, prepare, fetch every row, free it all.
bool Cycle(const std::string& table, std::string* failure) {
  const auto& sim = SimSystem();
  const std::string select = "SELECT ID, NAME FROM " + table + " ORDER BY ID";
  int32_t connection = -1;
  if (ConAlloc(&connection) != DBXERR_NONE ||
      ConConnect(connection, sim.system.c_str(), sim.user.c_str(), sim.password.c_str()) !=
          DBXERR_NONE) {
    *failure = "flat connect: " + FlatError(connection);
    (void)ConFree(connection);
    return false;
  }
  int32_t command = -1;
  int32_t cursor = -1;
  int rows = 0;
  if (ConGetCommand(connection, &command) == DBXERR_NONE &&
      CmdPrepare(command, select.c_str(), 0, nullptr) == DBXERR_NONE &&
      CmdExecute(command, &cursor) == DBXERR_NONE) {
    while (CurNext(cursor) == DBXERR_NONE) ++rows;
  }
  if (rows != kRows) *failure = "flat rows: " + std::to_string(rows) + " " + FlatError(connection);
  if (ConDisConnect(connection) != DBXERR_NONE || ConFree(connection) != DBXERR_NONE) {
    *failure = "flat free";
  }
  if (!failure->empty()) return false;

  Ref<ISQLConnection> c;
  if (LoadedDriver()->getSQLConnection(c.Out()) != DBXERR_NONE ||
      c->connect(sim.system.c_str(), sim.user.c_str(), sim.password.c_str()) != DBXERR_NONE) {
    *failure = "connect";
    return false;
  }
  {
    Ref<ISQLCommand> q;
    Ref<ISQLCursor> r;
    rows = 0;
    if (c->getSQLCommand(q.Out()) == DBXERR_NONE && q->prepare(select.c_str(), 0) == DBXERR_NONE &&
        q->execute(r.Out()) == DBXERR_NONE && r) {
      while (r->next() == DBXERR_NONE) ++rows;
    }
    if (rows != kRows) *failure = "rows: " + std::to_string(rows) + " " + ErrorText(c.get());
  }
  if (c->disconnect() != DBXERR_NONE) *failure = "disconnect";
  return failure->empty();
}

TEST_F(LoadTest, MemoryStaysFlatAcrossConnectPrepareFetchFree) {
#ifdef DBX_LOAD_SANITIZED
  GTEST_SKIP() << "a sanitizer's own memory (quarantine, shadow) hides the driver's; "
                  "the leak checker covers this build";
#endif
  const std::string table = library_ + ".MEMORY";
  {
    std::string failure;
    Ref<ISQLConnection> c;
    ASSERT_EQ(LoadedDriver()->getSQLConnection(c.Out()), DBXERR_NONE);
    const auto& sim = SimSystem();
    ASSERT_EQ(c->connect(sim.system.c_str(), sim.user.c_str(), sim.password.c_str()), DBXERR_NONE);
    Ref<ISQLCommand> command;
    ASSERT_EQ(c->getSQLCommand(command.Out()), DBXERR_NONE);
    Ref<ISQLCursor> none;
    ASSERT_EQ(command->executeImmediate(("CREATE TABLE " + table +
                                         " (ID INTEGER NOT NULL, NAME VARCHAR(200))")
                                            .c_str(),
                                        none.Out()),
              DBXERR_NONE)
        << ErrorText(command.get());
    for (int id = 1; id <= kRows; ++id) {
      const std::string insert = "INSERT INTO " + table + " VALUES (" + std::to_string(id) +
                                 ", REPEAT('x', 150))";
      ASSERT_EQ(command->executeImmediate(insert.c_str(), none.Out()), DBXERR_NONE)
          << ErrorText(command.get());
    }
    command.Reset();
    EXPECT_EQ(c->disconnect(), DBXERR_NONE);
  }
  const int cycles = EnvOr("DBX_LOAD_CYCLES", 200);
  const int warm_up = cycles / 5;
  std::string failure;
  int64_t after_warm_up = 0;
  for (int i = 0; i < cycles; ++i) {
    ASSERT_TRUE(Cycle(table, &failure)) << "cycle " << i << ": " << failure;
    if (i + 1 == warm_up) after_warm_up = ResidentKiB();
  }
  const int64_t at_end = ResidentKiB();
  std::printf("memory: %d cycles, resident %lld KiB after %d, %lld KiB at the end\n", cycles,
              static_cast<long long>(after_warm_up), warm_up, static_cast<long long>(at_end));
  ASSERT_GT(after_warm_up, 0);
  // Generous: allocator noise stays far below it (no growth at all is
  // usual), while a cycle that kept 40 KiB would pass it by the end.
  EXPECT_LT(at_end - after_warm_up, 4 * 1024 + after_warm_up / 10)
      << "resident set grew from " << after_warm_up << " KiB to " << at_end << " KiB";
}

}  // namespace
}  // namespace dbx::load_test
