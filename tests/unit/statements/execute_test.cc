// Execution, block fetch, close, result sets of procedure calls and LOBs,
// through the scripted server: the calls the driver makes and what the host
// sees through the cursor.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "binding/error_handler.h"
#include "statement_fixture.h"

namespace dbx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

// Rows of one INTEGER column, values from..to.
std::string IntRows(int from, int to) {
  std::string rows;
  for (int v = from; v <= to; ++v) rows += Be32(static_cast<uint32_t>(v));
  return rows;
}

class ExecuteTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    Connect();
  }
  // A query of one INTEGER column delivered in `blocks`.
  TTarnSQLCommand& Query(std::deque<FakeBlock> blocks) {
    server_->result_sets.push_back({{FakeColumn{.name = "ID"}}, std::move(blocks)});
    TTarnSQLCommand& command = NewCommand();
    EXPECT_EQ(command.prepare("SELECT ID FROM T", 0), DBXERR_NONE) << TakeError();
    fake_.ClearCalls();
    return command;
  }
  // Every value of the cursor's first (integer) column until next says 10.
  std::vector<int32_t> ReadAll(ISQLCursor* cursor) {
    std::vector<int32_t> values;
    SQLResult r;
    while ((r = cursor->next()) == DBXERR_NONE) {
      int32_t v = 0;
      int32_t blank = 0;
      EXPECT_EQ(cursor->getLong(1, &v, &blank), DBXERR_NONE);
      values.push_back(v);
    }
    EXPECT_EQ(r, DBXERR_EOF);
    return values;
  }
  // Makes the request's handler read host error information after each
  // fetch, as it does once any failure of the request was reported.
  static void RegisterHostErrors(TTarnSQLCommand& command) {
    (void)command.ErrorHandler()->BuildMessage(6100, "");
  }
};

TEST_F(ExecuteTest, QueryOpensACursorWithItsName) {
  TTarnSQLCommand& command = Query({});
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE) << TakeError();
  ASSERT_NE(cursor.get(), nullptr);
  EXPECT_THAT(CallNames(), ElementsAre("cwbDB_SetCursorNameA", "cwbDB_Open"));
  EXPECT_THAT(CallsOf("cwbDB_Open"), ElementsAre(HasSubstr(", 128, ")));
  EXPECT_TRUE(command.CursorOpen());
  uint32_t rows = 0;
  EXPECT_EQ(command.getRowsAffected(&rows), DBXERR_NONE);
  EXPECT_EQ(rows, 0xFFFFFFFFu);
}

TEST_F(ExecuteTest, EmptyResultEndsAtOnceAndAsksAgainAfterAnEmptyAnswer) {
  TTarnSQLCommand& command = Query({});
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  EXPECT_EQ(cursor->next(), DBXERR_EOF);
  EXPECT_EQ(cursor->next(), DBXERR_EOF);
  EXPECT_EQ(fake_.CallCount("cwbDB_Fetch"), 2);
}

TEST_F(ExecuteTest, LastBlockEndsWithoutAnotherFetch) {
  TTarnSQLCommand& command = Query({FakeBlock{IntRows(1, 3), "", CWB_RC_SQL_PARAMETER_WARNING,
                                              CWB_HOSTCLASS_SQL_PARAMETER, 701}});
  RegisterHostErrors(command);
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  EXPECT_THAT(ReadAll(cursor.get()), ElementsAre(1, 2, 3));
  EXPECT_EQ(cursor->next(), DBXERR_EOF);
  EXPECT_EQ(fake_.CallCount("cwbDB_Fetch"), 1);
}

TEST_F(ExecuteTest, WithoutHostErrorInformationOneFurtherFetchEnds) {
  TTarnSQLCommand& command = Query({FakeBlock{IntRows(1, 3), "", CWB_RC_SQL_PARAMETER_WARNING,
                                              CWB_HOSTCLASS_SQL_PARAMETER, 701}});
  // A client that keeps no host error information for the request.
  fake_.Return("cwbDB_ReturnHostErrorInfo", CWB_RC_INVALID_HANDLE);
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  EXPECT_THAT(ReadAll(cursor.get()), ElementsAre(1, 2, 3));
  EXPECT_EQ(fake_.CallCount("cwbDB_Fetch"), 2);
}

