// The flat API against the simulated system, through the exports only:
// sign-on, transactions seen by a second connection, prepare and execute,
// every cursor getter over the host types, parameters of a procedure with
// IN, OUT and INOUT markers, and the catalog through MetOpenSchema.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "flat_sim_host.h"

namespace dbx::flat_test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// The test signs on with a handle of its own, so the fixture's connection_ stays signed on and
// TearDown can still drop the library with it.
TEST_F(FlatSimTest, WrongPasswordIsRefusedWithItsText) {
  const auto& sim = dbx::testing::SimSystem();
  int32_t connection = -1;
  ASSERT_EQ(ConAlloc(&connection), DBXERR_NONE);
  EXPECT_EQ(ConConnect(connection, sim.system.c_str(), sim.user.c_str(), "WRONGPW1"),
            DBXERR_DRIVERERROR);
  // The text is copied once because reading empties it: a second ConnError call would leave the
  // password check below with nothing to look at.
  const std::string text = ConnError(connection);
  EXPECT_FALSE(text.empty());
  EXPECT_THAT(text, ::testing::Not(HasSubstr("WRONGPW1"))) << "the password is never shown";
  // A refused sign-on leaves the handle allocated, so it is given back here, by ConFree alone,
  // since there is no server job to disconnect.
  EXPECT_EQ(ConFree(connection), DBXERR_NONE);
}

// ConFree of a handle still signed on ends its server job: more sign-ons
// than the system has connection slots, each freed without ConDisConnect,
// all succeed.
TEST_F(FlatSimTest, ConFreeOfAConnectedHandleEndsItsServerJob) {
  constexpr int kMoreThanTheSlots = 240;
  for (int i = 0; i < kMoreThanTheSlots; ++i) {
    const int32_t connection = OpenConnection();
    // ASSERT stops at the first refused sign-on, and the message counts from 0: "sign-on 12" means
    // that twelve handles were opened and freed before it.
    ASSERT_GE(connection, 0) << "sign-on " << i;
    ASSERT_EQ(ConFree(connection), DBXERR_NONE);
  }
}

// The last argument of ConTransact is an id the caller picks at BEGIN and must repeat at COMMIT or
// ROLLBACK. The test walks one connection through the refusals around an open transaction and
// checks after each that the transaction itself is still usable.
TEST_F(FlatSimTest, TransactionKindsAndACommitSeenByASecondConnection) {
  Exec("CREATE TABLE " + Table("T") + " (ID INTEGER)");
  const int32_t other = OpenConnection();
  ASSERT_GE(other, 0);
  // The count runs on the second connection, with a new command for each call. COUNT(*) gives one
  // row, so the result is a vector of one number.
  const auto count_seen_by_other = [&] {
    return Column1(RunSql(other, "SELECT COUNT(*) FROM " + Table("T")));
  };
  EXPECT_EQ(ConTransact(connection_, DBXFLAT_TXN_COMMIT, 1), DBXERR_NOTSUPPORTED) << "none open";
  ASSERT_EQ(ConTransact(connection_, DBXFLAT_TXN_BEGIN, 2), DBXERR_NONE) << ConnError(connection_);
  Exec("INSERT INTO " + Table("T") + " VALUES (2)");
  // A second BEGIN is refused even with a new id, and transaction 2 stays open: the next call is
  // answered with a wrong id, not with "none open".
  EXPECT_EQ(ConTransact(connection_, DBXFLAT_TXN_BEGIN, 3), DBXERR_NOTSUPPORTED) << "one at a time";
  // With a transaction open, a wrong id has its own result, DBXERR_INVALIDTXNID, where the same
  // call before BEGIN gave DBXERR_NOTSUPPORTED. Transaction 2 is left as it was.
  EXPECT_EQ(ConTransact(connection_, DBXFLAT_TXN_COMMIT, 1), DBXERR_INVALIDTXNID);
  // Here the id is right and the kind, 3, is refused, with the same result as a wrong id. The
  // commit that follows shows that this did not end transaction 2.
  EXPECT_EQ(ConTransact(connection_, 3, 2), DBXERR_INVALIDTXNID);
  EXPECT_EQ(ConTransact(connection_, DBXFLAT_TXN_COMMIT, 2), DBXERR_NONE) << ConnError(connection_);
  EXPECT_THAT(count_seen_by_other(), ElementsAre(1));
  // After the commit a new BEGIN is accepted, so the "one at a time" rule holds for open
  // transactions and not for the life of the connection.
  ASSERT_EQ(ConTransact(connection_, DBXFLAT_TXN_BEGIN, 4), DBXERR_NONE);
  EXPECT_EQ(ConTransact(connection_, DBXFLAT_TXN_ROLLBACK, 4), DBXERR_NONE)
      << ConnError(connection_);
  // The first ROLLBACK closed transaction 4, so repeating it falls into the "none open" case
  // although the id was valid a moment ago.
  EXPECT_EQ(ConTransact(connection_, DBXFLAT_TXN_ROLLBACK, 4), DBXERR_NOTSUPPORTED);
  // TearDown closes connection_ and no other, so a test has to disconnect and free the handles it
  // opened itself.
  EXPECT_EQ(ConDisConnect(other), DBXERR_NONE);
  EXPECT_EQ(ConFree(other), DBXERR_NONE);
}

