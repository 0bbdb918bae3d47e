// A minimal dbExpress host for the query tests: loads the built driver by
// file name, takes getSQLDriverTARN and works only through the interfaces,
// against the shared simulated system (CTest fixture sim_cluster).
//
// Each test works in a library of its own, named after the test, created
// at the start and dropped at the end, so that tests run in parallel.
#ifndef DBX_TESTS_INTEGRATION_QUERY_QUERY_HOST_H_
#define DBX_TESTS_INTEGRATION_QUERY_QUERY_HOST_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <vector>

#include "dbexptarn/dbxinterfaces.h"
#include "fixtures/driver_ref.h"
#include "fixtures/sim_fixture.h"

namespace dbx::query_test {

using dbx::testing::ErrorText;
using dbx::testing::LoadedDriver;
using dbx::testing::Ref;

class QueryTest : public ::testing::Test {
 protected:
  void SetUp() override;
  void TearDown() override;

  // Connects `connection` with keyword parameters `parameters` (may be
  // empty); the test's own library is created by the first connection.
  void Connect(Ref<ISQLConnection>& connection, const std::string& parameters = "");
  // Runs a statement without a result on the test's connection.
  void Exec(const std::string& sql);
  // Opens a query; `rowset` > 0 sets the block count.
  void Open(const std::string& sql, Ref<ISQLCommand>& command, Ref<ISQLCursor>& cursor,
            int32_t rowset = 0);
  // `name` qualified with the test's library.
  std::string Table(const std::string& name) const { return library_ + "." + name; }

  Ref<ISQLConnection> connection_;
  std::string library_;
};

// The value of column `column` of the current row read with the getter of
// `field_type`, as "result:text" ("0:42", "0:NULL", "7:").
std::string ReadAs(ISQLCursor* cursor, uint16_t column, uint16_t field_type);

}  // namespace dbx::query_test

#endif  // DBX_TESTS_INTEGRATION_QUERY_QUERY_HOST_H_