TEST_F(ExecuteTest, ManyBlocks) {
  server_->result_sets.push_back({{FakeColumn{.name = "ID"}},
                                  {FakeBlock{IntRows(1, 2)}, FakeBlock{IntRows(3, 4)},
                                   FakeBlock{IntRows(5, 5), "", CWB_RC_SQL_PARAMETER_WARNING,
                                             CWB_HOSTCLASS_SQL_PARAMETER, 701}}});
  TTarnSQLCommand& command = NewCommand();
  ASSERT_EQ(command.SetOption(kCommandRowsetSize, 2), DBXERR_NONE);
  ASSERT_EQ(command.prepare("SELECT ID FROM T", 0), DBXERR_NONE);
  RegisterHostErrors(command);
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  EXPECT_THAT(ReadAll(cursor.get()), ElementsAre(1, 2, 3, 4, 5));
  EXPECT_EQ(fake_.CallCount("cwbDB_Fetch"), 3);
  EXPECT_THAT(CallsOf("cwbDB_SetBlockCount"), ElementsAre(HasSubstr(", 2, ")));
}

TEST_F(ExecuteTest, NoDataWarningEndsTheData) {
  TTarnSQLCommand& command = Query(
      {FakeBlock{IntRows(1, 1)}, FakeBlock{"", "", CWB_RC_SQL_WARNING, CWB_HOSTCLASS_SQL, 100}});
  RegisterHostErrors(command);
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  EXPECT_THAT(ReadAll(cursor.get()), ElementsAre(1));
  EXPECT_EQ(fake_.CallCount("cwbDB_Fetch"), 2);
}

TEST_F(ExecuteTest, RowsThatComeWithTheNoDataWarningAreDelivered) {
  TTarnSQLCommand& command =
      Query({FakeBlock{IntRows(1, 2)},
             FakeBlock{IntRows(3, 4), "", CWB_RC_SQL_WARNING, CWB_HOSTCLASS_SQL, 100}});
  RegisterHostErrors(command);
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  EXPECT_THAT(ReadAll(cursor.get()), ElementsAre(1, 2, 3, 4));
  EXPECT_EQ(cursor->next(), DBXERR_EOF);
  EXPECT_EQ(fake_.CallCount("cwbDB_Fetch"), 2) << "no fetch after the last answer";
}

TEST_F(ExecuteTest, NullIndicatorsPerRow) {
  server_->result_sets.push_back(
      {{FakeColumn{.name = "A", .sql_type = 497}, FakeColumn{.name = "B", .sql_type = 497}},
       {FakeBlock{IntRows(1, 4), Indicators("01") + Indicators("10")}}});
  TTarnSQLCommand& command = NewCommand();
  ASSERT_EQ(command.prepare("SELECT A, B FROM T", 0), DBXERR_NONE);
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  int32_t v = 0;
  int32_t blank = 0;
  ASSERT_EQ(cursor->next(), DBXERR_NONE);
  EXPECT_EQ(cursor->getLong(1, &v, &blank), DBXERR_NONE);
  EXPECT_EQ(std::pair(v, blank), std::pair(1, 0));
  EXPECT_EQ(cursor->getLong(2, &v, &blank), DBXERR_NONE);
  EXPECT_EQ(blank, -1);
  ASSERT_EQ(cursor->next(), DBXERR_NONE);
  EXPECT_EQ(cursor->getLong(1, &v, &blank), DBXERR_NONE);
  EXPECT_EQ(blank, -1);
  EXPECT_EQ(cursor->getLong(2, &v, &blank), DBXERR_NONE);
  EXPECT_EQ(std::pair(v, blank), std::pair(4, 0));
}

