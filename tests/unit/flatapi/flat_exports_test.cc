// The flat exports against the scripted Client Access: handle numbering and
// the rules for handles that name nothing, transactions, error texts,
// prepare and execute, cursor handles, output parameters and the column
// questions, and ConFree with children still registered.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "dbexptarn/dbxflat.h"
#include "flatapi/flat_tables.h"
#include "platform/message_box.h"
#include "statement_fixture.h"

namespace dbx::test {
namespace {

using ::testing::ElementsAre;
using ::testing::HasSubstr;

constexpr int32_t kNameless = 999999;

class FlatTest : public ::testing::Test {
 protected:
  void SetUp() override {
    server_ = std::make_unique<FakeServer>(fake_);
    fake_.Bind();
    CreateFlatTables();
    ASSERT_EQ(ConAlloc(&connection_), DBXERR_NONE);
  }
  void TearDown() override { EXPECT_EQ(ConFree(connection_), DBXERR_NONE); }

  void Connect() {
    ASSERT_EQ(ConConnect(connection_, "SYS1", "USER1", "secret99"), DBXERR_NONE) << Error();
    fake_.ClearCalls();
  }
  int32_t NewCommand() {
    int32_t command = -7;
    EXPECT_EQ(ConGetCommand(connection_, &command), DBXERR_NONE);
    return command;
  }
  // The connection's kept text (read, and so emptied).
  std::string Error() {
    char buffer[4096];
    EXPECT_EQ(ConGetConnError(connection_, buffer, sizeof buffer - 1), DBXERR_NONE);
    return buffer;
  }
  // What the next prepare describes (and the next execution delivers).
  void Describe(FakeResultSet result_set = {}) {
    server_->result_sets.clear();
    server_->result_sets.push_back(std::move(result_set));
  }
  // A query of one INTEGER column with the rows `values`.
  void IntegerRows(std::vector<int32_t> values) {
    std::string rows;
    for (int32_t v : values) rows += Be32(static_cast<uint32_t>(v));
    Describe({{FakeColumn{.name = "ID"}}, {FakeBlock{rows}}});
  }
  std::vector<int32_t> ReadAll(int32_t cursor) {
    std::vector<int32_t> values;
    int32_t r;
    while ((r = CurNext(cursor)) == DBXERR_NONE) {
      int32_t v = 0;
      int32_t is_null = 5;
      EXPECT_EQ(CurGetInt32(cursor, 1, &v, &is_null), DBXERR_NONE);
      EXPECT_EQ(is_null, 0);
      values.push_back(v);
    }
    EXPECT_EQ(r, DBXERR_EOF);
    return values;
  }