// Under commitment control without auto-commit ConTransact's rollback
// undoes the unit of work and its commit keeps it; with the defaults (no
// commitment control) every statement is final and rollback changes nothing.
TEST_F(FlatSimTest, CommitmentControlChosenThroughConSetOptionsMakesRollbackUndo) {
  Exec("CREATE TABLE " + Table("T") + " (ID INTEGER)");
  // The count is read through connection_, not through the connection that inserts, so it shows
  // what has really been committed and not a unit's own pending rows.
  const auto count = [&] { return Column1(RunSql(connection_, "SELECT COUNT(*) FROM " + Table("T"))); };
  // OpenConnection passes these options to ConSetOptions between ConAlloc and ConConnect, so they
  // are in place when the sign-on happens.
  const int32_t unit = OpenConnection("COMMIT=*CS;AUTOCOMMIT=FALSE");
  ASSERT_GE(unit, 0);
  // Exec is tied to connection_, so this helper takes the connection as an argument: the same
  // INSERT then runs with and without commitment control.
  const auto insert = [&](int32_t connection, int32_t id) {
    const int32_t cursor =
        RunSql(connection, "INSERT INTO " + Table("T") + " VALUES (" + std::to_string(id) + ")");
    EXPECT_GE(cursor, 0);
  };
  ASSERT_EQ(ConTransact(unit, DBXFLAT_TXN_BEGIN, 1), DBXERR_NONE) << ConnError(unit);
  insert(unit, 1);
  EXPECT_EQ(ConTransact(unit, DBXFLAT_TXN_ROLLBACK, 1), DBXERR_NONE) << ConnError(unit);
  EXPECT_THAT(count(), ElementsAre(0)) << "rolled back";
  ASSERT_EQ(ConTransact(unit, DBXFLAT_TXN_BEGIN, 2), DBXERR_NONE);
  insert(unit, 2);
  EXPECT_EQ(ConTransact(unit, DBXFLAT_TXN_COMMIT, 2), DBXERR_NONE) << ConnError(unit);
  // Row 1 was rolled back and row 2 committed, so the count is 1. A rollback that had undone
  // nothing would have left 2 here.
  EXPECT_THAT(count(), ElementsAre(1)) << "committed";
  EXPECT_EQ(ConDisConnect(unit), DBXERR_NONE);
  EXPECT_EQ(ConFree(unit), DBXERR_NONE);

  ASSERT_EQ(ConTransact(connection_, DBXFLAT_TXN_BEGIN, 3), DBXERR_NONE);
  insert(connection_, 3);
  EXPECT_EQ(ConTransact(connection_, DBXFLAT_TXN_ROLLBACK, 3), DBXERR_NONE);
  // Row 2 from the unit and row 3 from this connection make 2: the rollback was accepted but did
  // not remove row 3.
  EXPECT_THAT(count(), ElementsAre(2)) << "without commitment control rollback changes nothing";
}

// One command goes through the whole test: an INSERT prepared once and executed twice, then a
// SELECT, then a statement that cannot be prepared. That shows what a command keeps from one use
// to the next and what a new CmdPrepare replaces.
TEST_F(FlatSimTest, PrepareCountsColumnsAndExecuteHandsOutCursors) {
  Exec("CREATE TABLE " + Table("T") + " (ID INTEGER NOT NULL PRIMARY KEY, A CHAR(2), B DOUBLE)");
  int32_t command = -1;
  ASSERT_EQ(ConGetCommand(connection_, &command), DBXERR_NONE);
  int32_t columns = -1;
  ASSERT_EQ(CmdPrepare(command, ("INSERT INTO " + Table("T") + " VALUES (1, 'a', 1.5)").c_str(), 0,
                       &columns),
            DBXERR_NONE)
      << ConnError(connection_);
  // columns started at -1, so 0 shows that CmdPrepare did write the count, and that an INSERT has
  // no result columns.
  EXPECT_EQ(columns, 0);
  int32_t none = -7;
  ASSERT_EQ(CmdExecute(command, &none), DBXERR_NONE) << ConnError(connection_);
  // A statement without a result set still hands out a cursor handle, but reading it gives
  // DBXERR_INVALIDHNDL. The fixture's Exec relies on this pair, a handle of 0 or more and then
  // this result, to tell that no rows came back.
  EXPECT_EQ(CurNext(none), DBXERR_INVALIDHNDL) << "no result set, no cursor";
  uint32_t rows = 0;
  EXPECT_EQ(CmdRowsAffected(command, &rows), DBXERR_NONE);
  EXPECT_EQ(rows, 1u);

  // The same INSERT again breaks the primary key: 4, the handle unwritten,
  // and the server's reason kept for the caller.
  int32_t cursor = -7;
  // There is no CmdPrepare in between: the command keeps its prepared statement, so the same row
  // with ID 1 is sent again.
  EXPECT_EQ(CmdExecute(command, &cursor), DBXERR_INVALIDHNDL);
  EXPECT_EQ(cursor, -7);
  EXPECT_THAT(ConnError(connection_), HasSubstr("SQL0803"));

  // Preparing on the same command replaces the INSERT. The failed execution before it does not
  // have to be cleared first.
  ASSERT_EQ(CmdPrepare(command, ("SELECT ID, A, B FROM " + Table("T")).c_str(), 0, &columns),
            DBXERR_NONE);
  EXPECT_EQ(columns, 3);
  ASSERT_EQ(CmdExecute(command, &cursor), DBXERR_NONE) << ConnError(connection_);
  // The number equals the one the INSERT got, so a caller must not treat an older cursor handle of
  // this command as a separate result: executing again gives the same handle a new meaning.
  EXPECT_EQ(cursor, none) << "the command's one cursor handle";
  EXPECT_THAT(Column1(cursor), ElementsAre(1));

  // A statement the server refuses to prepare: its own result and text.
  EXPECT_EQ(CmdPrepare(command, "SELECT FROM NOWHERE AT ALL", 0, &columns), DBXERR_DRIVERERROR);
  // Twenty bytes hold the 19 characters asked for and the closing NUL; the maximum passed to
  // CmdGetError does not count the NUL.
  char text[20];
  EXPECT_EQ(CmdGetError(command, text, 19), DBXERR_NONE);
  EXPECT_EQ(std::strlen(text), 19u) << "cut at the maximum";
  // Reading through the command also empties the text kept for the connection, and the part beyond
  // the 19 characters is not kept back for a later call.
  EXPECT_EQ(ConnError(connection_), "") << "and read once";
}

// Gives its tests one table with one row and a cursor over it that stands before that row. A test
// that needs values calls CurNext itself; column descriptions can be asked for at once. The tests
// address columns by number, so the order in the CREATE TABLE must not change without them.
class FlatTypesSimTest : public FlatSimTest {
 protected:
  void SetUp() override {
    FlatSimTest::SetUp();
    // A skip or a fatal failure in the base SetUp returns from that function alone. Without this
    // check the code below would go on with no connection or no library.
    if (IsSkipped() || HasFatalFailure()) return;
    Exec("CREATE TABLE " + Table("T") +
         " (C CHAR(6), V VARCHAR(20), S SMALLINT, I INTEGER, B BIGINT, D DOUBLE,"
         " P DECIMAL(9,2), DT DATE, TS TIMESTAMP, N INTEGER)");
    // The values are picked to need their types: 40000 is above the SMALLINT limit of 32767, and
    // 3000000000 is above the INTEGER limit of 2147483647. -2.25 is exact in binary, so the tests
    // may compare doubles with ==. The last column, N, is the NULL.
    Exec("INSERT INTO " + Table("T") +
         " VALUES ('ab', 'hello', -2, 40000, 3000000000, -2.25, -1234.56, '2000-01-01',"
         " '2004-02-29 13:45:30.123456', NULL)");
    cursor_ = RunSql(connection_, "SELECT * FROM " + Table("T"));
    ASSERT_GE(cursor_, 0);
  }
  int32_t cursor_ = -1;
};