TEST_F(ExecuteTest, BlockShorterThanARowIsTheEnd) {
  TTarnSQLCommand& command = Query({FakeBlock{std::string("\x00\x01\x02", 3)}});
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  EXPECT_EQ(cursor->next(), DBXERR_EOF);
}

TEST_F(ExecuteTest, RowSizeBelowTheColumnsIsAFailure) {
  TTarnSQLCommand& command = Query({FakeBlock{IntRows(1, 2)}});
  server_->row_size_adjust = -2;
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  EXPECT_EQ(cursor->next(), DBXERR_DRIVERERROR);
  EXPECT_THAT(TakeError(), HasSubstr("row size"));
}

TEST_F(ExecuteTest, FetchFailureIsReportedWithItsText) {
  TTarnSQLCommand& command = Query({FakeBlock{"", "", CWB_RC_SQL_ERROR, CWB_HOSTCLASS_SQL, -802}});
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  EXPECT_EQ(cursor->next(), DBXERR_DRIVERERROR);
  const std::string text = TakeError();
  EXPECT_THAT(text, HasSubstr("cwbDB_Fetch returned error code 6036."));
  EXPECT_THAT(text, HasSubstr("Server error class 1 code -802"));
  int16_t length = -1;
  EXPECT_EQ(cursor->getErrorMessageLen(&length), DBXERR_NONE);
  EXPECT_EQ(length, 0) << "the text was read";
}

TEST_F(ExecuteTest, StatementWithoutColumnsReportsItsCount) {
  server_->result_sets.push_back({});
  server_->rows_affected = 7;
  TTarnSQLCommand& command = NewCommand();
  ASSERT_EQ(command.prepare("UPDATE T SET A = 1", 0), DBXERR_NONE);
  fake_.ClearCalls();
  ISQLCursor* cursor = reinterpret_cast<ISQLCursor*>(1);
  ASSERT_EQ(command.execute(&cursor), DBXERR_NONE) << TakeError();
  EXPECT_EQ(cursor, nullptr);
  EXPECT_THAT(CallNames(), ElementsAre("cwbDB_ReturnSQLCA", "cwbDB_Execute"));
  uint32_t rows = 0;
  EXPECT_EQ(command.getRowsAffected(&rows), DBXERR_NONE);
  EXPECT_EQ(rows, 7u);
  // Neither close nor a new prepare changes the count.
  EXPECT_EQ(command.close(), DBXERR_NONE);
  EXPECT_EQ(command.getRowsAffected(&rows), DBXERR_NONE);
  EXPECT_EQ(rows, 7u);
}

TEST_F(ExecuteTest, ExecuteWithoutPrepareFailsClearly) {
  TTarnSQLCommand& command = NewCommand();
  CursorRef cursor;
  EXPECT_EQ(command.execute(cursor.out()), DBXERR_DRIVERERROR);
  EXPECT_THAT(TakeError(), HasSubstr("no prepared statement"));
}

TEST_F(ExecuteTest, ReleasingTheCursorClosesAndExecuteOpensAgain) {
  TTarnSQLCommand& command = Query({FakeBlock{IntRows(1, 2)}});
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  ASSERT_EQ(cursor->next(), DBXERR_NONE);
  fake_.ClearCalls();
  cursor.Reset();
  EXPECT_THAT(CallNames(), ElementsAre("cwbDB_SetCursorNameA", "cwbDB_Close"));
  EXPECT_FALSE(command.CursorOpen());
  EXPECT_EQ(command.BlockRowCount(), 0u);
  // A second close only resets the counters.
  fake_.ClearCalls();
  EXPECT_EQ(command.close(), DBXERR_NONE);
  EXPECT_TRUE(CallNames().empty());
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  EXPECT_EQ(fake_.CallCount("cwbDB_Open"), 1);
}

