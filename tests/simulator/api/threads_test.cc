// Several threads, each with connections of its own, use the libraries at
// once: the shared handle tables stay consistent and no handle is given out
// twice.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <set>
#include <thread>

#include "api_support.h"

namespace {

TEST(Threads, ConnectionsOfDifferentThreadsRunAtOnce) {
  SIM_REQUIRE_SYSTEM();
  constexpr int kThreads = 6;
  std::atomic<int> failures{0};
  std::mutex mutex;
  std::set<cwb_Handle> seen;
  bool duplicate = false;
  std::vector<std::thread> threads;
  for (int t = 0; t < kThreads; ++t) {
    threads.emplace_back([&, t] {
      for (int round = 0; round < 3; ++round) {
        simtest::Connection c;
        if (!c.ok()) {
          ++failures;
          continue;
        }
        cwb_Handle req = 0, fmt = 0, rows = 0, inds = 0;
        cwbDB_CreateSQLRequestHandle(c.handle(), &req, 0);
        cwbDB_CreateDataFormatHandle(c.handle(), &fmt, 0);
        cwbDB_CreateDataHandle(&rows, 0);
        cwbDB_CreateDataHandle(&inds, 0);
        {
          std::lock_guard<std::mutex> lock(mutex);
          for (cwb_Handle h : {c.handle(), req, fmt, rows, inds})
            duplicate |= !seen.insert(h).second;
        }
        const std::string sql =
            "SELECT g FROM generate_series(1, " + std::to_string(100 + t) + ") g";
        cwbDB_SetStatementNameA(req, "T", 0);
        cwbDB_SetStatementText(req, sql.c_str(), 0);
        cwbDB_ReturnDataFormat(req, fmt, 0);
        if (cwbDB_PrepareDescribe(req, 0) != 0) ++failures;
        cwbDB_SetCursorNameA(req, "T", 0);
        if (cwbDB_Open(req, CWB_OPEN_READ, 0) != 0) ++failures;
        cwbDB_ReturnData(req, rows, inds, fmt, 0);
        if (cwbDB_Fetch(req, 0) != CWB_RC_SQL_PARAMETER_WARNING) ++failures;
        uint32_t len = 0;
        cwbDB_GetDataLength(rows, &len, 0);
        if (len != static_cast<uint32_t>(4 * (100 + t))) ++failures;
        cwbDB_Close(req, 0);
        cwbDB_DeleteSQLRequestHandle(req, 0);
        cwbDB_DeleteDataFormatHandle(fmt, 0);
        cwbDB_DeleteDataHandle(rows, 0);
        cwbDB_DeleteDataHandle(inds, 0);
      }
    });
  }
  for (auto& th : threads) th.join();
  EXPECT_EQ(failures.load(), 0);
  EXPECT_FALSE(duplicate);
}

TEST(Attributes, ApplyAttributesChangesTheRunningJob) {
  SIM_REQUIRE_SYSTEM();
  simtest::Connection c;
  ASSERT_TRUE(c.ok());
  simtest::ErrorHandle err;
  ASSERT_EQ(cwbDB_SetDateFormat(c.handle(), 6 /* EUR */, err), 0u);
  ASSERT_EQ(cwbDB_ApplyAttributes(c.handle(), err), 0u) << err.All();
  simtest::Request r(c);
  ASSERT_EQ(r.Prepare("SELECT DATE '2024-02-29' AS D"), 0u) << r.error().All();
  ASSERT_EQ(r.Open(), 0u);
  r.Fetch();
  EXPECT_EQ(simtest::FromEbcdic(r.rows()), "29.02.2024");
  uint16_t level = 9;
  ASSERT_EQ(cwbDB_GetCommitmentControl(c.handle(), &level, err), 0u);
  EXPECT_EQ(level, CWB_COMMIT_NONE);
}

}  // namespace