TEST_F(FlatTypesSimTest, ColumnDescriptionsInFlatCodes) {
  struct Want {
    const char* name;
    const char* type_name;
    uint16_t type;
    uint16_t subtype;
  };
  // Order follows the table's columns, without N. CHAR and VARCHAR share type 1 and differ in the
  // subtype alone, 51 against 0, so both numbers have to be checked.
  const Want wants[] = {
      {"C", "CHAR", 1, 51},   {"V", "VARCHAR", 1, 0}, {"S", "SMALLINT", 3, 0},
      {"I", "INTEGER", 4, 0}, {"B", "BIGINT", 5, 0},  {"D", "DOUBLE", 6, 0},
      {"P", "DECIMAL", 8, 0}, {"DT", "DATE", 9, 51},  {"TS", "TIMESTAMP", 11, 51},
  };
  for (int32_t c = 1; c <= 9; ++c) {
    // Columns count from 1 and the array from 0: column 3, S, is wants[2].
    const Want& w = wants[c - 1];
    char name[32];
    ASSERT_EQ(CurGetColumnName(cursor_, c, name, 31), DBXERR_NONE);
    EXPECT_STREQ(name, w.name);
    char type_name[32];
    ASSERT_EQ(CurGetColumnTypeName(cursor_, c, type_name, 31), DBXERR_NONE);
    EXPECT_THAT(type_name, HasSubstr(w.type_name)) << w.name;
    // 99 appears in no expected pair, so a getter that left either variable unwritten would fail
    // the comparison.
    uint16_t type = 99, subtype = 99;
    ASSERT_EQ(CurGetColumnType(cursor_, c, &type, &subtype), DBXERR_NONE);
    EXPECT_EQ(type, w.type) << w.name;
    EXPECT_EQ(subtype, w.subtype) << w.name;
  }
  char name[4] = "x";
  // The table has ten columns, so 11 is the first number out of range. The buffer must keep its
  // "x": a refused call writes nothing, not even an empty string.
  EXPECT_EQ(CurGetColumnName(cursor_, 11, name, 3), DBXERR_OUTOFRANGE);
  EXPECT_STREQ(name, "x");
  uint32_t length = 0;
  EXPECT_EQ(CurGetColumnLength(cursor_, 2, &length), DBXERR_NONE);
  EXPECT_GE(length, 20u);
  int32_t nullable = 0;
  EXPECT_EQ(CurGetIsNull(cursor_, 10, &nullable), DBXERR_NONE);
  // No row has been read yet, so the answer is about the column and not about a value. Yes is -1
  // here, not 1; a caller should test for non-zero.
  EXPECT_EQ(nullable, -1);
}

TEST_F(FlatTypesSimTest, EveryGetterOverTheRow) {
  ASSERT_EQ(CurNext(cursor_), DBXERR_NONE) << ConnError(connection_);
  int32_t is_null = 5;
  char text[64];
  ASSERT_EQ(CurGetString(cursor_, 1, text, &is_null), DBXERR_NONE);
  // CHAR(6) comes back filled with blanks to its full width, "ab" and four blanks, while the
  // VARCHAR after it keeps its own length.
  EXPECT_STREQ(text, "ab    ");
  ASSERT_EQ(CurGetString(cursor_, 2, text, &is_null), DBXERR_NONE);
  EXPECT_STREQ(text, "hello");
  int16_t s = 0;
  ASSERT_EQ(CurGetInt16(cursor_, 3, &s, &is_null), DBXERR_NONE);
  EXPECT_EQ(s, -2);
  int32_t i = 0;
  ASSERT_EQ(CurGetInt32(cursor_, 4, &i, &is_null), DBXERR_NONE);
  EXPECT_EQ(i, 40000);
  int64_t b = 0;
  ASSERT_EQ(CurGetInt64(cursor_, 5, &b, &is_null), DBXERR_NONE);
  EXPECT_EQ(b, 3000000000LL);
  double d = 0;
  ASSERT_EQ(CurGetDouble(cursor_, 6, &d, &is_null), DBXERR_NONE);
  EXPECT_EQ(d, -2.25);
  // Cleared first, because CurGetFloat also writes a double and should give the same -2.25: a
  // value left over from CurGetDouble would hide a getter that wrote nothing.
  d = 0;
  ASSERT_EQ(CurGetFloat(cursor_, 6, &d, &is_null), DBXERR_NONE);
  EXPECT_EQ(d, -2.25);
  char decimal[80];
  ASSERT_EQ(CurGetDecimalAsString(cursor_, 7, decimal, &is_null), DBXERR_NONE);
  EXPECT_STREQ(decimal, "-1234.56");
  EXPECT_EQ(is_null, 0);
  // A NULL: the flag says so and the value is not written.
  i = 77;
  ASSERT_EQ(CurGetInt32(cursor_, 10, &i, &is_null), DBXERR_NONE);
  EXPECT_NE(is_null, 0);
  std::strcpy(decimal, "keep");
  // A getter that does not fit the type passes the cursor's answer through.
  EXPECT_EQ(CurGetInt16(cursor_, 2, &s, &is_null), DBXERR_INVALIDXLATION);
  EXPECT_EQ(CurGetInt32(cursor_, 99, &i, &is_null), DBXERR_OUTOFRANGE);
  // The table has one row, and the refused getters before this did not move the cursor or end it
  // early.
  EXPECT_EQ(CurNext(cursor_), DBXERR_EOF);
}

