// How many exchanges with the engine (simple queries and extended-protocol
// syncs, each a wait for the engine's answer) each operation of the server
// job costs: a prepare is one exchange to prepare and describe and one to
// read the columns' catalog entries (in the first, when the same text was
// prepared before and reads the same tables); an open sends the statement's frame
// and its DECLARE together; the fetch that reads the last row is one, and
// giving the engine the portal back and ending the cursor's own transaction
// one more, so that the close asks nothing; an open that asks for the first
// block reads it in its own exchange. A change that adds an exchange
// to a common operation shows here.
#include <gtest/gtest.h>
#include <unistd.h>

#include <memory>
#include <string>

#include "sim_fixture.h"
#include "simulator/host/job.h"
#include "simulator/host/systems.h"

namespace cwbsim::host {
namespace {

using dbx::testing::SimSystem;

class EngineExchangesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!SimSystem().available) GTEST_SKIP() << "the simulated system fixture has not run";
    auto system = FindSystem(SimSystem().system);
    ASSERT_TRUE(system.has_value());
    system_ = *system;
    job_ = Start(JobAttributes{});
    // A library of this process's own: the tests run in parallel.
    lib_ = "RT" + std::to_string(getpid());
    Exec(*job_, "DROP SCHEMA " + lib_ + " CASCADE", /*may_fail=*/true);
    Exec(*job_, "CREATE SCHEMA " + lib_);
    Exec(*job_, "CREATE TABLE " + lib_ + ".T (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    Exec(*job_, "INSERT INTO " + lib_ + ".T VALUES (1, 'one')");
  }
  void TearDown() override {
    if (job_ != nullptr) Exec(*job_, "DROP SCHEMA " + lib_ + " CASCADE", /*may_fail=*/true);
  }

  std::unique_ptr<Job> Start(const JobAttributes& attributes) {
    SignOnResult s = SignOn(system_, {}, nullptr);
    EXPECT_EQ(s.code, 0u) << s.text;
    if (s.code != 0) return nullptr;
    Outcome o;
    auto job = Job::Start(std::move(s.session), system_, s.user, attributes, &o);
    EXPECT_NE(job, nullptr) << o.text1;
    if (job != nullptr) job->CountEngineExchanges();
    return job;
  }

  static void Exec(Job& job, const std::string& sql, bool may_fail = false) {
    Outcome o = job.Prepare("S0", sql, nullptr);
    if (!o.failed()) o = job.Execute("S0", {}, {}, 0);
    if (!may_fail) {
      EXPECT_FALSE(o.failed()) << sql << ": " << o.text1;
    }
  }

  // The exchanges `body` costs.
  template <class Body>
  static uint64_t Count(Job& job, Body body) {
    const uint64_t before = job.EngineExchanges();
    body();
    return job.EngineExchanges() - before;
  }

  SystemConfig system_;
  std::string lib_;
  std::unique_ptr<Job> job_;
};

TEST_F(EngineExchangesTest, OneRowQueryAndItsReexecution) {
  ASSERT_NE(job_, nullptr);
  Job& job = *job_;
  std::vector<uint8_t> rows, indicators;
  Block block{&rows, &indicators, 0};
  auto query = [&] {
    EXPECT_FALSE(job.Open("Q", "C", {}, {}, false, 0).failed());
    EXPECT_EQ(job.Fetch("C", 0, 0, &block).return_code, 701);
    EXPECT_EQ(block.row_count, 1u);
    EXPECT_FALSE(job.Close("C").failed());
  };
  auto prepare = [&] {
    EXPECT_FALSE(
        job.Prepare("Q", "SELECT NAME FROM " + lib_ + ".T WHERE ID = 1", nullptr).failed());
  };
  EXPECT_EQ(Count(job, prepare), 2u) << "prepare";
  EXPECT_EQ(Count(job, prepare), 1u) << "the same text prepared again";
  EXPECT_EQ(Count(job, query), 3u) << "open, fetch and close";
  EXPECT_EQ(Count(job, query), 3u) << "the same again";
  // The host server's open asks for the first block with the open.
  auto blocked = [&] {
    EXPECT_FALSE(job.Open("Q", "C", {}, {}, false, 0, nullptr, 0u).failed());
    EXPECT_EQ(job.Fetch("C", 0, 0, &block).return_code, 701);
    EXPECT_EQ(block.row_count, 1u);
    EXPECT_FALSE(job.Close("C").failed());
  };
  EXPECT_EQ(Count(job, blocked), 2u) << "open with its first block, and close";
}

// The catalog entries read with a prepare of a text prepared before are
// those of the tables as they are now: a column altered, or the table
// replaced by another of the same name, describes as it now stands.
TEST_F(EngineExchangesTest, APreparedAgainTextDescribesItsTablesAsTheyAreNow) {
  ASSERT_NE(job_, nullptr);
  Job& job = *job_;
  const std::string text = "SELECT ID, NAME FROM " + lib_ + ".T";
  auto described = [&] {
    Description d;
    EXPECT_FALSE(job.Prepare("Q", text, &d, /*labels=*/true).failed());
    return d;
  };
  Description d = described();
  ASSERT_EQ(d.columns.size(), 2u);
  EXPECT_TRUE(d.columns[1].host.nullable());
  Exec(job, "ALTER TABLE " + lib_ + ".T ALTER COLUMN NAME SET NOT NULL");
  Exec(job, "LABEL ON COLUMN " + lib_ + ".T.NAME IS 'Given name'");
  d = described();
  ASSERT_EQ(d.columns.size(), 2u);
  EXPECT_FALSE(d.columns[1].host.nullable()) << "altered";
  EXPECT_EQ(d.columns[1].name, "Given name");
  Exec(job, "DROP TABLE " + lib_ + ".T");
  Exec(job, "CREATE TABLE " + lib_ + ".T (ID SMALLINT, NAME CHAR(5) NOT NULL)");
  d = described();
  ASSERT_EQ(d.columns.size(), 2u);
  EXPECT_TRUE(d.columns[0].host.nullable()) << "replaced";
  EXPECT_EQ(d.columns[0].host.host_type, HostType::kShort);
  EXPECT_EQ(d.columns[1].name, "NAME");
  EXPECT_EQ(d.columns[1].host.declared.type, Db2Type::kChar);
}