TEST_F(ExecuteTest, OlderClientsDescribeAgainAfterClose) {
  fake_.SetClientVersion(5, 0, 0);
  fake_.Bind();  // forgets the client level asked before
  TTarnSQLCommand& command = Query({});
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  fake_.ClearCalls();
  ASSERT_EQ(command.close(), DBXERR_NONE);
  EXPECT_THAT(CallNames(),
              ElementsAre("cwbDB_SetCursorNameA", "cwbDB_Close", "cwbDB_DeleteDataFormatHandle",
                          "cwbDB_DeleteParameterMarkerFormatHandle"));
  fake_.ClearCalls();
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE) << TakeError();
  EXPECT_THAT(CallNames(), ElementsAre("cwbDB_CreateDataFormatHandle",
                                       "cwbDB_SetConversionIndicator", "cwbDB_ReturnDataFormat",
                                       "cwbDB_Describe", "cwbDB_SetCursorNameA", "cwbDB_Open"));
  EXPECT_EQ(command.Columns()[0].Name, "ID") << "descriptors are kept";
}

TEST_F(ExecuteTest, ExecuteImmediateAndCloseReleaseEverything) {
  server_->result_sets.push_back({{FakeColumn{.name = "ID"}}, {FakeBlock{IntRows(1, 1)}}});
  TTarnSQLCommand& command = NewCommand();
  // The connection keeps a request of its own.
  const int requests = fake_.LiveCount(FakeHandleKind::kSqlRequest);
  CursorRef cursor;
  ASSERT_EQ(command.executeImmediate("SELECT ID FROM T", cursor.out()), DBXERR_NONE);
  EXPECT_THAT(ReadAll(cursor.get()), ElementsAre(1));
  cursor.Reset();
  EXPECT_EQ(command.RequestHandle(), 0u);
  EXPECT_FALSE(command.FreeOnClose());
  EXPECT_EQ(fake_.LiveCount(FakeHandleKind::kSqlRequest), requests);
  EXPECT_EQ(fake_.LiveCount(FakeHandleKind::kDataFormat), 0);
  EXPECT_EQ(fake_.LiveCount(FakeHandleKind::kParameterFormat), 0);
  // The command can be prepared again.
  server_->result_sets.push_back({{FakeColumn{.name = "ID"}}, {}});
  EXPECT_EQ(command.prepare("SELECT ID FROM T", 0), DBXERR_NONE);
}

TEST_F(ExecuteTest, DestroyingACommandWithAnOpenCursorClosesItFirst) {
  TTarnSQLCommand& command = Query({});
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  fake_.ClearCalls();
  commands_.back()->Release();
  commands_.pop_back();
  const std::vector<std::string> names = CallNames();
  ASSERT_GE(names.size(), 3u);
  EXPECT_EQ(names[0], "cwbDB_SetCursorNameA");
  EXPECT_EQ(names[1], "cwbDB_Close");
  EXPECT_NE(std::find(names.begin(), names.end(), "cwbDB_DeleteSQLRequestHandle"), names.end());
  // The cursor outlived its command: it answers 4 and reaches nothing.
  uint16_t count = 0;
  EXPECT_EQ(cursor->getColumnCount(&count), DBXERR_INVALIDHNDL);
  EXPECT_EQ(cursor->next(), DBXERR_INVALIDHNDL);
  fake_.ClearCalls();
  cursor.Reset();
  EXPECT_TRUE(fake_.Calls().empty());
}

TEST_F(ExecuteTest, ReleasingAnOlderCursorLeavesTheNewResultOpen) {
  TTarnSQLCommand& command = Query({FakeBlock{IntRows(1, 1)}});
  CursorRef first;
  CursorRef second;
  ASSERT_EQ(command.execute(first.out()), DBXERR_NONE);
  // Executing again while the first is open ends it on the server first.
  ASSERT_EQ(command.execute(second.out()), DBXERR_NONE) << TakeError();
  EXPECT_EQ(fake_.CallCount("cwbDB_Close"), 1);
  first.Reset();
  EXPECT_EQ(fake_.CallCount("cwbDB_Close"), 1);
  EXPECT_TRUE(command.CursorOpen());
  EXPECT_THAT(ReadAll(second.get()), ElementsAre(1));
  second.Reset();
  EXPECT_EQ(fake_.CallCount("cwbDB_Close"), 2);
}

