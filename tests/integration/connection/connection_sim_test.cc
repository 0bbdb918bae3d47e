// The connection of the built driver against the simulated system, through
// the driver's export and interfaces only.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <regex>
#include <string>

#include "integration/connection/driver_host.h"

namespace dbx::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

TEST_F(SimConnectionTest, SignsOnWithTheRightPasswordAndDisconnectsTwice) {
  Ref<ISQLConnection> connection;
  NewConnection(connection);
  Connect(connection);
  EXPECT_EQ(TextOption(connection.get(), 11), sim_->system);
  uint32_t handle = 0;
  int16_t length = 0;
  EXPECT_EQ(connection->GetOption(7, &handle, 4, &length), DBXERR_NONE);
  EXPECT_NE(handle, 0u);
  EXPECT_EQ(length, 4);
  EXPECT_EQ(connection->disconnect(), DBXERR_NONE);
  EXPECT_EQ(connection->disconnect(), DBXERR_NONE);
  EXPECT_EQ(ErrorText(connection.get()), "");
}

TEST_F(SimConnectionTest, WrongPasswordIsRefusedWithTheHostsText) {
  Ref<ISQLConnection> connection;
  NewConnection(connection);
  const std::string wrong = sim_->password + "x";
  ASSERT_EQ(connection->connect(sim_->system.c_str(), sim_->user.c_str(), wrong.c_str()),
            DBXERR_DRIVERERROR);
  const std::string error = ErrorText(connection.get());
  EXPECT_THAT(error, HasSubstr("cwbCO_Connect returned error code"));
  // Below the first line: what the host said.
  const size_t first_line = error.find('\r');
  ASSERT_NE(first_line, std::string::npos);
  EXPECT_NE(error.find_first_not_of("\r", first_line), std::string::npos) << error;
  EXPECT_THAT(error, Not(HasSubstr(wrong)));
  EXPECT_EQ(ErrorText(connection.get()), "");
  // The same object signs on once the password is right.
  EXPECT_EQ(connection->disconnect(), DBXERR_NONE);
  Connect(connection);
  EXPECT_EQ(connection->disconnect(), DBXERR_NONE);
}

TEST_F(SimConnectionTest, FunctionalLevelThroughOptionEight) {
  Ref<ISQLConnection> connection;
  NewConnection(connection);
  EXPECT_EQ(TextOption(connection.get(), 8), "");
  Connect(connection);
  const std::string level = TextOption(connection.get(), 8);
  EXPECT_TRUE(std::regex_match(level, std::regex("V[0-9]R[0-9]M[0-9][0-9]{4}"))) << level;
  EXPECT_EQ(connection->disconnect(), DBXERR_NONE);
}

// ---- Transactions under commitment control --------------------------------

struct Descriptor {
  uint32_t id;
  uint32_t rest[3] = {};
};

class SimTransactionTest : public SimConnectionTest {
 protected:
  // Runs one statement on a new command of `connection`.
  static SQLResult Execute(ISQLConnection* connection, const std::string& sql) {
    Ref<ISQLCommand> command;
    if (const SQLResult r = connection->getSQLCommand(command.Out()); r != DBXERR_NONE) return r;
    Ref<ISQLCursor> cursor;
    return command->executeImmediate(sql.c_str(), cursor.Out());
  }

  // The number of rows of `table` that `connection` sees, -1 on failure:
  // the rows affected by copying them into `scratch`, a table of the
  // connection's own (a copy reads without locking what it reads).
  static int32_t CountRows(ISQLConnection* connection, const std::string& table,
                           const std::string& scratch) {
    Ref<ISQLCommand> command;
    if (connection->getSQLCommand(command.Out()) != DBXERR_NONE) return -1;
    Ref<ISQLCursor> cursor;
    const std::string sql = "INSERT INTO " + scratch + " SELECT N FROM " + table;
    if (command->executeImmediate(sql.c_str(), cursor.Out()) != DBXERR_NONE) {
      ADD_FAILURE() << ErrorText(connection);
      return -1;
    }
    uint32_t rows = 0;
    if (command->getRowsAffected(&rows) != DBXERR_NONE) return -1;
    return static_cast<int32_t>(rows);
  }

  static intptr_t Address(const Descriptor& d) { return reinterpret_cast<intptr_t>(&d); }
};

TEST_F(SimTransactionTest, CommitAndRollbackAreSeenByASecondConnection) {
  Ref<ISQLConnection> writer;
  Ref<ISQLConnection> reader;
  NewConnection(writer);
  NewConnection(reader);
  // Read committed (commitment control *CS) without auto-commit.
  ASSERT_EQ(writer->SetOption(0, 0), DBXERR_NONE);
  ASSERT_EQ(writer->SetOption(6, 0), DBXERR_NONE);
  Connect(writer);
  Connect(reader);

  const std::string table = "DBXCONNTX.T1";
  const std::string seen_by_writer = "DBXCONNTX.SEEN_W";
  const std::string seen_by_reader = "DBXCONNTX.SEEN_R";
  const Descriptor setup{1};
  ASSERT_EQ(writer->beginTransaction(Address(setup)), DBXERR_NONE);
  ASSERT_EQ(Execute(writer.get(), "CREATE SCHEMA DBXCONNTX"), DBXERR_NONE)
      << ErrorText(writer.get());
  for (const std::string& name : {table, seen_by_writer, seen_by_reader}) {
    ASSERT_EQ(Execute(writer.get(), "CREATE TABLE " + name + " (N INTEGER)"), DBXERR_NONE)
        << ErrorText(writer.get());
  }
  ASSERT_EQ(writer->commit(Address(setup)), DBXERR_NONE) << ErrorText(writer.get());
  EXPECT_EQ(CountRows(reader.get(), table, seen_by_reader), 0);

  const Descriptor kept{2};
  ASSERT_EQ(writer->beginTransaction(Address(kept)), DBXERR_NONE);
  ASSERT_EQ(Execute(writer.get(), "INSERT INTO " + table + " VALUES (1)"), DBXERR_NONE)
      << ErrorText(writer.get());
  EXPECT_EQ(CountRows(writer.get(), table, seen_by_writer), 1);
  EXPECT_EQ(CountRows(reader.get(), table, seen_by_reader), 0);
  ASSERT_EQ(writer->commit(Address(kept)), DBXERR_NONE) << ErrorText(writer.get());
  EXPECT_EQ(CountRows(reader.get(), table, seen_by_reader), 1);

  const Descriptor dropped{3};
  ASSERT_EQ(writer->beginTransaction(Address(dropped)), DBXERR_NONE);
  ASSERT_EQ(Execute(writer.get(), "INSERT INTO " + table + " VALUES (2)"), DBXERR_NONE)
      << ErrorText(writer.get());
  EXPECT_EQ(CountRows(writer.get(), table, seen_by_writer), 2);
  ASSERT_EQ(writer->rollback(Address(dropped)), DBXERR_NONE) << ErrorText(writer.get());
  EXPECT_EQ(CountRows(writer.get(), table, seen_by_writer), 1);
  EXPECT_EQ(CountRows(reader.get(), table, seen_by_reader), 1);

  EXPECT_EQ(writer->disconnect(), DBXERR_NONE);
  EXPECT_EQ(reader->disconnect(), DBXERR_NONE);
}

}  // namespace
}  // namespace dbx::testing
