// Metadata requests, parameter markers and procedure calls given hostile
// input: null names and patterns, patterns that try to leave their literal,
// impossible type masks, marker numbers and lengths that do not exist, and
// procedure names that are empty or odd. Each call gives a result code, the
// catalog queries never run text the caller wrote as SQL, and the objects
// stay usable.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

#include "query_host.h"
#include "param_name.h"

namespace dbx::robustness_test {
namespace {

using ::dbx::query_test::ErrorText;
using ::dbx::query_test::QueryTest;
using ::dbx::query_test::ReadAs;
using ::dbx::query_test::Ref;

// Rows of a metadata cursor, or -1 when the request was refused.
int CountRows(SQLResult result, Ref<ISQLCursor>& cursor) {
  if (result != DBXERR_NONE) {
    EXPECT_FALSE(cursor);
    return -1;
  }
  if (!cursor) return 0;
  int rows = 0;
  while (cursor->next() == DBXERR_NONE) ++rows;
  cursor.Reset();
  return rows;
}

class HostileMetaDataTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Exec("CREATE TABLE " + Table("T") + " (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(10))");
    ASSERT_EQ(connection_->getSQLMetaData(metadata_.Out()), DBXERR_NONE);
  }
  // The test's own table is found: the object still works.
  void ExpectUsable() {
    Ref<ISQLCursor> cursor;
    const std::string pattern = library_ + ".T";
    EXPECT_EQ(CountRows(metadata_->getTables(pattern.c_str(), 0, cursor.Out()), cursor), 1)
        << ErrorText(connection_.get());
  }
  Ref<ISQLMetaData> metadata_;
};

TEST_F(HostileMetaDataTest, NullNamesPatternsAndOutArguments) {
  Ref<ISQLCursor> cursor;
  (void)CountRows(metadata_->getTables(nullptr, 0, cursor.Out()), cursor);
  (void)CountRows(metadata_->getProcedures(nullptr, 0, cursor.Out()), cursor);
  (void)CountRows(metadata_->getColumns(nullptr, nullptr, 0, cursor.Out()), cursor);
  (void)CountRows(metadata_->getProcedureParams(nullptr, nullptr, cursor.Out()), cursor);
  (void)CountRows(metadata_->getIndices(nullptr, 0, cursor.Out()), cursor);
  (void)ErrorText(connection_.get());
  // Without a place for the cursor: refused, or run and let go.
  const std::string table = library_ + ".T";
  EXPECT_NE(metadata_->getColumns(table.c_str(), nullptr, 0, nullptr), 1);
  EXPECT_NE(metadata_->getTables(table.c_str(), 0, nullptr), 1);
  (void)ErrorText(connection_.get());
  for (int32_t type : {-1, 0, 99, INT32_MAX, INT32_MIN}) {
    (void)CountRows(metadata_->getObjectList(type, cursor.Out()), cursor);
  }
  for (uint32_t mask : {0u, 0xFFFFFFFFu, 0x80000000u}) {
    (void)CountRows(metadata_->getTables(table.c_str(), mask, cursor.Out()), cursor);
    (void)CountRows(metadata_->getIndices(table.c_str(), mask, cursor.Out()), cursor);
    (void)CountRows(metadata_->getColumns(table.c_str(), "%", mask, cursor.Out()), cursor);
  }
  (void)ErrorText(connection_.get());
  EXPECT_NE(metadata_->getErrorMessage(nullptr), DBXERR_NONE);
  EXPECT_NE(metadata_->getErrorMessageLen(nullptr), DBXERR_NONE);
  for (int32_t option : {-1, 99999, INT32_MIN}) {
    // Options it does not know are accepted and ignored.
    EXPECT_EQ(metadata_->SetOption(option, 1), DBXERR_NONE);
    int32_t value = 0;
    int16_t length = 0;
    EXPECT_EQ(metadata_->GetOption(option, &value, 4, &length), DBXERR_NOTSUPPORTED);
  }
  ExpectUsable();
}

// Patterns that try to end their literal or quoted name and add a condition
// of their own: each finds nothing (or is refused); none lists every table.
class HostilePatternTest : public HostileMetaDataTest,
                           public ::testing::WithParamInterface<const char*> {};

TEST_P(HostilePatternTest, PatternsStayLiterals) {
  const std::string pattern = library_ + "." + GetParam();
  Ref<ISQLCursor> cursor;
  EXPECT_LE(CountRows(metadata_->getTables(pattern.c_str(), 0, cursor.Out()), cursor), 0)
      << ErrorText(connection_.get());
  EXPECT_LE(CountRows(metadata_->getColumns(pattern.c_str(), GetParam(), 0, cursor.Out()), cursor),
            0);
  EXPECT_LE(CountRows(metadata_->getIndices(pattern.c_str(), 0, cursor.Out()), cursor), 0);
  EXPECT_LE(CountRows(metadata_->getProcedures(pattern.c_str(), 0, cursor.Out()), cursor), 0);
  EXPECT_LE(
      CountRows(metadata_->getProcedureParams(pattern.c_str(), GetParam(), cursor.Out()), cursor),
      0);
  // The unqualified pattern reaches the schema filters too.
  EXPECT_LE(CountRows(metadata_->getTables(GetParam(), 0, cursor.Out()), cursor), 0);
  (void)ErrorText(connection_.get());
  ExpectUsable();
}