TEST_F(ExecuteTest, PrepareOverAnOpenCursorEndsIt) {
  TTarnSQLCommand& command = Query({});
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE);
  fake_.ClearCalls();
  server_->result_sets.push_back({{FakeColumn{.name = "ID"}}, {}});
  ASSERT_EQ(command.prepare("SELECT ID FROM T", 0), DBXERR_NONE);
  const std::vector<std::string> names = CallNames();
  ASSERT_GE(names.size(), 2u);
  EXPECT_EQ(names[1], "cwbDB_Close");
  EXPECT_FALSE(command.CursorOpen());
  fake_.ClearCalls();
  cursor.Reset();
  EXPECT_EQ(fake_.CallCount("cwbDB_Close"), 0) << "the old cursor is not the current one";
}

TEST_F(ExecuteTest, TwoCommandsKeepTheirCursorsApart) {
  TTarnSQLCommand& a = Query({FakeBlock{IntRows(1, 2)}});
  CursorRef ca;
  ASSERT_EQ(a.execute(ca.out()), DBXERR_NONE);
  ASSERT_EQ(ca->next(), DBXERR_NONE);
  server_->result_sets.pop_front();
  TTarnSQLCommand& b = Query({FakeBlock{IntRows(7, 8)}});
  CursorRef cb;
  ASSERT_EQ(b.execute(cb.out()), DBXERR_NONE);
  EXPECT_THAT(ReadAll(cb.get()), ElementsAre(7, 8));
  int32_t v = 0;
  int32_t blank = 0;
  EXPECT_EQ(ca->getLong(1, &v, &blank), DBXERR_NONE);
  EXPECT_EQ(v, 1);
  EXPECT_NE(a.CursorName(), b.CursorName());
}

// ---- Procedure calls -------------------------------------------------------------------

TEST_F(ExecuteTest, ProcedureWithTwoResultSets) {
  server_->result_sets = {
      FakeResultSet{},  // the call itself
      FakeResultSet{{FakeColumn{.name = "A"}}, {FakeBlock{IntRows(1, 2)}}},
      FakeResultSet{{FakeColumn{.name = "X"}, FakeColumn{.name = "Y"}}, {FakeBlock{IntRows(5, 6)}}},
  };
  server_->result_sets_returned = 2;
  TTarnSQLCommand& command = NewCommand();
  ASSERT_EQ(command.SetOption(kCommandStoredProc, 1), DBXERR_NONE);
  ASSERT_EQ(command.prepare("LIB.P2", 0), DBXERR_NONE) << TakeError();
  CursorRef first;
  ASSERT_EQ(command.execute(first.out()), DBXERR_NONE) << TakeError();
  ASSERT_NE(first.get(), nullptr);
  uint16_t count = 0;
  EXPECT_EQ(first->getColumnCount(&count), DBXERR_NONE);
  EXPECT_EQ(count, 1);
  EXPECT_THAT(ReadAll(first.get()), ElementsAre(1, 2));

  CursorRef second;
  ASSERT_EQ(command.getNextCursor(second.out()), DBXERR_NONE) << TakeError();
  ASSERT_NE(second.get(), nullptr);
  EXPECT_EQ(second->getColumnCount(&count), DBXERR_NONE);
  EXPECT_EQ(count, 2);
  ASSERT_EQ(second->next(), DBXERR_NONE);
  int32_t v = 0;
  int32_t blank = 0;
  EXPECT_EQ(second->getLong(2, &v, &blank), DBXERR_NONE);
  EXPECT_EQ(v, 6);
  // Releasing the first result set's cursor leaves the second open.
  first.Reset();
  EXPECT_TRUE(command.CursorOpen());

  CursorRef third;
  EXPECT_EQ(command.getNextCursor(third.out()), 100);
  EXPECT_EQ(third.get(), nullptr);
  second.Reset();
  EXPECT_THAT(CallsOf("cwbDB_SetCursorReuse"), ElementsAre(HasSubstr(", 242, ")));
}