  FakeClientAccess fake_;
  std::unique_ptr<FakeServer> server_;
  int32_t connection_ = -1;
};

// ---- Handles ----------------------------------------------------------------------

TEST_F(FlatTest, ConnectionHandlesAreNumberedAndAFreedOneIsReused) {
  int32_t second = -1;
  ASSERT_EQ(ConAlloc(&second), DBXERR_NONE);
  int32_t third = -1;
  ASSERT_EQ(ConAlloc(&third), DBXERR_NONE);
  EXPECT_EQ(third, second + 1);
  ASSERT_EQ(ConFree(second), DBXERR_NONE);
  int32_t again = -1;
  ASSERT_EQ(ConAlloc(&again), DBXERR_NONE);
  EXPECT_EQ(again, second);
  EXPECT_EQ(ConFree(again), DBXERR_NONE);
  EXPECT_EQ(ConFree(third), DBXERR_NONE);
  EXPECT_EQ(ConFree(third), DBXERR_NONE) << "a second free finds nothing and does nothing";
}

TEST_F(FlatTest, EveryExportAnswersFourForAHandleThatNamesNothing) {
  char text[64] = "untouched";
  int32_t i32 = 77;
  int16_t i16 = 77;
  int64_t i64 = 77;
  uint32_t u32 = 77;
  uint16_t u16a = 77, u16b = 77;
  double d = 77;
  const std::vector<std::pair<const char*, std::function<int32_t()>>> calls = {
      {"ConConnect", [&] { return ConConnect(kNameless, "S", "U", "P"); }},
      {"ConDisConnect", [&] { return ConDisConnect(kNameless); }},
      {"ConSetOptions", [&] { return ConSetOptions(kNameless, "TRIMCHAR=1"); }},
      {"ConTransact", [&] { return ConTransact(kNameless, 1, 1); }},
      {"ConGetConnError", [&] { return ConGetConnError(kNameless, text, 10); }},
      {"ConGetCommand", [&] { return ConGetCommand(kNameless, &i32); }},
      {"CmdSetOption", [&] { return CmdSetOption(kNameless, 19, 1); }},
      {"CmdPrepare", [&] { return CmdPrepare(kNameless, "SELECT 1", 0, &i32); }},
      {"CmdExecute", [&] { return CmdExecute(kNameless, &i32); }},
      {"CmdRowsAffected", [&] { return CmdRowsAffected(kNameless, &u32); }},
      {"CmdGetError", [&] { return CmdGetError(kNameless, text, 10); }},
      {"CmdSetParameterInt16",
       [&] { return CmdSetParameterInt16(kNameless, 0, 0, 1, 3, 0, 0, 0, 0, 1, 0); }},
      {"CmdSetParameterBool",
       [&] { return CmdSetParameterBool(kNameless, 0, 0, 1, 2, 0, 0, 0, 0, 1, 0); }},
      {"CmdSetParameterInt32",
       [&] { return CmdSetParameterInt32(kNameless, 0, 0, 1, 4, 0, 0, 0, 0, 1, 0); }},
      {"CmdSetParameterInt64",
       [&] { return CmdSetParameterInt64(kNameless, 0, 0, 1, 5, 0, 0, 0, 0, 1, 0); }},
      {"CmdSetParameterFloat",
       [&] { return CmdSetParameterFloat(kNameless, 0, 0, 1, 6, 0, 0, 0, 0, 1, 0); }},
      {"CmdSetParameterDouble",
       [&] { return CmdSetParameterDouble(kNameless, 0, 0, 1, 6, 0, 0, 0, 0, 1, 0); }},
      {"CmdSetParameterString",
       [&] { return CmdSetParameterString(kNameless, 0, 0, 1, 1, 0, 1, 0, 0, "x", 0); }},
      {"CmdSetParameterDecimal",
       [&] { return CmdSetParameterDecimal(kNameless, 0, 0, 1, 8, 0, 3, 1, 0, "1.5", 0); }},
      {"CmdGetParameterInt16", [&] { return CmdGetParameterInt16(kNameless, 0, 0, &i16, 0); }},
      {"CmdGetParameterBool", [&] { return CmdGetParameterBool(kNameless, 0, 0, &i32, 0); }},
      {"CmdGetParameterInt32", [&] { return CmdGetParameterInt32(kNameless, 0, 0, &i32, 0); }},
      {"CmdGetParameterInt64", [&] { return CmdGetParameterInt64(kNameless, 0, 0, &i64, 0); }},
      {"CmdGetParameterFloat", [&] { return CmdGetParameterFloat(kNameless, 0, 0, &d, 0); }},
      {"CmdGetParameterDouble", [&] { return CmdGetParameterDouble(kNameless, 0, 0, &d, 0); }},
      {"CmdGetParameterString",
       [&] { return CmdGetParameterString(kNameless, 0, 0, text, 10, 0); }},
      {"CmdGetParameterDecimal",
       [&] { return CmdGetParameterDecimal(kNameless, 0, 0, text, 10, 0); }},
      {"CurNext", [&] { return CurNext(kNameless); }},
      {"CurGetColumnName", [&] { return CurGetColumnName(kNameless, 1, text, 10); }},
      {"CurGetColumnTypeName", [&] { return CurGetColumnTypeName(kNameless, 1, text, 10); }},
      {"CurGetColumnType", [&] { return CurGetColumnType(kNameless, 1, &u16a, &u16b); }},
      {"CurGetColumnLength", [&] { return CurGetColumnLength(kNameless, 1, &u32); }},
      {"CurGetIsNull", [&] { return CurGetIsNull(kNameless, 1, &i32); }},
      {"CurGetInt16", [&] { return CurGetInt16(kNameless, 1, &i16, &i32); }},
      {"CurGetInt32", [&] { return CurGetInt32(kNameless, 1, &i32, &i32); }},
      {"CurGetInt64", [&] { return CurGetInt64(kNameless, 1, &i64, &i32); }},
      {"CurGetDouble", [&] { return CurGetDouble(kNameless, 1, &d, &i32); }},
      {"CurGetFloat", [&] { return CurGetFloat(kNameless, 1, &d, &i32); }},
      {"CurGetString", [&] { return CurGetString(kNameless, 1, text, &i32); }},
      {"CurGetDecimalAsString", [&] { return CurGetDecimalAsString(kNameless, 1, text, &i32); }},
      {"MetOpenSchema", [&] { return MetOpenSchema(kNameless, 0, "", "", "", "", 0); }},
      {"MetCloseSchema", [&] { return MetCloseSchema(kNameless); }},
      {"MetGetInt32", [&] { return MetGetInt32(kNameless, 1, &i32, &i32); }},
      {"MetGetString", [&] { return MetGetString(kNameless, 1, text, &i32); }},
      {"MetGetType", [&] { return MetGetType(kNameless, &u16a, &u16b, &i32); }},
  };
  for (const auto& [name, call] : calls) EXPECT_EQ(call(), DBXERR_INVALIDHNDL) << name;
  EXPECT_STREQ(text, "untouched") << "nothing is written for a nameless handle";
  EXPECT_EQ(i32, 77);
  // The three exceptions.
  EXPECT_EQ(ConFree(kNameless), DBXERR_NONE);
  EXPECT_EQ(MetFree(kNameless), DBXERR_NONE);
  EXPECT_EQ(MetNext(kNameless), DBXERR_EOF);
  EXPECT_EQ(ConFree(-1), DBXERR_NONE);
}

TEST_F(FlatTest, OutArgumentsAreWrittenOnlyOnSuccess) {
  int32_t handle = -7;
  EXPECT_EQ(ConGetCommand(kNameless, &handle), DBXERR_INVALIDHNDL);
  EXPECT_EQ(handle, -7);
  EXPECT_EQ(ConAlloc(nullptr), DBXERR_INVALIDHNDL);
  EXPECT_EQ(ConGetCommand(connection_, nullptr), DBXERR_INVALIDHNDL);
}

TEST_F(FlatTest, MetadataOnANamelessConnectionAnswersFour) {
  int32_t metadata = -7;
  ASSERT_EQ(ConGetMetadata(kNameless, &metadata), DBXERR_NONE);
  EXPECT_GE(metadata, 0);
  EXPECT_EQ(MetOpenSchema(metadata, 0, "", "", "T%", "", 1), DBXERR_INVALIDHNDL);
  EXPECT_EQ(MetNext(metadata), DBXERR_EOF);
  EXPECT_EQ(MetCloseSchema(metadata), DBXERR_NONE);
  EXPECT_EQ(MetCloseSchema(metadata), DBXERR_NONE) << "twice is fine";
  EXPECT_EQ(MetFree(metadata), DBXERR_NONE);
  EXPECT_EQ(MetCloseSchema(metadata), DBXERR_INVALIDHNDL) << "freed";
}

TEST_F(FlatTest, MetOpenSchemaRefusesKindsOutsideZeroToFive) {
  Connect();
  int32_t metadata = -1;
  ASSERT_EQ(ConGetMetadata(connection_, &metadata), DBXERR_NONE);
  for (int32_t kind : {6, -1, 100}) {
    EXPECT_EQ(MetOpenSchema(metadata, kind, "", "", "", "", 0), DBXERR_INVALIDHNDL) << kind;
  }
  EXPECT_EQ(MetNext(metadata), DBXERR_EOF) << "no open result";
  EXPECT_EQ(MetFree(metadata), DBXERR_NONE);
}

// ---- Connections -------------------------------------------------------------------

TEST_F(FlatTest, ConInitReportsTheBinding) {
  EXPECT_EQ(ConInit(0, 0), DBXERR_NONE);
  EXPECT_EQ(ConInit(-1, 12345), DBXERR_NONE) << "its arguments have no effect";
  EXPECT_EQ(ConExit(), DBXERR_NONE);
}

TEST_F(FlatTest, ConInitFailsWhenARequiredEntryIsMissing) {
  server_.reset();
  fake_.RemoveLibrary("cwbsy.dll");
  fake_.Bind();
  EXPECT_EQ(ConInit(0, 0), DBXERR_INVALIDHNDL);
}

TEST_F(FlatTest, ConTransactKinds) {
  Connect();
  EXPECT_EQ(ConTransact(connection_, 3, 1), DBXERR_INVALIDTXNID);
  EXPECT_EQ(ConTransact(connection_, 0, 1), DBXERR_INVALIDTXNID);
  EXPECT_EQ(ConTransact(connection_, 2, 1), DBXERR_NOTSUPPORTED) << "no open transaction";
  EXPECT_EQ(ConTransact(connection_, 4, 1), DBXERR_NOTSUPPORTED);
  ASSERT_EQ(ConTransact(connection_, 1, 7), DBXERR_NONE) << Error();
  EXPECT_EQ(ConTransact(connection_, 1, 8), DBXERR_NOTSUPPORTED) << "already open";
  EXPECT_EQ(ConTransact(connection_, 2, 8), DBXERR_INVALIDTXNID) << "not the open one";
  EXPECT_EQ(ConTransact(connection_, 2, 7), DBXERR_NONE) << Error();
  ASSERT_EQ(ConTransact(connection_, 1, 9), DBXERR_NONE) << Error();
  EXPECT_EQ(ConTransact(connection_, 4, 9), DBXERR_NONE) << Error();
}

TEST_F(FlatTest, ConGetConnErrorCutsToTheMaximumAndEmptiesTheText) {
  const auto fail_connect = [this] {
    fake_.On("cwbDB_StartServer", [](FakeCall& call) {
      call.AddErrorText("Database server cannot be contacted.");
      return 6001u;
    });
    EXPECT_EQ(ConConnect(connection_, "SYS1", "USER1", "secret99"), DBXERR_DRIVERERROR);
  };
  fail_connect();
  const std::string full = Error();
  ASSERT_GT(full.size(), 10u);
  EXPECT_THAT(full, HasSubstr("cwbDB_StartServer"));

  fail_connect();
  char buffer[32];
  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(ConGetConnError(connection_, buffer, 10), DBXERR_NONE);
  EXPECT_EQ(std::string(buffer), full.substr(0, 10));
  EXPECT_EQ(buffer[11], 'x') << "max length + 1 bytes at most";

  std::memset(buffer, 'x', sizeof buffer);
  EXPECT_EQ(ConGetConnError(connection_, buffer, 10), DBXERR_NONE);
  EXPECT_STREQ(buffer, "") << "the kept text is gone";
  EXPECT_EQ(ConGetConnError(connection_, nullptr, 10), DBXERR_INVALIDPARAM);
}

TEST_F(FlatTest, ConSetOptionsAppliesKeywordParameters) {
  EXPECT_EQ(ConSetOptions(connection_, "TRIMCHAR=1;LIBS=A,B"), DBXERR_NONE);
  EXPECT_EQ(ConSetOptions(connection_, nullptr), DBXERR_NONE);
  EXPECT_EQ(ConSetOptions(connection_, "SERVERCHARSET=abc"), DBXERR_INVALIDHNDL)
      << "a failure inside becomes 4";
  EXPECT_THAT(Error(), HasSubstr("'abc' is not a valid integer value")) << "and keeps its text";
}

// COMMIT and AUTOCOMMIT choose the unit of work the next connect asks for;
// without them the defaults stay (no commitment control, auto-commit on).
TEST_F(FlatTest, ConSetOptionsChoosesCommitmentControlAndAutoCommit) {
  struct Case {
    const char* parameters;
    const char* commitment;  // cwbDB_SetCommitmentControl's level
    const char* auto_commit;
  };
  for (const Case& c : {Case{"", "0", "1"}, Case{"COMMIT=*CS;AUTOCOMMIT=FALSE", "1", "0"},
                        Case{"commit=chg/autocommit=false", "2", "0"},
                        Case{"COMMIT= *all ;AUTOCOMMIT", "3", "1"},
                        Case{"COMMIT=*NONE;AUTOCOMMIT=TRUE", "0", "1"}}) {
    SCOPED_TRACE(c.parameters);
    int32_t connection = -1;
    ASSERT_EQ(ConAlloc(&connection), DBXERR_NONE);
    ASSERT_EQ(ConSetOptions(connection, c.parameters), DBXERR_NONE);
    fake_.ClearCalls();
    ASSERT_EQ(ConConnect(connection, "SYS1", "USER1", "secret99"), DBXERR_NONE);
    const auto level = fake_.CallTexts("cwbDB_SetCommitmentControl");
    const auto auto_commit = fake_.CallTexts("cwbDB_SetAutoCommit");
    ASSERT_EQ(level.size(), 1u);
    ASSERT_EQ(auto_commit.size(), 1u);
    EXPECT_THAT(level[0], HasSubstr(std::string(", ") + c.commitment + ", "));
    EXPECT_THAT(auto_commit[0], HasSubstr(std::string(", ") + c.auto_commit + ", "));
    EXPECT_EQ(ConFree(connection), DBXERR_NONE);
  }
  // A level that does not exist: 4, its text, and what came before applied.
  EXPECT_EQ(ConSetOptions(connection_, "TRIMCHAR;COMMIT=*RR;AUTOCOMMIT=FALSE"), DBXERR_INVALIDHNDL);
  EXPECT_THAT(Error(), HasSubstr("COMMIT=*RR names no commitment control level"));
  fake_.ClearCalls();
  ASSERT_EQ(ConConnect(connection_, "SYS1", "USER1", "secret99"), DBXERR_NONE);
  EXPECT_THAT(fake_.CallTexts("cwbDB_SetCommitmentControl"), ElementsAre(HasSubstr(", 0, ")));
  EXPECT_THAT(fake_.CallTexts("cwbDB_SetAutoCommit"), ElementsAre(HasSubstr(", 1, ")))
      << "the parse ended at the bad level";
}

// ---- Commands -------------------------------------------------------------------------

TEST_F(FlatTest, CmdSetOptionStoredProcedureAndTheInfoForOthers) {
  Connect();
  const int32_t command = NewCommand();
  std::vector<std::pair<std::string, std::string>> boxes;
  platform::SetMessageBoxSinkForTesting([&boxes](std::string_view caption, std::string_view text) {
    boxes.emplace_back(caption, text);
  });
  EXPECT_EQ(CmdSetOption(command, 19, 1), DBXERR_NONE);
  EXPECT_TRUE(boxes.empty());
  EXPECT_EQ(CmdSetOption(command, 0, 1), DBXERR_NOTSUPPORTED);
  EXPECT_EQ(CmdSetOption(command, 7, 1), DBXERR_NOTSUPPORTED) << "only the flat number 19";
  platform::SetMessageBoxSinkForTesting(nullptr);
  ASSERT_EQ(boxes.size(), 2u);
  EXPECT_EQ(boxes[0].first, "Info");
  EXPECT_EQ(boxes[0].second, "set unsupported SQLCommandOption");

  Describe();
  int32_t columns = -1;
  ASSERT_EQ(CmdPrepare(command, "P1", 0, &columns), DBXERR_NONE) << Error();
  EXPECT_EQ(columns, 0);
  EXPECT_THAT(fake_.CallTexts("cwbDB_SetStatementText"),
              testing::Contains(HasSubstr("CALL \"P1\"")));
}

TEST_F(FlatTest, CmdPrepareWritesTheColumnCount) {
  Connect();
  const int32_t command = NewCommand();
  Describe({{FakeColumn{.name = "A"}, FakeColumn{.name = "B"}, FakeColumn{.name = "C"}}, {}});
  int32_t columns = -1;
  ASSERT_EQ(CmdPrepare(command, "SELECT A, B, C FROM T", 0, &columns), DBXERR_NONE) << Error();
  EXPECT_EQ(columns, 3);
  Describe();
  ASSERT_EQ(CmdPrepare(command, "INSERT INTO T VALUES (1)", 0, &columns), DBXERR_NONE);
  EXPECT_EQ(columns, 0);
  columns = -1;
  EXPECT_EQ(CmdPrepare(command, std::string(40000, ' ').c_str(), 0, &columns), DBXERR_OUTOFRANGE);
  EXPECT_EQ(columns, -1) << "written only on success";
}

TEST_F(FlatTest, CmdExecuteWithAndWithoutAResultSet) {
  Connect();
  const int32_t command = NewCommand();
  IntegerRows({4, 5, 6});
  ASSERT_EQ(CmdPrepare(command, "SELECT ID FROM T", 0, nullptr), DBXERR_NONE);
  int32_t cursor = -7;
  ASSERT_EQ(CmdExecute(command, &cursor), DBXERR_NONE) << Error();
  ASSERT_GE(cursor, 0);
  EXPECT_EQ(ReadAll(cursor), (std::vector<int32_t>{4, 5, 6}));

  Describe();
  server_->rows_affected = 2;
  ASSERT_EQ(CmdPrepare(command, "INSERT INTO T VALUES (1), (2)", 0, nullptr), DBXERR_NONE);
  int32_t none = -7;
  ASSERT_EQ(CmdExecute(command, &none), DBXERR_NONE) << Error();
  EXPECT_GE(none, 0);
  EXPECT_EQ(CurNext(none), DBXERR_INVALIDHNDL) << "the handle names no cursor";
  uint32_t rows = 0;
  EXPECT_EQ(CmdRowsAffected(command, &rows), DBXERR_NONE);
  EXPECT_EQ(rows, 2u);
}

TEST_F(FlatTest, AFailingExecutionAnswersFourKeepsItsTextAndLeavesTheHandle) {
  Connect();
  const int32_t command = NewCommand();
  Describe();
  ASSERT_EQ(CmdPrepare(command, "INSERT INTO T VALUES (1)", 0, nullptr), DBXERR_NONE);
  fake_.On("cwbDB_Execute", [](FakeCall& call) {
    call.fake().SetHostError(call.Arg<cwb_Handle>(0), 2, -803, "SQL0803",
                             "Duplicate key value specified.");
    return static_cast<uint32_t>(CWB_RC_SQL_ERROR);
  });
  int32_t cursor = -7;
  EXPECT_EQ(CmdExecute(command, &cursor), DBXERR_INVALIDHNDL);
  EXPECT_EQ(cursor, -7);
  char buffer[512] = "x";
  EXPECT_EQ(CmdGetError(command, buffer, 511), DBXERR_NONE);
  EXPECT_THAT(buffer, HasSubstr("cwbDB_Execute returned error code"));
  EXPECT_THAT(buffer, HasSubstr("SQL0803"));
  EXPECT_EQ(CmdGetError(command, buffer, 511), DBXERR_NONE);
  EXPECT_STREQ(buffer, "") << "reading the text empties it";
  // Executing an unprepared command fails the same way, and says why
  // through the connection too.
  const int32_t fresh = NewCommand();
  EXPECT_EQ(CmdExecute(fresh, &cursor), DBXERR_INVALIDHNDL);
  EXPECT_EQ(cursor, -7);
  EXPECT_NE(Error(), "");
}

TEST_F(FlatTest, AFailingCatalogQueryAnswersFourAndKeepsItsText) {
  Connect();
  int32_t metadata = -1;
  ASSERT_EQ(ConGetMetadata(connection_, &metadata), DBXERR_NONE);
  Describe({{FakeColumn{.name = "TABLE_NAME"}}, {}});
  fake_.On("cwbDB_Open", [](FakeCall& call) {
    call.fake().SetHostError(call.Arg<cwb_Handle>(0), 2, -551, "SQL0551");
    return static_cast<uint32_t>(CWB_RC_SQL_ERROR);
  });
  EXPECT_EQ(MetOpenSchema(metadata, DBXFLAT_SCHEMA_TABLES, "", "", "T%", "", 1),
            DBXERR_INVALIDHNDL);
  EXPECT_THAT(Error(), HasSubstr("cwbDB_Open returned error code"));
  EXPECT_EQ(MetNext(metadata), DBXERR_EOF);
  EXPECT_EQ(MetFree(metadata), DBXERR_NONE);
}

TEST_F(FlatTest, EachCommandKeepsOneCursorHandleAcrossExecutions) {
  Connect();
  const int32_t first = NewCommand();
  const int32_t second = NewCommand();
  IntegerRows({1});
  ASSERT_EQ(CmdPrepare(first, "SELECT ID FROM T", 0, nullptr), DBXERR_NONE);
  int32_t a = -1;
  ASSERT_EQ(CmdExecute(first, &a), DBXERR_NONE) << Error();
  IntegerRows({2});
  ASSERT_EQ(CmdPrepare(second, "SELECT ID FROM U", 0, nullptr), DBXERR_NONE);
  int32_t b = -1;
  ASSERT_EQ(CmdExecute(second, &b), DBXERR_NONE) << Error();
  EXPECT_NE(a, b);
  EXPECT_EQ(ReadAll(b), std::vector<int32_t>{2});

  const size_t slots = GetFlatTables()->cursors.SlotCount();
  for (int run = 0; run < 50; ++run) {
    IntegerRows({run, run + 1});
    ASSERT_EQ(CmdPrepare(first, "SELECT ID FROM T", 0, nullptr), DBXERR_NONE);
    int32_t again = -1;
    ASSERT_EQ(CmdExecute(first, &again), DBXERR_NONE) << Error();
    ASSERT_EQ(again, a) << "the command's handle names its newest result set";
    ASSERT_EQ(ReadAll(again), (std::vector<int32_t>{run, run + 1}));
  }
  EXPECT_EQ(GetFlatTables()->cursors.SlotCount(), slots) << "executions add no handles";
}

TEST_F(FlatTest, CmdFreeDestroysTheCommandAndItsCursorAndFreesBothHandles) {
  Connect();
  const int32_t kept = NewCommand();
  const int32_t command = NewCommand();
  IntegerRows({1, 2});
  ASSERT_EQ(CmdPrepare(command, "SELECT ID FROM T", 0, nullptr), DBXERR_NONE);
  int32_t cursor = -1;
  ASSERT_EQ(CmdExecute(command, &cursor), DBXERR_NONE) << Error();
  ASSERT_EQ(CurNext(cursor), DBXERR_NONE);
  const int live_requests = fake_.LiveCount(FakeHandleKind::kSqlRequest);
  const int live_data = fake_.LiveCount(FakeHandleKind::kData);

  ASSERT_EQ(CmdFree(command), DBXERR_NONE);
  EXPECT_EQ(fake_.CallCount("cwbDB_Close"), 1) << "the open cursor was closed";
  EXPECT_EQ(fake_.LiveCount(FakeHandleKind::kSqlRequest), live_requests - 1);
  EXPECT_LT(fake_.LiveCount(FakeHandleKind::kData), live_data) << "its row buffers went too";
  int32_t value = 0, is_null = 0;
  EXPECT_EQ(CurNext(cursor), DBXERR_INVALIDHNDL);
  EXPECT_EQ(CurGetInt32(cursor, 1, &value, &is_null), DBXERR_INVALIDHNDL);
  EXPECT_EQ(CmdPrepare(command, "SELECT 1", 0, nullptr), DBXERR_INVALIDHNDL);
  EXPECT_EQ(CmdFree(command), DBXERR_NONE) << "a second free finds nothing";
  EXPECT_EQ(CmdFree(kNameless), DBXERR_NONE);

  // Both handles are free for reuse; the other command and the connection
  // are untouched.
  EXPECT_EQ(NewCommand(), command);
  IntegerRows({7});
  ASSERT_EQ(CmdPrepare(kept, "SELECT ID FROM T", 0, nullptr), DBXERR_NONE);
  int32_t again = -1;
  ASSERT_EQ(CmdExecute(kept, &again), DBXERR_NONE) << Error();
  EXPECT_EQ(again, cursor);
  EXPECT_EQ(ReadAll(again), std::vector<int32_t>{7});
}

TEST_F(FlatTest, ConFreeTakesCommandsAndCursorsAlongAndDetachesMetadata) {
  int32_t other = -1;
  ASSERT_EQ(ConAlloc(&other), DBXERR_NONE);
  ASSERT_EQ(ConConnect(other, "SYS1", "USER1", "secret99"), DBXERR_NONE);
  int32_t command = -1;
  ASSERT_EQ(ConGetCommand(other, &command), DBXERR_NONE);
  int32_t metadata = -1;
  ASSERT_EQ(ConGetMetadata(other, &metadata), DBXERR_NONE);
  IntegerRows({1, 2});
  ASSERT_EQ(CmdPrepare(command, "SELECT ID FROM T", 0, nullptr), DBXERR_NONE);
  int32_t cursor = -1;
  ASSERT_EQ(CmdExecute(command, &cursor), DBXERR_NONE);
  ASSERT_EQ(CurNext(cursor), DBXERR_NONE);
  const int live_requests = fake_.LiveCount(FakeHandleKind::kSqlRequest);

  ASSERT_EQ(ConFree(other), DBXERR_NONE);
  EXPECT_LT(fake_.LiveCount(FakeHandleKind::kSqlRequest), live_requests)
      << "the command's request went with it";
  int32_t value = 0, is_null = 0;
  EXPECT_EQ(CurNext(cursor), DBXERR_INVALIDHNDL);
  EXPECT_EQ(CurGetInt32(cursor, 1, &value, &is_null), DBXERR_INVALIDHNDL);
  EXPECT_EQ(CmdPrepare(command, "SELECT 1", 0, nullptr), DBXERR_INVALIDHNDL);
  EXPECT_EQ(MetOpenSchema(metadata, 0, "", "", "", "", 0), DBXERR_INVALIDHNDL);
  EXPECT_EQ(MetNext(metadata), DBXERR_EOF);
  EXPECT_EQ(MetFree(metadata), DBXERR_NONE);
}

// ---- Parameters ------------------------------------------------------------------------

class FlatParameterTest : public FlatTest {
 protected:
  // A procedure P1 with an input INTEGER, an output INTEGER, an
  // input/output DECIMAL(5,2), an output DOUBLE and an output CHAR(4); the
  // execution returns 42, 12.50, 3.5 and WXYZ.
  int32_t PreparedCall() {
    Connect();
    const int32_t command = NewCommand();
    Describe();
    server_->markers = {
        FakeColumn{.name = "I"},
        FakeColumn{.name = "O", .input = false},
        FakeColumn{.name = "IO",
                   .host_type = CWB_PC_PACKED,
                   .sql_type = CWB_SQL_DECIMAL,
                   .host_length = 3,
                   .sql_length = 3,
                   .precision = 5,
                   .scale = 2,
                   .input_output = true},
        FakeColumn{.name = "D",
                   .host_type = CWB_PC_DOUBLE,
                   .sql_type = CWB_SQL_FLOAT,
                   .host_length = 8,
                   .sql_length = 8,
                   .input = false},
        FakeColumn{.name = "S",
                   .host_type = CWB_PC_STRING,
                   .sql_type = CWB_SQL_CHAR,
                   .host_length = 4,
                   .sql_length = 4,
                   .ccsid = 37,
                   .input = false},
    };
    server_->output_data = Be32(0) + Be32(42) + std::string{'\x01', '\x25', '\x0f'} +
                           Be64(0x400c000000000000ull) + Ebcdic("WXYZ");
    server_->output_indicators = Indicators("00000");
    EXPECT_EQ(CmdSetOption(command, 19, 1), DBXERR_NONE);
    EXPECT_EQ(CmdPrepare(command, "P1", 5, nullptr), DBXERR_NONE) << Error();
    return command;
  }
};

TEST_F(FlatParameterTest, GettersReadOutputValuesAndRefuseInputOnlyMarkers) {
  const int32_t command = PreparedCall();
  int32_t cursor = -1;
  ASSERT_EQ(CmdExecute(command, &cursor), DBXERR_NONE) << Error();
  int32_t v32 = 0;
  EXPECT_EQ(CmdGetParameterInt32(command, 0, 0, &v32, 0), DBXERR_INVALIDPARAM) << "input only";
  EXPECT_EQ(CmdGetParameterInt32(command, 1, 0, &v32, -1), DBXERR_NONE);
  EXPECT_EQ(v32, 42);
  int16_t v16 = 0;
  EXPECT_EQ(CmdGetParameterInt16(command, 1, 0, &v16, 0), DBXERR_NONE);
  EXPECT_EQ(v16, 42);
  int64_t v64 = 0;
  EXPECT_EQ(CmdGetParameterInt64(command, 1, 0, &v64, 0), DBXERR_NONE);
  EXPECT_EQ(v64, 42);
  EXPECT_EQ(CmdGetParameterBool(command, 1, 0, &v32, 0), DBXERR_INVALIDXLATION)
      << "no value reads as fldBOOL";
  double d = 0;
  EXPECT_EQ(CmdGetParameterDouble(command, 3, 0, &d, 0), DBXERR_NONE);
  EXPECT_EQ(d, 3.5);
  d = 0;
  EXPECT_EQ(CmdGetParameterFloat(command, 3, 0, &d, 0), DBXERR_NONE);
  EXPECT_EQ(d, 3.5);
  char text[16] = "xxxxxxxxxxxxxxx";
  EXPECT_EQ(CmdGetParameterString(command, 4, 0, text, sizeof text, 0), DBXERR_NONE);
  EXPECT_STREQ(text, "WXYZ");
  // A buffer shorter than the value still ends in a NUL inside it.
  char cut[8] = "xxxxxxx";
  EXPECT_EQ(CmdGetParameterString(command, 4, 0, cut, 3, 0), DBXERR_NONE);
  EXPECT_STREQ(cut, "WX");
  EXPECT_EQ(cut[3], 'x') << "nothing beyond the buffer length";
  char decimal[16] = "xxxxxxxxxxxxxxx";
  EXPECT_EQ(CmdGetParameterDecimal(command, 2, 0, decimal, 15, 0), DBXERR_NONE);
  EXPECT_STREQ(decimal, "12.50");
  EXPECT_EQ(CmdGetParameterDecimal(command, 2, 0, decimal, 2, 0), DBXERR_NONE);
  EXPECT_STREQ(decimal, "12") << "at most max length characters";
  EXPECT_EQ(CmdGetParameterInt32(command, 5, 0, &v32, 0), DBXERR_INVALIDPARAM) << "no 6th marker";
  EXPECT_EQ(CmdGetParameterInt32(command, -1, 0, &v32, 0), DBXERR_INVALIDPARAM);
  EXPECT_EQ(CmdGetParameterInt32(command, 1, 0, nullptr, 0), DBXERR_INVALIDPARAM);
}

TEST_F(FlatParameterTest, SettersJudgeOnlyTheDecimalTextThemselves) {
  const int32_t command = PreparedCall();
  EXPECT_EQ(CmdSetParameterDecimal(command, 2, 0, 3, 8, 0, 5, 2, 0, "12,5", 0), DBXERR_INVALIDHNDL);
  EXPECT_EQ(CmdSetParameterDecimal(command, 2, 0, 3, 8, 0, 5, 2, 0, nullptr, 0),
            DBXERR_INVALIDHNDL);
  EXPECT_NE(CmdSetParameterDecimal(command, 2, 0, 3, 8, 0, 5, 2, 0, nullptr, -1),
            DBXERR_INVALIDHNDL)
      << "a NULL needs no text";
  EXPECT_NE(CmdSetParameterDecimal(command, 2, 0, 3, 8, 0, 5, 2, 0, "12.5", 0), DBXERR_INVALIDHNDL);
  EXPECT_NE(CmdSetParameterInt32(command, 0, 0, 1, 4, 0, 0, 0, 0, 7, 0), DBXERR_INVALIDHNDL);
}

// Each setter hands on its own value (the 32-bit or 64-bit argument, the
// text, the TBcd made from the decimal text), with the marker counted from 0.
TEST_F(FlatTest, SettersHandTheirValuesToTheMarkers) {
  Connect();
  const int32_t command = NewCommand();
  Describe();
  server_->markers = {
      FakeColumn{.name = "A"},
      FakeColumn{.name = "P",
                 .host_type = CWB_PC_PACKED,
                 .sql_type = CWB_SQL_DECIMAL,
                 .host_length = 3,
                 .sql_length = 3,
                 .precision = 5,
                 .scale = 1},
      FakeColumn{.name = "D",
                 .host_type = CWB_PC_DOUBLE,
                 .sql_type = CWB_SQL_FLOAT,
                 .host_length = 8,
                 .sql_length = 8},
      FakeColumn{.name = "S",
                 .host_type = CWB_PC_SHORT,
                 .sql_type = CWB_SQL_SMALLINT,
                 .host_length = 2,
                 .sql_length = 2},
      FakeColumn{.name = "B",
                 .host_type = CWB_PC_BIGINT,
                 .sql_type = CWB_SQL_BIGINT,
                 .host_length = 8,
                 .sql_length = 8,
                 .precision = 19},
      FakeColumn{.name = "V",
                 .host_type = CWB_PC_VARSTRING,
                 .sql_type = CWB_SQL_VARCHAR,
                 .host_length = 12,
                 .sql_length = 10,
                 .ccsid = 37},
  };
  ASSERT_EQ(CmdPrepare(command, "INSERT INTO T VALUES (?, ?, ?, ?, ?, ?)", 6, nullptr), DBXERR_NONE)
      << Error();
  EXPECT_EQ(CmdSetParameterInt32(command, 0, 0, 1, DBXFLAT_INT32, 0, 0, 0, 0, -2, 0), 0);
  EXPECT_EQ(CmdSetParameterDecimal(command, 1, 0, 1, DBXFLAT_DECIMAL, 0, 3, 1, 0, "12.5", 0), 0)
      << Error();
  EXPECT_EQ(CmdSetParameterDouble(command, 2, 0, 1, DBXFLAT_DOUBLE, 0, 0, 0, 0, 3.5, 0), 0)
      << Error();
  EXPECT_EQ(CmdSetParameterInt16(command, 3, 0, 1, DBXFLAT_INT16, 0, 0, 0, 0, -3, 0), 0);
  EXPECT_EQ(CmdSetParameterInt64(command, 4, 0, 1, DBXFLAT_INT64, 0, 0, 0, 0, 3000000000LL, 0), 0);
  EXPECT_EQ(CmdSetParameterString(command, 5, 0, 1, DBXFLAT_STRING, 0, 2, 0, 0, "ab", 0), 0)
      << Error();
  const TTarnSQLCommand& c = *GetFlatTables()->commands.Lookup(command)->command;
  const std::string data(reinterpret_cast<const char*>(c.ParamData().data()), c.ParamData().size());
  const std::string want = Be32(static_cast<uint32_t>(-2)) + std::string{'\x00', '\x12', '\x5f'} +
                           Be64(0x400c000000000000ull) + Be16(static_cast<uint16_t>(-3)) +
                           Be64(3000000000ull) + Be16(2) + Ebcdic("ab");
  ASSERT_GE(data.size(), want.size());
  EXPECT_EQ(data.substr(0, want.size()), want);
  for (int16_t indicator : c.ParamIndicators()) EXPECT_EQ(indicator, 0);
  EXPECT_EQ(CmdSetParameterInt32(command, 0, 0, 1, DBXFLAT_INT32, 0, 0, 0, 0, 0, -1), 0);
  EXPECT_EQ(c.ParamIndicators()[0], -1) << "a NULL";
}

// ---- Cursors ---------------------------------------------------------------------------

class FlatCursorTest : public FlatTest {
 protected:
  void SetUp() override {
    FlatTest::SetUp();
    Connect();
    const std::string decimal = {'\x01', '\x25', '\x0f'};  // 12.50 as DECIMAL(5,2)
    Describe({{FakeColumn{.name = "CODE",
                          .host_type = CWB_PC_STRING,
                          .sql_type = CWB_SQL_CHAR + 1,
                          .host_length = 4,
                          .sql_length = 4,
                          .ccsid = 37},
               FakeColumn{.name = "AMOUNT",
                          .host_type = CWB_PC_PACKED,
                          .sql_type = CWB_SQL_DECIMAL + 1,
                          .host_length = 3,
                          .sql_length = 3,
                          .precision = 5,
                          .scale = 2},
               FakeColumn{.name = "STAMP",
                          .host_type = CWB_PC_STRING,
                          .sql_type = CWB_SQL_TIMESTAMP + 1,
                          .host_length = 26,
                          .sql_length = 26,
                          .ccsid = 37},
               FakeColumn{.name = "RATE",
                          .host_type = CWB_PC_DOUBLE,
                          .sql_type = CWB_SQL_FLOAT + 1,
                          .host_length = 8,
                          .sql_length = 8},
               FakeColumn{.name = "N",
                          .host_type = CWB_PC_SHORT,
                          .sql_type = CWB_SQL_SMALLINT + 1,
                          .host_length = 2,
                          .sql_length = 2},
               FakeColumn{.name = "BIG",
                          .host_type = CWB_PC_BIGINT,
                          .sql_type = CWB_SQL_BIGINT + 1,
                          .host_length = 8,
                          .sql_length = 8,
                          .precision = 19}},
              {FakeBlock{Ebcdic("AB  ") + decimal + Ebcdic("2024-02-29-13.14.15.123456") +
                             Be64(0x400c000000000000ull) + Be16(static_cast<uint16_t>(-3)) +
                             Be64(3000000000ull),
                         Indicators("000000")}}});
    command_ = NewCommand();
    ASSERT_EQ(CmdPrepare(command_, "SELECT CODE, AMOUNT, STAMP, RATE, N, BIG FROM T", 0, nullptr),
              DBXERR_NONE)
        << Error();
    ASSERT_EQ(CmdExecute(command_, &cursor_), DBXERR_NONE) << Error();
  }
  int32_t command_ = -1;
  int32_t cursor_ = -1;
};

TEST_F(FlatCursorTest, ColumnTypesAreFlatCodes) {
  struct Want {
    int32_t column;
    uint16_t type;
    uint16_t subtype;
  };
  constexpr uint16_t kAny = 0xffff;  // the subtype is the column mapping's business
  // BIGINT is a 64-bit integer to the flat caller, asked about twice or not.
  for (const Want& w : {Want{1, 1, 51}, Want{2, 8, 0}, Want{3, 11, kAny}, Want{4, 6, 0},
                        Want{5, 3, 0}, Want{6, 5, 0}, Want{6, 5, 0}}) {
    uint16_t type = 99, subtype = 99;
    ASSERT_EQ(CurGetColumnType(cursor_, w.column, &type, &subtype), DBXERR_NONE) << w.column;
    EXPECT_EQ(type, w.type) << "column " << w.column;
    if (w.subtype != kAny) {
      EXPECT_EQ(subtype, w.subtype) << "column " << w.column;
    }
  }
  uint16_t type = 99, subtype = 99;
  EXPECT_EQ(CurGetColumnType(cursor_, 7, &type, &subtype), DBXERR_OUTOFRANGE);
  EXPECT_EQ(type, 99) << "mapped only on success";
}

TEST_F(FlatCursorTest, ColumnNamesAreCutAndCheckedAgainstTheColumnCount) {
  char name[16];
  ASSERT_EQ(CurGetColumnName(cursor_, 2, name, 15), DBXERR_NONE);
  EXPECT_STREQ(name, "AMOUNT");
  ASSERT_EQ(CurGetColumnName(cursor_, 2, name, 3), DBXERR_NONE);
  EXPECT_STREQ(name, "AMO");
  std::strcpy(name, "keep");
  EXPECT_EQ(CurGetColumnName(cursor_, 0, name, 15), DBXERR_OUTOFRANGE);
  EXPECT_EQ(CurGetColumnName(cursor_, 7, name, 15), DBXERR_OUTOFRANGE);
  EXPECT_EQ(CurGetColumnTypeName(cursor_, 7, name, 15), DBXERR_OUTOFRANGE);
  EXPECT_STREQ(name, "keep");
  uint32_t length = 0;
  EXPECT_EQ(CurGetColumnLength(cursor_, 1, &length), DBXERR_NONE);
  EXPECT_GE(length, 4u);
  int32_t nullable = 0;
  EXPECT_EQ(CurGetIsNull(cursor_, 2, &nullable), DBXERR_NONE);
  EXPECT_EQ(nullable, -1) << "an odd SQL type accepts nulls";
}

TEST_F(FlatCursorTest, GettersReadTheRow) {
  ASSERT_EQ(CurNext(cursor_), DBXERR_NONE);
  char text[32];
  int32_t is_null = 5;
  ASSERT_EQ(CurGetString(cursor_, 1, text, &is_null), DBXERR_NONE);
  EXPECT_STREQ(text, "AB  ");
  EXPECT_EQ(is_null, 0);
  char decimal[80] = {};
  ASSERT_EQ(CurGetDecimalAsString(cursor_, 2, decimal, &is_null), DBXERR_NONE);
  EXPECT_STREQ(decimal, "12.50");
  double d = 0;
  ASSERT_EQ(CurGetDouble(cursor_, 4, &d, &is_null), DBXERR_NONE);
  EXPECT_EQ(d, 3.5);
  d = 0;
  ASSERT_EQ(CurGetFloat(cursor_, 4, &d, &is_null), DBXERR_NONE);
  EXPECT_EQ(d, 3.5) << "a 64-bit double as well";
  int16_t n16 = 0;
  ASSERT_EQ(CurGetInt16(cursor_, 5, &n16, &is_null), DBXERR_NONE);
  EXPECT_EQ(n16, -3);
  int32_t n32 = 0;
  ASSERT_EQ(CurGetInt32(cursor_, 5, &n32, &is_null), DBXERR_NONE);
  EXPECT_EQ(n32, -3);
  int64_t n64 = 0;
  ASSERT_EQ(CurGetInt64(cursor_, 5, &n64, &is_null), DBXERR_NONE);
  EXPECT_EQ(n64, -3);
  ASSERT_EQ(CurGetInt64(cursor_, 6, &n64, &is_null), DBXERR_NONE);
  EXPECT_EQ(n64, 3000000000LL);
  EXPECT_EQ(CurGetDecimalAsString(cursor_, 2, nullptr, &is_null), DBXERR_INVALIDPARAM);
  EXPECT_EQ(CurNext(cursor_), DBXERR_EOF);
}

// The longest decimal text a column can give (DECIMAL(63,63), negative)
// fits the header's bound exactly as a heap buffer of that size: a write
// past it is a sanitizer error.
TEST_F(FlatTest, DecimalTextStaysInsideTheHeaderBound) {
  Connect();
  std::string packed(31, '\x99');
  packed += '\x9d';  // 63 nines and the minus sign
  Describe({{FakeColumn{.name = "D",
                        .host_type = CWB_PC_PACKED,
                        .sql_type = CWB_SQL_DECIMAL,
                        .host_length = 32,
                        .sql_length = 32,
                        .precision = 63,
                        .scale = 63}},
            {FakeBlock{packed}}});
  const int32_t command = NewCommand();
  ASSERT_EQ(CmdPrepare(command, "SELECT D FROM T", 0, nullptr), DBXERR_NONE) << Error();
  int32_t cursor = -1;
  ASSERT_EQ(CmdExecute(command, &cursor), DBXERR_NONE) << Error();
  ASSERT_EQ(CurNext(cursor), DBXERR_NONE);
  auto buffer = std::make_unique<char[]>(DBXFLAT_DECIMAL_TEXT_SIZE);
  int32_t is_null = 5;
  ASSERT_EQ(CurGetDecimalAsString(cursor, 1, buffer.get(), &is_null), DBXERR_NONE) << Error();
  EXPECT_EQ(is_null, 0);
  EXPECT_EQ(std::string(buffer.get()), "-0." + std::string(63, '9'));
  EXPECT_LE(std::strlen(buffer.get()) + 1, 63u + 4u) << "precision + 4 bytes hold the column's text";
}

}  // namespace
}  // namespace dbx::test