INSTANTIATE_TEST_SUITE_P(Injections, HostilePatternTest,
                         ::testing::Values("X' OR '1'='1", "X' OR 1=1 --", "X\" OR 1=1 --",
                                           "\"X\"\" OR 1=1 --\"", "X'); DROP TABLE T; --",
                                           "X\\' OR 1=1 --", "X%' OR 'A'='A", "'", "\"", "''''",
                                           "\x01\x02\xff", "X\r\nOR 1=1"),
                         ::dbxtest::CaseName());

TEST_F(HostileMetaDataTest, TheTableSurvivesEveryPattern) {
  const std::string drop = library_ + ".T'); DROP TABLE " + library_ + ".T; --";
  Ref<ISQLCursor> cursor;
  (void)CountRows(metadata_->getColumns(drop.c_str(), "%", 0, cursor.Out()), cursor);
  (void)CountRows(metadata_->getIndices(drop.c_str(), 0, cursor.Out()), cursor);
  (void)ErrorText(connection_.get());
  ExpectUsable();
  Ref<ISQLCommand> command;
  Open("SELECT COUNT(*) FROM " + Table("T"), command, cursor);
  EXPECT_EQ(cursor->next(), DBXERR_NONE);
}

// Role names and library lists reach the catalog queries' schema filters:
// one that tries to leave its literal lists what a plain unknown name lists.
class HostileSchemaSourceTest : public QueryTest,
                                public ::testing::WithParamInterface<const char*> {};

TEST_P(HostileSchemaSourceTest, RoleAndLibrariesStayLiterals) {
  Exec("CREATE TABLE " + Table("T") + " (ID INTEGER)");
  auto tables_with = [&](const std::string& parameters) {
    Ref<ISQLConnection> connection;
    Connect(connection, parameters);
    Ref<ISQLMetaData> metadata;
    EXPECT_EQ(connection->getSQLMetaData(metadata.Out()), DBXERR_NONE);
    Ref<ISQLCursor> cursor;
    const int rows = metadata ? CountRows(metadata->getTables("%", 0, cursor.Out()), cursor) : -2;
    (void)ErrorText(connection.get());
    (void)connection->disconnect();
    return rows;
  };
  const std::string value = GetParam();
  const int plain_role = tables_with("ROLENAME=NOSUCHLIB");
  ASSERT_EQ(tables_with("ROLENAME=" + library_), plain_role + 1) << "the role is the filter";
  EXPECT_EQ(tables_with("ROLENAME=" + value), plain_role);
  const int plain_libs = tables_with("LIBS=NOSUCHLIB");
  EXPECT_EQ(tables_with("LIBS=" + value), plain_libs);
  EXPECT_EQ(tables_with("LIBS=NOSUCHLIB," + value), plain_libs);
}

INSTANTIATE_TEST_SUITE_P(Injections, HostileSchemaSourceTest,
                         ::testing::Values("X' OR '1'='1", "X') OR ('1'='1", "X\" OR 1=1 --",
                                           "X' UNION SELECT * FROM QSYS2.SYSTABLES --"),
                         ::dbxtest::CaseName());

// ---- Parameter markers ---------------------------------------------------------------

class HostileParameterTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Exec("CREATE TABLE " + Table("P") + " (ID INTEGER, NAME VARCHAR(10))");
    ASSERT_EQ(connection_->getSQLCommand(command_.Out()), DBXERR_NONE);
    const std::string sql = "INSERT INTO " + Table("P") + " (ID, NAME) VALUES (?, ?)";
    ASSERT_EQ(command_->prepare(sql.c_str(), 2), DBXERR_NONE) << ErrorText(command_.get());
  }
  SQLResult Set(uint16_t number, uint16_t type, uint32_t length, void* buffer,
                int32_t null_flag = 0, int32_t precision = 10) {
    return command_->setParameter(number, 0, 1, type, 0, precision, 0, length, buffer, null_flag);
  }
  Ref<ISQLCommand> command_;
};