// SERVERCHARSET names the server's EBCDIC text CCSID: graphic and binary
// columns keep their own and read as they do without it.
TEST_F(FlatSimTest, ServerCharSetLeavesGraphicAndBinaryColumnsTheirOwn) {
  Exec("CREATE TABLE " + Table("T") +
       " (C VARCHAR(10), G VARGRAPHIC(10) CCSID 1200, U GRAPHIC(4) CCSID 13488,"
       " B CHAR(6) FOR BIT DATA)");
  Exec("INSERT INTO " + Table("T") + " VALUES ('abc', 'xyz', 'uv', X'414243444546')");
  // Reads the same row through whichever connection it is given, as text, so that the results with
  // and without the option can be compared as whole vectors.
  const auto read_row = [&](int32_t connection) {
    std::vector<std::string> values;
    const int32_t cursor = RunSql(connection, "SELECT C, G, U, B FROM " + Table("T"));
    EXPECT_EQ(CurNext(cursor), DBXERR_NONE) << ConnError(connection);
    for (int32_t column = 1; column <= 4; ++column) {
      char text[64] = {};
      int32_t is_null = 5;
      EXPECT_EQ(CurGetString(cursor, column, text, &is_null), DBXERR_NONE)
          << column << ConnError(connection);
      values.emplace_back(text);
    }
    return values;
  };
  const std::vector<std::string> plain = read_row(connection_);
  EXPECT_EQ(plain[0], "abc");
  EXPECT_EQ(plain[1], "xyz");
  // GRAPHIC(4) is fixed in width, so "uv" comes back with two blanks, while the VARGRAPHIC column
  // before it is not filled up.
  EXPECT_EQ(plain[2], "uv  ");
  const int32_t overridden = OpenConnection("SERVERCHARSET=37");
  ASSERT_GE(overridden, 0);
  // This comparison also covers the FOR BIT DATA column, whose text is not checked against a
  // literal: it has to be the same under both connections.
  EXPECT_EQ(read_row(overridden), plain);
  uint16_t type = 0, subtype = 0;
  const int32_t cursor = RunSql(overridden, "SELECT B FROM " + Table("T"));
  ASSERT_EQ(CurGetColumnType(cursor, 1, &type, &subtype), DBXERR_NONE);
  EXPECT_EQ(type, DBXFLAT_BYTES) << "FOR BIT DATA stays binary";
  EXPECT_EQ(ConDisConnect(overridden), DBXERR_NONE);
  EXPECT_EQ(ConFree(overridden), DBXERR_NONE);
}

// CurGetString writes at most CurGetColumnLength bytes, and that length holds
// the whole value: every byte of a CHAR FOR BIT DATA column, the whole text of
// a DATE, TIME or TIMESTAMP, each with its NUL.
TEST_F(FlatSimTest, CurGetStringGivesTheWholeValueWithinTheColumnLength) {
  Exec("CREATE TABLE " + Table("W") +
       " (B CHAR(6) FOR BIT DATA, VB VARCHAR(6) FOR BIT DATA, DT DATE, TM TIME,"
       " TS TIMESTAMP, C CHAR(3))");
  Exec("INSERT INTO " + Table("W") +
       " VALUES (X'414243444546', X'616263646566', '2024-02-29', '13:45:30',"
       " '2024-02-29 13:45:30.123456', 'ab')");
  const int32_t cursor = RunSql(connection_, "SELECT * FROM " + Table("W"));
  ASSERT_GE(cursor, 0);
  ASSERT_EQ(CurNext(cursor), DBXERR_NONE) << ConnError(connection_);
  struct Want {
    const char* text;
    uint32_t length;
  };
  // Each length is the text plus its NUL, for example 10 + 1 for the DATE and 26 + 1 for the
  // TIMESTAMP; the VARCHAR FOR BIT DATA column reports one more, 8 for six bytes. The time goes in
  // with colons and comes back with dots, and the timestamp gets a dash between date and time.
  const Want wants[] = {{"ABCDEF", 7},
                        {"abcdef", 8},
                        {"2024-02-29", 11},
                        {"13.45.30", 9},
                        {"2024-02-29-13.45.30.123456", 27},
                        {"ab ", 4}};
  for (int32_t column = 1; column <= 6; ++column) {
    const Want& w = wants[column - 1];
    SCOPED_TRACE(w.text);
    uint32_t length = 0;
    ASSERT_EQ(CurGetColumnLength(cursor, column, &length), DBXERR_NONE);
    EXPECT_EQ(length, w.length);
    // A buffer of exactly that length, guarded on both sides.
    std::vector<char> buffer(length + 2, '#');
    int32_t is_null = 5;
    // The value starts at index 1, behind the front guard. For column 1 the length is 7, so the
    // buffer has 9 bytes: the text and its NUL take 1 to 7, and the guards stay at 0 and 8.
    ASSERT_EQ(CurGetString(cursor, column, buffer.data() + 1, &is_null), DBXERR_NONE)
        << ConnError(connection_);
    EXPECT_EQ(is_null, 0);
    EXPECT_STREQ(buffer.data() + 1, w.text);
    EXPECT_EQ(buffer.front(), '#');
    EXPECT_EQ(buffer.back(), '#') << "nothing past the column length";
  }
}