namespace dbx::test {
namespace {

// Null texts and out arguments on valid handles: a clear result, never a
// crash.
TEST_F(FlatCursorTest, NullArgumentsGetAResultNotACrash) {
  ASSERT_EQ(CurNext(cursor_), DBXERR_NONE);
  int32_t is_null = 0;
  const std::vector<std::pair<const char*, std::function<int32_t()>>> calls = {
      {"ConGetConnError", [&] { return ConGetConnError(connection_, nullptr, 5); }},
      {"ConGetMetadata", [&] { return ConGetMetadata(connection_, nullptr); }},
      {"CmdPrepare", [&] { return CmdPrepare(command_, nullptr, 0, nullptr); }},
      {"CmdRowsAffected", [&] { return CmdRowsAffected(command_, nullptr); }},
      {"CmdGetError", [&] { return CmdGetError(command_, nullptr, 5); }},
      {"CmdSetParameterString",
       [&] { return CmdSetParameterString(command_, 0, 0, 1, 1, 0, 1, 0, 0, nullptr, 0); }},
      {"CmdGetParameterString",
       [&] { return CmdGetParameterString(command_, 0, 0, nullptr, 10, 0); }},
      {"CmdGetParameterDecimal",
       [&] { return CmdGetParameterDecimal(command_, 0, 0, nullptr, 10, 0); }},
      {"CurGetColumnName", [&] { return CurGetColumnName(cursor_, 1, nullptr, 10); }},
      {"CurGetColumnType", [&] { return CurGetColumnType(cursor_, 1, nullptr, nullptr); }},
      {"CurGetColumnLength", [&] { return CurGetColumnLength(cursor_, 1, nullptr); }},
      {"CurGetIsNull", [&] { return CurGetIsNull(cursor_, 1, nullptr); }},
      {"CurGetInt16", [&] { return CurGetInt16(cursor_, 5, nullptr, &is_null); }},
      {"CurGetInt32", [&] { return CurGetInt32(cursor_, 5, nullptr, nullptr); }},
      {"CurGetInt64", [&] { return CurGetInt64(cursor_, 6, nullptr, nullptr); }},
      {"CurGetDouble", [&] { return CurGetDouble(cursor_, 4, nullptr, nullptr); }},
      {"CurGetString", [&] { return CurGetString(cursor_, 1, nullptr, nullptr); }},
      {"CurGetDecimalAsString",
       [&] { return CurGetDecimalAsString(cursor_, 2, nullptr, nullptr); }},
  };
  for (const auto& [name, call] : calls) {
    const int32_t r = call();
    EXPECT_NE(r, DBXERR_NONE) << name;
  }
  // The cursor handle is optional: the statement still runs.
  EXPECT_EQ(CmdExecute(command_, nullptr), DBXERR_NONE);
}

}  // namespace
}  // namespace dbx::test