// The end of a spent cursor's own transaction goes to the engine without
// the job waiting for its answer: the table is free for another job while
// the first stays idle after reading the last row.
TEST_F(EngineExchangesTest, AnIdleJobPastItsLastRowHoldsNoLock) {
  ASSERT_NE(job_, nullptr);
  Job& job = *job_;
  std::vector<uint8_t> rows, indicators;
  Block block{&rows, &indicators, 0};
  ASSERT_FALSE(job.Prepare("Q", "SELECT NAME FROM " + lib_ + ".T", nullptr).failed());
  ASSERT_FALSE(job.Open("Q", "C", {}, {}, false, 0, nullptr, 0u).failed());
  ASSERT_EQ(job.Fetch("C", 0, 0, &block).return_code, 701);
  system_.lock_wait_seconds = 5;
  auto other = Start(JobAttributes{});
  ASSERT_NE(other, nullptr);
  Exec(*other, "DROP TABLE " + lib_ + ".T");
  // The first job goes on as before.
  EXPECT_FALSE(job.Close("C").failed());
  EXPECT_EQ(job.Prepare("Q", "SELECT NAME FROM " + lib_ + ".T", nullptr).sqlcode, -204);
}

TEST_F(EngineExchangesTest, InsertsWithAndWithoutCommitmentControl) {
  ASSERT_NE(job_, nullptr);
  Job& auto_commit = *job_;
  ASSERT_FALSE(
      auto_commit.Prepare("I", "INSERT INTO " + lib_ + ".T VALUES (2, 'two')", nullptr).failed());
  EXPECT_EQ(Count(auto_commit, [&] { EXPECT_FALSE(auto_commit.Execute("I", {}, {}, 0).failed()); }),
            1u)
      << "an insert under auto-commit";

  JobAttributes cs;
  cs.commitment = 1;
  cs.auto_commit = 0;
  auto under_cs = Start(cs);
  ASSERT_NE(under_cs, nullptr);
  Job& job = *under_cs;
  ASSERT_FALSE(job.Prepare("I", "DELETE FROM " + lib_ + ".T WHERE ID = 2", nullptr).failed());
  EXPECT_EQ(Count(job, [&] { EXPECT_FALSE(job.Execute("I", {}, {}, 0).failed()); }), 1u)
      << "the first statement of a unit of work";
  EXPECT_EQ(Count(job, [&] { EXPECT_FALSE(job.Execute("I", {}, {}, 0).failed()); }), 1u)
      << "a statement inside it";
  EXPECT_EQ(Count(job, [&] { EXPECT_FALSE(job.Commit(false).failed()); }), 1u) << "commit";
}

// A job started with the default attributes finds its settings in force
// from its engine session's start, without an exchange of its own: they are
// the settings the same attributes applied again give, one by one.
TEST_F(EngineExchangesTest, AStartHasTheSettingsItsAttributesApplyGive) {
  ASSERT_NE(job_, nullptr);
  Job& job = *job_;
  const std::vector<std::string> names = {"client_encoding",       "DateStyle",
                                          "IntervalStyle",         "bytea_output",
                                          "extra_float_digits",    "statement_timeout",
                                          "lock_timeout",          "default_transaction_isolation",
                                          "search_path",           "cwbsim.rdb_name",
                                          "cwbsim.default_schema", "cwbsim.identity_val_local"};
  auto settings = [&] {
    std::vector<int32_t> hashes;
    for (const std::string& name : names) {
      std::vector<uint8_t> rows, indicators;
      Block block{&rows, &indicators, 0};
      Description description;
      Outcome o = job.Catalog("SELECT hashtext(coalesce(current_setting($1, true), '<unset>'))",
                              {name}, {{"H", Db2DeclaredType{}, false}}, &description, &block);
      EXPECT_FALSE(o.failed()) << name << ": " << o.text1;
      EXPECT_EQ(block.row_count, 1u) << name;
      if (rows.size() < 4) return hashes;
      hashes.push_back(static_cast<int32_t>(uint32_t{rows[0]} << 24 | uint32_t{rows[1]} << 16 |
                                            uint32_t{rows[2]} << 8 | rows[3]));
    }
    return hashes;
  };
  const std::vector<int32_t> at_start = settings();
  Outcome o;
  ASSERT_TRUE(job.Apply(JobAttributes{}, &o)) << o.text1;
  const std::vector<int32_t> applied = settings();
  ASSERT_EQ(at_start.size(), names.size());
  ASSERT_EQ(applied.size(), names.size());
  for (size_t i = 0; i < names.size(); ++i) EXPECT_EQ(at_start[i], applied[i]) << names[i];
}

}  // namespace
}  // namespace cwbsim::host