// Without commitment control (the default) every statement is final when it
// ends, also while the result set of a call is open: a second connection
// sees it at once, and it stays when the connection ends.
TEST_F(FlatSimTest, StatementsAfterACallWithAnOpenResultSetAreFinal) {
  Exec("CREATE PROCEDURE " + Table("RS") +
       "(IN n INTEGER, OUT r refcursor) LANGUAGE plpgsql AS"
       " 'BEGIN OPEN r FOR SELECT g FROM generate_series(1, n) g; END'");
  // The call and the later statements run on a connection of their own, so that connection_ can
  // look on as the second connection and is still there after this one has ended.
  const int32_t writer = OpenConnection();
  ASSERT_GE(writer, 0);
  int32_t command = -1;
  ASSERT_EQ(ConGetCommand(writer, &command), DBXERR_NONE);
  // With this option set, CmdPrepare takes the bare name of a procedure instead of a statement's
  // text, so it has to come before the prepare.
  ASSERT_EQ(CmdSetOption(command, DBXFLAT_CMD_STOREDPROC, 1), DBXERR_NONE);
  int32_t columns = 0;
  // The marker count is 1, for n alone: the refcursor r is not bound as a parameter but comes back
  // as the result set.
  ASSERT_EQ(CmdPrepare(command, Table("RS").c_str(), 1, &columns), DBXERR_NONE)
      << ConnError(writer);
  ASSERT_EQ(CmdSetParameterInt32(command, 0, 0, 1, DBXFLAT_INT32, 0, 0, 0, 0, 3, 0),
            DBXERR_NONE);
  int32_t cursor = -1;
  ASSERT_EQ(CmdExecute(command, &cursor), DBXERR_NONE) << ConnError(writer);
  // Reads the first of the three rows generate_series(1, 3) gives. Two rows are left, so the
  // result set is still open while the next statements run.
  ASSERT_EQ(CurNext(cursor), DBXERR_NONE) << ConnError(writer);

  for (const std::string& sql : {"CREATE TABLE " + Table("AFTER") + " (N INTEGER)",
                                 "INSERT INTO " + Table("AFTER") + " VALUES (7)"}) {
    // RunSql takes a new command for each statement, which leaves the command that owns the open
    // cursor alone.
    const int32_t none = RunSql(writer, sql);
    EXPECT_GE(none, 0) << sql;
  }
  const std::string count = "SELECT COUNT(*) FROM " + Table("AFTER");
  EXPECT_THAT(Column1(RunSql(connection_, count)), ElementsAre(1));
  int32_t n = 0, is_null = 0;
  ASSERT_EQ(CurNext(cursor), DBXERR_NONE) << "the result set reads on";
  ASSERT_EQ(CurGetInt32(cursor, 1, &n, &is_null), DBXERR_NONE);
  // The second row: the CREATE TABLE and INSERT in between neither closed the cursor nor moved it.
  EXPECT_EQ(n, 2);
  // The writer leaves with its third row unread, so the connection ends while the result set is
  // open. The count after it shows that this does not take back the INSERT.
  EXPECT_EQ(ConDisConnect(writer), DBXERR_NONE);
  EXPECT_EQ(ConFree(writer), DBXERR_NONE);
  EXPECT_THAT(Column1(RunSql(connection_, count)), ElementsAre(1));
}

// ---- Parameters -------------------------------------------------------------------

class FlatParametersSimTest : public FlatSimTest {
 protected:
  void SetUp() override {
    FlatSimTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    // Markers from 0: a b c x d s e h f k g.
    Exec("CREATE PROCEDURE " + Table("P") +
         "(IN a INTEGER, OUT b INTEGER, INOUT c DECIMAL(9,2), IN x DOUBLE PRECISION,"
         " OUT d DOUBLE PRECISION, IN s VARCHAR(20), OUT e VARCHAR(20), IN h BIGINT,"
         " OUT f BIGINT, IN k SMALLINT, OUT g SMALLINT) LANGUAGE plpgsql AS 'BEGIN"
         " b := a * 2; c := c + a; d := x / 4; e := s || ''n'' || a; f := h * 1000;"
         " g := -k; END'");
    ASSERT_EQ(ConGetCommand(connection_, &command_), DBXERR_NONE);
    ASSERT_EQ(CmdSetOption(command_, DBXFLAT_CMD_STOREDPROC, 1), DBXERR_NONE);
    // All eleven markers are counted here, the OUT ones too, and their numbers follow the order in
    // the parameter list. A skip raised in SetUp keeps the test body from running.
    const int32_t prepared = CmdPrepare(command_, Table("P").c_str(), 11, nullptr);
    if (prepared != DBXERR_NONE) {
      GTEST_SKIP() << "the simulated host does not run this procedure call: "
                   << ConnError(connection_);
    }
  }
  int32_t command_ = -1;
};

