// Several threads using the flat API at once, one connection each: the
// handle tables are shared and locked, the objects behind the handles are
// each used by one thread. Built a second time with the thread sanitizer
// (flatapi_threads_tsan) where the toolchain offers it.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "flat_sim_host.h"

namespace dbx::flat_test {
namespace {

constexpr int kThreads = 6;
constexpr int kRounds = 8;
constexpr int kRows = 40;

// One thread's work: its own connection and table, statements executed
// again and again on the same command, rows read through the cursor
// handle, a metadata handle made and freed, and the connection freed.
void Worker(const std::string& library, int index, std::atomic<int>* failures) {
  const auto fail = [failures](bool bad) {
    if (bad) failures->fetch_add(1);
  };
  const int32_t connection = OpenConnection();
  if (connection < 0) return fail(true);
  const std::string table = library + ".T" + std::to_string(index);
  fail(RunSql(connection, "CREATE TABLE " + table + " (ID INTEGER NOT NULL, NAME VARCHAR(20))") <
       0);
  int32_t insert = -1;
  fail(ConGetCommand(connection, &insert) != DBXERR_NONE);
  for (int row = 1; row <= kRows; ++row) {
    const std::string sql = "INSERT INTO " + table + " VALUES (" + std::to_string(row) +
                            ", 'name " + std::to_string(row) + "')";
    fail(CmdPrepare(insert, sql.c_str(), 0, nullptr) != DBXERR_NONE);
    int32_t none = -1;
    fail(CmdExecute(insert, &none) != DBXERR_NONE);
  }
  int32_t query = -1;
  fail(ConGetCommand(connection, &query) != DBXERR_NONE);
  const std::string select = "SELECT ID, NAME FROM " + table + " ORDER BY ID";
  int32_t first_cursor = -1;
  for (int round = 0; round < kRounds; ++round) {
    fail(CmdPrepare(query, select.c_str(), 0, nullptr) != DBXERR_NONE);
    int32_t cursor = -1;
    fail(CmdExecute(query, &cursor) != DBXERR_NONE);
    if (round == 0) first_cursor = cursor;
    fail(cursor != first_cursor);
    int sum = 0;
    int count = 0;
    while (CurNext(cursor) == DBXERR_NONE) {
      int32_t id = 0;
      int32_t is_null = 0;
      fail(CurGetInt32(cursor, 1, &id, &is_null) != DBXERR_NONE);
      char name[32];
      fail(CurGetString(cursor, 2, name, &is_null) != DBXERR_NONE);
      fail(name != "name " + std::to_string(id));
      sum += id;
      ++count;
    }
    fail(count != kRows || sum != kRows * (kRows + 1) / 2);
    int32_t metadata = -1;
    fail(ConGetMetadata(connection, &metadata) != DBXERR_NONE);
    fail(MetFree(metadata) != DBXERR_NONE);
  }
  fail(ConDisConnect(connection) != DBXERR_NONE);
  fail(ConFree(connection) != DBXERR_NONE);
}

TEST_F(FlatSimTest, OneConnectionPerThread) {
  std::atomic<int> failures{0};
  std::atomic<bool> stop{false};
  // Meanwhile another thread only allocates and frees connection handles.
  std::thread churn([&] {
    while (!stop.load()) {
      int32_t h = -1;
      if (ConAlloc(&h) != DBXERR_NONE) failures.fetch_add(1);
      int32_t m = -1;
      if (ConGetMetadata(h, &m) != DBXERR_NONE) failures.fetch_add(1);
      if (ConFree(h) != DBXERR_NONE || MetFree(m) != DBXERR_NONE) failures.fetch_add(1);
    }
  });
  std::vector<std::thread> threads;
  for (int i = 0; i < kThreads; ++i) threads.emplace_back(Worker, library_, i, &failures);
  for (std::thread& t : threads) t.join();
  stop.store(true);
  churn.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
}  // namespace dbx::flat_test
