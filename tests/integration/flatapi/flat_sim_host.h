// Helpers of the flat API's integration tests: a connection made through the
// exports only, a library of the test's own, and statements run through
// CmdPrepare and CmdExecute.
#ifndef DBX_TESTS_INTEGRATION_FLATAPI_FLAT_SIM_HOST_H_
#define DBX_TESTS_INTEGRATION_FLATAPI_FLAT_SIM_HOST_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dbexptarn/dbxflat.h"
#include "fixtures/sim_fixture.h"

// First letter of the tests' library names: each executable that runs these
// tests names its libraries apart, so that they may run at the same time.
#ifndef DBX_FLAT_LIBRARY_PREFIX
#define DBX_FLAT_LIBRARY_PREFIX "F"
#endif

namespace dbx::flat_test {

// The kept error text of a connection handle (read, and so emptied).
inline std::string ConnError(int32_t connection) {
  char buffer[4096];
  if (ConGetConnError(connection, buffer, sizeof buffer - 1) != DBXERR_NONE) return "<none>";
  return buffer;
}

// A connection handle signed on as the fixture's user; -1 on failure (the
// test has failed then).
inline int32_t OpenConnection(const std::string& parameters = "") {
  const auto& sim = dbx::testing::SimSystem();
  int32_t connection = -1;
  EXPECT_EQ(ConAlloc(&connection), DBXERR_NONE);
  if (connection < 0) return -1;
  if (!parameters.empty()) {
    EXPECT_EQ(ConSetOptions(connection, parameters.c_str()), DBXERR_NONE);
  }
  const int32_t r =
      ConConnect(connection, sim.system.c_str(), sim.user.c_str(), sim.password.c_str());
  EXPECT_EQ(r, DBXERR_NONE) << ConnError(connection);
  if (r != DBXERR_NONE) {
    (void)ConFree(connection);
    return -1;
  }
  return connection;
}

// Prepares and executes `sql` on a new command of `connection`; returns the
// cursor handle (-1 when the execution failed: the test has failed then).
inline int32_t RunSql(int32_t connection, const std::string& sql, int32_t* command_out = nullptr) {
  int32_t command = -1;
  EXPECT_EQ(ConGetCommand(connection, &command), DBXERR_NONE);
  if (command_out != nullptr) *command_out = command;
  const int32_t prepared = CmdPrepare(command, sql.c_str(), 0, nullptr);
  EXPECT_EQ(prepared, DBXERR_NONE) << sql << "\n" << ConnError(connection);
  if (prepared != DBXERR_NONE) return -1;
  int32_t cursor = -1;
  const int32_t executed = CmdExecute(command, &cursor);
  EXPECT_EQ(executed, DBXERR_NONE) << sql << "\n" << ConnError(connection);
  return executed == DBXERR_NONE ? cursor : -1;
}

// The integer column 1 of every row of `cursor`.
inline std::vector<int32_t> Column1(int32_t cursor) {
  std::vector<int32_t> values;
  int32_t r;
  while ((r = CurNext(cursor)) == DBXERR_NONE) {
    int32_t v = 0;
    int32_t is_null = 0;
    EXPECT_EQ(CurGetInt32(cursor, 1, &v, &is_null), DBXERR_NONE);
    values.push_back(is_null != 0 ? INT32_MIN : v);
  }
  EXPECT_EQ(r, DBXERR_EOF);
  return values;
}

// Fixture: a signed-on connection handle and a library of the test's own
// (named after the test, created at the start and dropped at the end).
class FlatSimTest : public ::testing::Test {
 protected:
  void SetUp() override {
    if (!dbx::testing::SimSystem().available) GTEST_SKIP() << "the simulated system is not set up";
    ASSERT_EQ(ConInit(0, 0), DBXERR_NONE) << "the driver did not bind";
    const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
    library_ = DBX_FLAT_LIBRARY_PREFIX;
    for (const char* p : {info->test_suite_name(), info->name()}) {
      for (const char* c = p; *c != '\0'; ++c) {
        if (std::isalnum(static_cast<unsigned char>(*c))) {
          library_ += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
        }
      }
    }
    if (library_.size() > 30) {
      library_ =
          library_.substr(0, 22) + std::to_string(std::hash<std::string>()(library_) % 100000000);
    }
    connection_ = OpenConnection();
    ASSERT_GE(connection_, 0);
    Try("DROP SCHEMA " + library_ + " CASCADE");
    Exec("CREATE SCHEMA " + library_);
  }
  void TearDown() override {
    if (connection_ < 0) return;
    Try("DROP SCHEMA " + library_ + " CASCADE");
    EXPECT_EQ(ConDisConnect(connection_), DBXERR_NONE);
    EXPECT_EQ(ConFree(connection_), DBXERR_NONE);
  }

  std::string Table(const std::string& name) const { return library_ + "." + name; }
  // Runs a statement without a result set; fails the test otherwise.
  void Exec(const std::string& sql) {
    const int32_t cursor = RunSql(connection_, sql);
    EXPECT_GE(cursor, 0) << sql;
    if (cursor >= 0) {
      EXPECT_EQ(CurNext(cursor), DBXERR_INVALIDHNDL) << "no result set: " << sql;
    }
  }
  // Runs a statement whose failure does not matter.
  void Try(const std::string& sql) {
    int32_t command = -1;
    if (ConGetCommand(connection_, &command) != DBXERR_NONE) return;
    if (CmdPrepare(command, sql.c_str(), 0, nullptr) == DBXERR_NONE) {
      int32_t cursor = -1;
      (void)CmdExecute(command, &cursor);
    }
    (void)ConnError(connection_);
  }

  int32_t connection_ = -1;
  std::string library_;
};

}  // namespace dbx::flat_test

#endif  // DBX_TESTS_INTEGRATION_FLATAPI_FLAT_SIM_HOST_H_