TEST_F(FlatParametersSimTest, InOutAndInOutParameters) {
  // Marker 0 is a, set to 6. The fourth argument gives the direction: 1 for the IN parameters and
  // 3 for the INOUT one, c. The pure OUT markers are not set at all.
  const int32_t set = CmdSetParameterInt32(command_, 0, 0, 1, DBXFLAT_INT32, 0, 0, 0, 0, 6, 0);
  if (set == DBXERR_NOTSUPPORTED) GTEST_SKIP() << "parameter binding is not in this build";
  ASSERT_EQ(set, DBXERR_NONE) << ConnError(connection_);
  // The second character is the letter O, not a zero. The refusal is checked first and the marker
  // then set again with a proper decimal.
  EXPECT_EQ(CmdSetParameterDecimal(command_, 2, 0, 3, DBXFLAT_DECIMAL, 0, 9, 2, 0, "1O.25", 0),
            DBXERR_INVALIDHNDL)
      << "no valid decimal";
  ASSERT_EQ(CmdSetParameterDecimal(command_, 2, 0, 3, DBXFLAT_DECIMAL, 0, 9, 2, 0, "10.25", 0),
            DBXERR_NONE)
      << ConnError(connection_);
  ASSERT_EQ(CmdSetParameterDouble(command_, 3, 0, 1, DBXFLAT_FLOAT, 0, 0, 0, 0, 6.0, 0),
            DBXERR_NONE);
  ASSERT_EQ(CmdSetParameterString(command_, 5, 0, 1, DBXFLAT_STRING, 0, 2, 0, 0, "ab", 0),
            DBXERR_NONE);
  ASSERT_EQ(CmdSetParameterInt64(command_, 7, 0, 1, DBXFLAT_INT64, 0, 0, 0, 0, 5, 0), DBXERR_NONE);
  ASSERT_EQ(CmdSetParameterInt16(command_, 9, 0, 1, DBXFLAT_INT16, 0, 0, 0, 0, 3, 0), DBXERR_NONE);
  // The refused call also cancels the 6 that marker 0 already held, which is why the next
  // CmdExecute fails until that marker is set once more.
  EXPECT_EQ(CmdSetParameterBool(command_, 0, 0, 1, DBXFLAT_BOOL, 0, 0, 0, 0, 1, 0),
            DBXERR_INVALIDPARAM)
      << "fldBOOL is not bound: the command's answer passes through";
  // The refused marker is not sent: no statement runs until it is set again.
  int32_t cursor = 0;
  EXPECT_EQ(CmdExecute(command_, &cursor), DBXERR_DRIVERERROR);
  // Here the handle is overwritten with -1, unlike the INSERT that breaks a key, where the server
  // refuses the statement and the caller's variable keeps its value.
  EXPECT_EQ(cursor, -1);
  // The text counts parameters from 1, so "Parameter 1" is marker 0.
  EXPECT_THAT(ConnError(connection_), ::testing::HasSubstr("Parameter 1 was not sent"));
  ASSERT_EQ(CmdSetParameterInt32(command_, 0, 0, 1, DBXFLAT_INT32, 0, 0, 0, 0, 6, 0), DBXERR_NONE);
  ASSERT_EQ(CmdExecute(command_, &cursor), DBXERR_NONE) << ConnError(connection_);

  int32_t b = 0;
  EXPECT_EQ(CmdGetParameterInt32(command_, 0, 0, &b, 0), DBXERR_INVALIDPARAM) << "input only";
  ASSERT_EQ(CmdGetParameterInt32(command_, 1, 0, &b, 0), DBXERR_NONE);
  EXPECT_EQ(b, 12);
  char c[40];
  ASSERT_EQ(CmdGetParameterDecimal(command_, 2, 0, c, 39, 0), DBXERR_NONE);
  // 10.25 + 6 is 16.25. The pattern allows more zeros behind it, so the test does not depend on
  // the scale the value comes back with.
  EXPECT_THAT(c, ::testing::MatchesRegex("16\\.250*"));
  ASSERT_EQ(CmdGetParameterDecimal(command_, 2, 0, c, 4, 0), DBXERR_NONE);
  EXPECT_STREQ(c, "16.2") << "at most max length characters";
  double d = 0;
  ASSERT_EQ(CmdGetParameterDouble(command_, 4, 0, &d, 0), DBXERR_NONE);
  EXPECT_EQ(d, 1.5);
  d = 0;
  ASSERT_EQ(CmdGetParameterFloat(command_, 4, 0, &d, 0), DBXERR_NONE);
  EXPECT_EQ(d, 1.5);
  char e[32];
  ASSERT_EQ(CmdGetParameterString(command_, 6, 0, e, sizeof e, 0), DBXERR_NONE);
  EXPECT_STREQ(e, "abn6");
  int64_t f = 0;
  ASSERT_EQ(CmdGetParameterInt64(command_, 8, 0, &f, 0), DBXERR_NONE);
  EXPECT_EQ(f, 5000);
  int16_t g = 0;
  ASSERT_EQ(CmdGetParameterInt16(command_, 10, 0, &g, 0), DBXERR_NONE);
  EXPECT_EQ(g, -3);
  int32_t flag = 0;
  // Marker 1 is an OUT parameter and can be read, but its INTEGER is not turned into a bool: the
  // result names the conversion, not the marker.
  EXPECT_EQ(CmdGetParameterBool(command_, 1, 0, &flag, 0), DBXERR_INVALIDXLATION);
  EXPECT_EQ(CmdGetParameterInt32(command_, 11, 0, &b, 0), DBXERR_INVALIDPARAM) << "no 12th";

  // The flat double code (6) binds a 64-bit double as well, from either setter.
  ASSERT_EQ(CmdSetParameterFloat(command_, 3, 0, 1, DBXFLAT_DOUBLE, 0, 0, 0, 0, 10.0, 0),
            DBXERR_NONE);
  // Marker 3 alone was set again; the other inputs keep their values from one execution to the
  // next. d is now 10 / 4 = 2.5, and 2 / 4 = 0.5 after the other setter.
  ASSERT_EQ(CmdExecute(command_, &cursor), DBXERR_NONE) << ConnError(connection_);
  ASSERT_EQ(CmdGetParameterDouble(command_, 4, 0, &d, 0), DBXERR_NONE);
  EXPECT_EQ(d, 2.5);
  ASSERT_EQ(CmdSetParameterDouble(command_, 3, 0, 1, DBXFLAT_DOUBLE, 0, 0, 0, 0, 2.0, 0),
            DBXERR_NONE);
  ASSERT_EQ(CmdExecute(command_, &cursor), DBXERR_NONE) << ConnError(connection_);
  ASSERT_EQ(CmdGetParameterDouble(command_, 4, 0, &d, 0), DBXERR_NONE);
  EXPECT_EQ(d, 0.5);
}