TEST_F(HostileParameterTest, MarkerNumbersTypesAndBuffersThatDoNotExist) {
  int32_t id = 5;
  char name[] = "five";
  for (uint16_t number : {uint16_t{0}, uint16_t{3}, uint16_t{65535}}) {
    EXPECT_EQ(Set(number, fldINT32, 4, &id), DBXERR_INVALIDPARAM) << number;
  }
  EXPECT_EQ(Set(1, fldINT32, 4, nullptr), DBXERR_INVALIDPARAM);
  for (uint16_t type : {uint16_t{0}, uint16_t{4}, uint16_t{11}, uint16_t{99}, uint16_t{65535}}) {
    const SQLResult r = Set(1, type, 4, &id);
    EXPECT_TRUE(r == DBXERR_INVALIDPARAM || r == DBXERR_INVALIDXLATION) << type << ": " << r;
  }
  // Lengths and precisions that lie: the text ends at its zero whatever they say.
  EXPECT_EQ(Set(2, fldZSTRING, 0xFFFFFFFFu, name, 0, INT32_MAX), DBXERR_NONE);
  EXPECT_EQ(Set(2, fldZSTRING, 0, name, 0, -5), DBXERR_NONE);
  char too_long[] = "far too long for ten";
  EXPECT_NE(Set(2, fldZSTRING, sizeof too_long, too_long, 0, sizeof too_long - 1), DBXERR_NONE)
      << "a cut text is reported";
  (void)ErrorText(command_.get());
  int32_t blank = 0;
  char value[32];
  EXPECT_NE(command_->getParameter(1, 0, value, sizeof value, &blank), DBXERR_NONE)
      << "an input marker has no returned value";
  EXPECT_NE(command_->getParameter(1, 0, value, -1, nullptr), DBXERR_NONE);
  // After all of it, sound values go in and come back.
  ASSERT_EQ(Set(1, fldINT32, 4, &id), DBXERR_NONE);
  ASSERT_EQ(Set(2, fldZSTRING, sizeof name, name, 0, 10), DBXERR_NONE);
  Ref<ISQLCursor> cursor;
  ASSERT_EQ(command_->execute(cursor.Out()), DBXERR_NONE) << ErrorText(command_.get());
  Ref<ISQLCommand> check;
  Open("SELECT ID, NAME FROM " + Table("P"), check, cursor);
  ASSERT_EQ(cursor->next(), DBXERR_NONE);
  EXPECT_EQ(ReadAs(cursor.get(), 1, fldINT32), "0:5");
  EXPECT_EQ(ReadAs(cursor.get(), 2, fldZSTRING), "0:five");
  EXPECT_EQ(cursor->next(), DBXERR_EOF);
}

TEST_F(HostileParameterTest, SetParameterBeforePrepareAndAfterClose) {
  Ref<ISQLCommand> fresh;
  ASSERT_EQ(connection_->getSQLCommand(fresh.Out()), DBXERR_NONE);
  int32_t id = 1;
  EXPECT_EQ(fresh->setParameter(1, 0, 1, fldINT32, 0, 10, 0, 4, &id, 0), DBXERR_INVALIDPARAM);
  char value[8];
  int32_t blank = 0;
  EXPECT_EQ(fresh->getParameter(1, 0, value, sizeof value, &blank), DBXERR_INVALIDPARAM);
  Ref<ISQLCursor> none;
  ASSERT_EQ(fresh->executeImmediate(("DELETE FROM " + Table("P")).c_str(), none.Out()),
            DBXERR_NONE);
  ASSERT_EQ(fresh->close(), DBXERR_NONE);
  EXPECT_EQ(fresh->setParameter(1, 0, 1, fldINT32, 0, 10, 0, 4, &id, 0), DBXERR_INVALIDPARAM);
}

// ---- Procedure calls built from odd names ------------------------------------------------

TEST_F(QueryTest, StoredProcedureNamesThatAreOdd) {
  Ref<ISQLCommand> command;
  ASSERT_EQ(connection_->getSQLCommand(command.Out()), DBXERR_NONE);
  ASSERT_EQ(command->SetOption(7, 1), DBXERR_NONE);
  const std::vector<std::string> names = {
      "", ".", "/", "!", "\"", "\"\"", "a.b.c", "x\"y", "p; DROP", "\x01", std::string(300, 'P')};
  for (const std::string& name : names) {
    Ref<ISQLCursor> cursor;
    EXPECT_NE(command->executeImmediate(name.c_str(), cursor.Out()), DBXERR_NONE) << name;
    EXPECT_FALSE(cursor);
    (void)ErrorText(command.get());
  }
  // As many markers as the 16-bit count allows: the built call is refused.
  Ref<ISQLCursor> cursor;
  EXPECT_NE(command->prepare("NOSUCHPROC", 65535), DBXERR_NONE);
  (void)ErrorText(command.get());
  // The same command runs a plain statement once the flag is off.
  ASSERT_EQ(command->SetOption(7, 0), DBXERR_NONE);
  ASSERT_EQ(command->executeImmediate("SELECT 1 FROM SYSIBM.SYSDUMMY1", cursor.Out()), DBXERR_NONE)
      << ErrorText(command.get());
  EXPECT_EQ(cursor->next(), DBXERR_NONE);
}

}  // namespace
}  // namespace dbx::robustness_test