TEST_F(ExecuteTest, ProcedureWithoutResultSetsReturnsOutputValues) {
  server_->result_sets.push_back({});
  server_->markers = {FakeColumn{.name = "N", .input = false}};
  server_->output_data = Be32(42);
  server_->output_indicators = Indicators("0");
  TTarnSQLCommand& command = NewCommand();
  ASSERT_EQ(command.SetOption(kCommandStoredProc, 1), DBXERR_NONE);
  ASSERT_EQ(command.prepare("P1", 1), DBXERR_NONE) << TakeError();
  EXPECT_EQ(command.StatementText(), "CALL \"P1\"(?)");
  CursorRef cursor;
  ASSERT_EQ(command.execute(cursor.out()), DBXERR_NONE) << TakeError();
  EXPECT_EQ(cursor.get(), nullptr);
  int32_t v = 0;
  int32_t blank = 0;
  EXPECT_EQ(command.ReadValue(fldINT32, command.Params()[0], &blank, &v), DBXERR_NONE);
  EXPECT_EQ(blank, 0);
  EXPECT_EQ(v, 42);
  EXPECT_EQ(command.getNextCursor(cursor.out()), 100);
}

// ---- LOBs --------------------------------------------------------------------------------

class LobTest : public ExecuteTest {
 protected:
  void SetUp() override {
    ExecuteTest::SetUp();
    const FakeColumn blob{.name = "B",
                          .host_type = CWB_PC_BLOB_LOCATOR,
                          .sql_type = 961,
                          .host_length = 100,
                          .sql_length = 4,
                          .ccsid = 65535,
                          .lob_max_size = 100};
    const FakeColumn clob{.name = "C",
                          .host_type = CWB_PC_CLOB_LOCATOR,
                          .sql_type = 965,
                          .host_length = 6,
                          .sql_length = 4,
                          .ccsid = 37,
                          .lob_max_size = 6};
    const FakeColumn inline_blob{.name = "R",
                                 .host_type = CWB_PC_BLOB,
                                 .sql_type = 405,
                                 .host_length = 12,
                                 .sql_length = 8,
                                 .ccsid = 65535};
    const FakeColumn dbclob{.name = "D",
                            .host_type = CWB_PC_DBCLOB,
                            .sql_type = 413,
                            .host_length = 14,
                            .sql_length = 10,
                            .ccsid = 13488};
    const FakeColumn number{.name = "I"};
    server_->lobs = {
        {11, "\x01\x02\x03"}, {12, Ebcdic("HELLO WORLD")}, {21, "\x09"}, {22, Ebcdic("AB")}};
    auto row = [](uint32_t b, uint32_t c) {
      return Native32(b) + Native32(c) + Be32(2) + "\xAA\xBB" + std::string(6, '\0') + Be32(10) +
             std::string(10, '\0') + Be32(1);
    };
    server_->result_sets.push_back(
        {{blob, clob, inline_blob, dbclob, number},
         {FakeBlock{row(11, 12) + row(21, 22), Indicators("00000") + Indicators("10000")}}});
    TTarnSQLCommand& command = NewCommand();
    ASSERT_EQ(command.prepare("SELECT B, C, R, D, I FROM T", 0), DBXERR_NONE) << TakeError();
    ASSERT_EQ(command.execute(cursor_.out()), DBXERR_NONE) << TakeError();
    ASSERT_EQ(cursor_->next(), DBXERR_NONE);
  }
  CursorRef cursor_;
};