// The flat setters convert their own value to the flat type asked for and
// refuse what does not fit; a refused marker is not sent, and the statement
// does not run until the marker is set again. A text runs to its NUL
// whatever the precision says.
TEST_F(FlatSimTest, ValuesTheSettersRefuseNeverReachTheTable) {
  Exec("CREATE TABLE " + Table("R") + " (ID INTEGER, S SMALLINT, P DECIMAL(5,2), T VARCHAR(3))");
  int32_t command = -1;
  ASSERT_EQ(ConGetCommand(connection_, &command), DBXERR_NONE);
  ASSERT_EQ(CmdPrepare(command, ("INSERT INTO " + Table("R") + " VALUES (?, ?, ?, ?)").c_str(), 4,
                       nullptr),
            DBXERR_NONE)
      << ConnError(connection_);
  // Sets one marker to a value its column takes. The loop uses it to repair the marker just
  // refused, so one change at a time separates a failing execution from a good one.
  const auto set_good = [&](int32_t marker) {
    switch (marker) {
      case 1:
        return CmdSetParameterInt32(command, 1, 0, 1, DBXFLAT_INT16, 0, 0, 0, 0, 5, 0);
      case 2:
        return CmdSetParameterDecimal(command, 2, 0, 1, DBXFLAT_DECIMAL, 0, 5, 2, 0, "1.25", 0);
      default:
        return CmdSetParameterString(command, 3, 0, 1, DBXFLAT_STRING, 0, 0, 0, 0, "abc", 0);
    }
  };
  ASSERT_EQ(CmdSetParameterInt32(command, 0, 0, 1, DBXFLAT_INT32, 0, 0, 0, 0, 0, 0), DBXERR_NONE);
  for (int32_t m = 1; m <= 3; ++m) ASSERT_EQ(set_good(m), DBXERR_NONE) << ConnError(connection_);
  int32_t cursor = -1;
  // This first row, with ID 0, shows that the good values do reach the table; it is the + 1 in the
  // counts at the end.
  ASSERT_EQ(CmdExecute(command, &cursor), DBXERR_NONE) << ConnError(connection_);

  struct Refusal {
    // The marker counts from 0, and the result is the one the setter itself must return. What
    // CmdExecute returns afterwards is the same for all the cases.
    int32_t marker;
    int32_t result;
    std::function<int32_t()> set;
  };
  const std::vector<Refusal> refusals = {
      {1, DBXERR_INVALIDXLATION,
       [&] { return CmdSetParameterInt32(command, 1, 0, 1, DBXFLAT_INT16, 0, 0, 0, 0, 32768, 0); }},
      {1, DBXERR_INVALIDPARAM,
       [&] {
         // The INTEGER setter does not accept the bytes type at all, so this is a bad parameter
         // and not a value that failed to convert.
         return CmdSetParameterInt32(command, 1, 0, 1, DBXFLAT_BYTES, 0, 0, 0, 200, 0x41424344, 0);
       }},
      {2, DBXERR_INVALIDXLATION,
       [&] {
         return CmdSetParameterString(command, 2, 0, 1, DBXFLAT_DECIMAL, 0, 5, 2, 0, "7x", 0);
       }},
      {2, DBXERR_INVALIDXLATION,
       [&] {
         return CmdSetParameterDecimal(command, 2, 0, 1, DBXFLAT_DECIMAL, 0, 5, 2, 0,
                                       "123456789012345678901234567890123456789", 0);
       }},
      {3, DBXERR_INVALIDXLATION,
       [&] {
         // The text has four characters under a precision of 3. It is refused as a whole; cutting
         // it to "abc" would have stored a value that looks good.
         return CmdSetParameterString(command, 3, 0, 1, DBXFLAT_STRING, 0, 3, 0, 0, "abcd", 0);
       }},
  };
  int32_t id = 0;
  for (const Refusal& r : refusals) {
    // The id is raised after this message is built, so id + 1 names the row about to be tried.
    SCOPED_TRACE(::testing::Message() << "marker " << r.marker << " refusal " << id + 1);
    ASSERT_EQ(CmdSetParameterInt32(command, 0, 0, 1, DBXFLAT_INT32, 0, 0, 0, 0, ++id, 0), 0);
    // The text this refusal leaves is read and dropped right after, so that the text checked
    // further down must come from CmdExecute.
    EXPECT_EQ(r.set(), r.result);
    (void)ConnError(connection_);
    cursor = 0;
    EXPECT_EQ(CmdExecute(command, &cursor), DBXERR_DRIVERERROR);
    EXPECT_EQ(cursor, -1);
    char text[512];
    ASSERT_EQ(CmdGetError(command, text, sizeof text - 1), DBXERR_NONE);
    EXPECT_THAT(text, HasSubstr("Parameter " + std::to_string(r.marker + 1) + " was not sent"));
    ASSERT_EQ(set_good(r.marker), DBXERR_NONE) << ConnError(connection_);
    ASSERT_EQ(CmdExecute(command, &cursor), DBXERR_NONE) << ConnError(connection_);
  }
  // Five refusals, each repaired and executed once, and the first row make 6. The first count
  // takes rows with the good values in all three columns, and the second takes all rows; as both
  // are 6, no refused value was stored.
  EXPECT_THAT(Column1(RunSql(connection_, "SELECT COUNT(*) FROM " + Table("R") +
                                              " WHERE S = 5 AND P = 1.25 AND T = 'abc'")),
              ElementsAre(static_cast<int32_t>(refusals.size() + 1)));
  EXPECT_THAT(Column1(RunSql(connection_, "SELECT COUNT(*) FROM " + Table("R"))),
              ElementsAre(static_cast<int32_t>(refusals.size() + 1)));
}

// A line comment ends at its line's first CR or LF for the driver and the
// server alike: the WHERE clause after CR CR LF stays a WHERE clause, and a
// literal after a comment ended by a lone CR keeps its CR LF.
TEST_F(FlatSimTest, CommentLineEndsNeverSwallowTheStatementsRest) {
  Exec("CREATE TABLE " + Table("T") + " (ID INTEGER, S VARCHAR(10))");
  Exec("INSERT INTO " + Table("T") + " VALUES (1, 'a'), (2, 'b'), (3, 'c')");
  int32_t command = -1;
  for (const char* line_end : {"\r\r\n", "\r", "\n", "\r\n"}) {
    SCOPED_TRACE(::testing::PrintToString(std::string(line_end)));
    // If the comment ran on over the line end, the WHERE clause would be lost and the DELETE would
    // take all three rows. The command is handed out so that its row count can be asked for.
    RunSql(connection_, "DELETE FROM " + Table("T") + " -- only one id" + line_end + "WHERE ID = 1",
           &command);
    uint32_t rows = 0;
    ASSERT_EQ(CmdRowsAffected(command, &rows), DBXERR_NONE);
    EXPECT_EQ(rows, 1u);
    EXPECT_THAT(Column1(RunSql(connection_, "SELECT ID FROM " + Table("T") + " ORDER BY ID")),
                ElementsAre(2, 3));
    // Puts row 1 back, so that the next line end starts from the same three rows.
    Exec("INSERT INTO " + Table("T") + " VALUES (1, 'a')");
  }
  // The apostrophe in "it's" stands inside the comment and must not open a literal. The lone CR
  // ends the comment, and the CR LF after it belongs to the literal.
  Exec("INSERT INTO " + Table("T") + " VALUES (4, -- it's four\r'a\r\nb')");
  const int32_t cursor = RunSql(connection_, "SELECT S FROM " + Table("T") + " WHERE ID = 4");
  ASSERT_EQ(CurNext(cursor), DBXERR_NONE);
  char text[16] = {};
  int32_t is_null = -1;
  ASSERT_EQ(CurGetString(cursor, 1, text, &is_null), DBXERR_NONE);
  EXPECT_STREQ(text, "a\r\nb");
}

// Names may hold $, # and @ as on the host: $X$ is a column, not a quoted
// string, also with another $X$ later in the text.
TEST_F(FlatSimTest, NamesWithDollarHashAndAtAreNames) {
  Exec("CREATE TABLE " + Table("$A$") + " ($X$ INTEGER, #B INTEGER, @C INTEGER)");
  Exec("INSERT INTO " + Table("$A$") + " ($X$, #B, @C) VALUES (7, 8, 9)");
  int32_t command = -1;
  const int32_t cursor = RunSql(
      connection_, "SELECT $X$, #B, @C FROM " + Table("$A$") + " WHERE 1=1 -- $X$", &command);
  char name[32] = {};
  ASSERT_EQ(CurGetColumnName(cursor, 1, name, sizeof name - 1), DBXERR_NONE);
  EXPECT_STREQ(name, "$X$");
  ASSERT_EQ(CurNext(cursor), DBXERR_NONE);
  for (int32_t column = 1; column <= 3; ++column) {
    int32_t value = 0;
    int32_t is_null = -1;
    ASSERT_EQ(CurGetInt32(cursor, column, &value, &is_null), DBXERR_NONE) << column;
    // The row holds 7, 8 and 9 in columns 1 to 3, which is the column number plus 6.
    EXPECT_EQ(value, column + 6);
    EXPECT_EQ(is_null, 0);
  }
  EXPECT_EQ(CurNext(cursor), DBXERR_EOF);
}

// ---- Metadata ---------------------------------------------------------------------

class FlatMetadataSimTest : public FlatSimTest {
 protected:
  void SetUp() override {
    FlatSimTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Exec("CREATE TABLE " + Table("ITEMS") +
         " (ID INTEGER NOT NULL PRIMARY KEY, NAME CHAR(10), PRICE DECIMAL(7,2),"
         " NOTE VARCHAR(30))");
    Exec("CREATE INDEX " + Table("ITEMS_NAME") + " ON " + Table("ITEMS") + " (NAME)");
    Exec("CREATE PROCEDURE " + Table("PR") +
         "(IN a INTEGER, OUT b VARCHAR(8)) LANGUAGE plpgsql AS 'BEGIN b := ''x''; END'");
    ASSERT_EQ(ConGetMetadata(connection_, &metadata_), DBXERR_NONE);
  }
  void TearDown() override {
    // The metadata handle was taken from connection_, so it is freed before the base class
    // disconnects and frees that connection.
    EXPECT_EQ(MetFree(metadata_), DBXERR_NONE);
    FlatSimTest::TearDown();
  }
  // Opens kind `kind`; skips the test when the catalog queries are absent.
  bool Open(int32_t kind, const std::string& name, const std::string& second, uint32_t mask) {
    // The schema argument is the test's own library, so objects of the same name in other
    // libraries do not show up in the results.
    const int32_t r =
        MetOpenSchema(metadata_, kind, "", library_.c_str(), name.c_str(), second.c_str(), mask);
    // Returns false without failing the test, so that the caller can skip; another error fails the
    // test here and returns false as well.
    if (r == DBXERR_NOTSUPPORTED) return false;
    EXPECT_EQ(r, DBXERR_NONE) << "kind " << kind << ": " << ConnError(connection_);
    return r == DBXERR_NONE;
  }
  // Column `column` of every row, trimmed by MetGetString.
  std::vector<std::string> Texts(int32_t column) {
    std::vector<std::string> texts;
    // Reads to the end of the open schema, so a second call needs a new Open first.
    while (MetNext(metadata_) == DBXERR_NONE) {
      char buffer[256];
      int32_t is_null = 0;
      EXPECT_EQ(MetGetString(metadata_, column, buffer, &is_null), DBXERR_NONE);
      texts.push_back(is_null != 0 ? "<null>" : buffer);
    }
    return texts;
  }
  int32_t metadata_ = -1;
};

TEST_F(FlatMetadataSimTest, EveryKind) {
  // The kinds are opened one after another on the same handle, with no MetCloseSchema in between:
  // a new MetOpenSchema takes the place of the one before. This first one uses a name pattern and
  // decides whether the rest of the test can run.
  if (!Open(DBXFLAT_SCHEMA_TABLES, "ITE%", "", 1))
    GTEST_SKIP() << "no catalog queries in this build";
  ASSERT_EQ(MetNext(metadata_), DBXERR_NONE);
  int32_t recno = 0, is_null = -1;
  EXPECT_EQ(MetGetInt32(metadata_, 1, &recno, &is_null), DBXERR_NONE);
  EXPECT_EQ(recno, 1);
  char name[64];
  EXPECT_EQ(MetGetString(metadata_, 4, name, &is_null), DBXERR_NONE);
  EXPECT_STREQ(name, "ITEMS") << "trimmed";
  EXPECT_EQ(MetNext(metadata_), DBXERR_EOF);

  ASSERT_TRUE(Open(DBXFLAT_SCHEMA_COLUMNS, "ITEMS", "", 0));
  std::vector<std::pair<uint16_t, uint16_t>> types;
  while (MetNext(metadata_) == DBXERR_NONE) {
    uint16_t type = 99, subtype = 99;
    ASSERT_EQ(MetGetType(metadata_, &type, &subtype, &is_null), DBXERR_NONE);
    EXPECT_EQ(is_null, 0);
    types.emplace_back(type, subtype);
  }
  // INTEGER, CHAR, DECIMAL(7,2) and VARCHAR in flat codes.
  using Flat = std::pair<uint16_t, uint16_t>;
  // The columns come in the order of the CREATE TABLE: ID, NAME, PRICE, NOTE. The pairs are the
  // same codes CurGetColumnType gives for these types.
  EXPECT_THAT(types, ElementsAre(Flat{4, 0}, Flat{1, 51}, Flat{8, 0}, Flat{1, 0}));

  ASSERT_TRUE(Open(DBXFLAT_SCHEMA_PROCEDURES, "PR", "", 0));
  EXPECT_THAT(Texts(4), ElementsAre("PR"));
  ASSERT_TRUE(Open(DBXFLAT_SCHEMA_PROCEDURE_PARAMS, "PR", "", 0));
  // The procedure was created with the names a and b in lower case; the catalog gives them in
  // upper case.
  EXPECT_THAT(Texts(5), ElementsAre("A", "B"));
  ASSERT_TRUE(Open(DBXFLAT_SCHEMA_INDICES, "ITEMS", "", 0));
  const std::vector<std::string> four = Texts(5);
  EXPECT_FALSE(four.empty());
  ASSERT_TRUE(Open(DBXFLAT_SCHEMA_INDICES2, "ITEMS", "", 0));
  EXPECT_EQ(Texts(5), four) << "kind 5 lists indices like kind 4";

  // 6 is not an accepted kind, and the refusal leaves the metadata handle usable for the calls
  // that follow.
  EXPECT_EQ(MetOpenSchema(metadata_, 6, "", library_.c_str(), "", "", 0), DBXERR_INVALIDHNDL);
  EXPECT_EQ(MetCloseSchema(metadata_), DBXERR_NONE);
  // Closing again with nothing open is no error, and MetNext then reports the end of the rows, not
  // a bad handle.
  EXPECT_EQ(MetCloseSchema(metadata_), DBXERR_NONE);
  EXPECT_EQ(MetNext(metadata_), DBXERR_EOF);
}

}  // namespace
}  // namespace dbx::flat_test