TEST_F(LobTest, LocatorValuesAreFetchedOncePerRow) {
  uint32_t size = 0;
  int32_t blank = 0;
  EXPECT_EQ(cursor_->getBlobSize(1, &size, &blank), DBXERR_NONE);
  EXPECT_EQ(size, 3u);
  std::string bytes(100, '\0');
  EXPECT_EQ(cursor_->getBlob(1, bytes.data(), &blank, 0), DBXERR_NONE);
  EXPECT_EQ(bytes.substr(0, 4), std::string("\x01\x02\x03\0", 4));
  EXPECT_EQ(cursor_->getBlob(1, bytes.data(), &blank, 0), DBXERR_NONE);
  EXPECT_EQ(fake_.CallCount("cwbDB_RetrieveLOBData"), 1);
  EXPECT_THAT(CallsOf("cwbDB_RetrieveLOBData"), ElementsAre(HasSubstr(", 11, 100, 0, 1, ")));

  // CLOB text behind a locator: converted, cut at the length - 1, a zero.
  std::string text(16, '\x7f');
  EXPECT_EQ(cursor_->getBlob(2, text.data(), &blank, 0), DBXERR_NONE);
  EXPECT_STREQ(text.c_str(), "HELLO");

  // The next row: the LOB data of the first is released, read afresh.
  const int deleted = fake_.CallCount("cwbDB_DeleteDataHandle");
  ASSERT_EQ(cursor_->next(), DBXERR_NONE);
  EXPECT_EQ(fake_.CallCount("cwbDB_DeleteDataHandle"), deleted + 2);
  EXPECT_EQ(cursor_->getBlobSize(1, &size, &blank), DBXERR_NONE);
  EXPECT_EQ(blank, -1) << "the second row's BLOB is NULL";
  EXPECT_EQ(cursor_->getBlob(2, text.data(), &blank, 0), DBXERR_NONE);
  EXPECT_STREQ(text.c_str(), "AB");
}

TEST_F(LobTest, SizesOfLobsInTheRow) {
  uint32_t size = 0;
  int32_t blank = 0;
  EXPECT_EQ(cursor_->getBlobSize(3, &size, &blank), DBXERR_NONE);
  EXPECT_EQ(size, 2u);
  EXPECT_EQ(cursor_->getBlobSize(4, &size, &blank), DBXERR_NONE);
  EXPECT_EQ(size, 5u) << "a DBCLOB's length counts bytes";
  size = 99;
  EXPECT_EQ(cursor_->getBlobSize(5, &size, &blank), DBXERR_INVALIDXLATION);
  EXPECT_EQ(blank, 0);
  EXPECT_EQ(size, 99u);
  int32_t exact = 0;
  EXPECT_EQ(cursor_->isBlobSizeExact(3, &exact), DBXERR_NONE);
  EXPECT_EQ(exact, -1);
  EXPECT_EQ(cursor_->isBlobSizeExact(1, &exact), DBXERR_NONE);
  EXPECT_EQ(exact, 0);
  std::string bytes(10, '\0');
  EXPECT_EQ(cursor_->getBlob(3, bytes.data(), &blank, 0), DBXERR_NONE);
  EXPECT_EQ(bytes.substr(0, 2), "\xAA\xBB");
}

TEST_F(LobTest, NullLobKeepsTheSizeArgument) {
  ASSERT_EQ(cursor_->next(), DBXERR_NONE);
  uint32_t size = 1234;
  int32_t blank = 0;
  EXPECT_EQ(cursor_->getBlobSize(1, &size, &blank), DBXERR_NONE);
  EXPECT_EQ(blank, -1);
  EXPECT_EQ(size, 1234u);
}

TEST_F(LobTest, FailedRetrievalIsReportedAndTriedAgain) {
  server_->lobs.erase(11);
  uint32_t size = 0;
  int32_t blank = 0;
  EXPECT_EQ(cursor_->getBlobSize(1, &size, &blank), DBXERR_DRIVERERROR);
  EXPECT_THAT(TakeError(), HasSubstr("cwbDB_RetrieveLOBData"));
  server_->lobs[11] = "\x05";
  EXPECT_EQ(cursor_->getBlobSize(1, &size, &blank), DBXERR_NONE);
  EXPECT_EQ(size, 1u);
}

}  // namespace
}  // namespace dbx::test
