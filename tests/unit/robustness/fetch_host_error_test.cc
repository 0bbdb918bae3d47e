// The end of a result set seen from the host's error class and return code of
// a fetch that raised nothing: the request's handler registers its fields
// once, before the first fetch, so that the last block (6037 with class 2 /
// 701) ends the data without one more, empty fetch.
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

std::string IntRows(int from, int to) {
  std::string rows;
  for (int v = from; v <= to; ++v) rows += Be32(static_cast<uint32_t>(v));
  return rows;
}

FakeBlock LastBlock(std::string rows, int32_t code = 701) {
  return FakeBlock(std::move(rows), "", CWB_RC_SQL_PARAMETER_WARNING, CWB_HOSTCLASS_SQL_PARAMETER,
                   code);
}

class FetchHostErrorTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    Connect();
  }
  // A prepared one-column query whose result sets are `sets` (one per
  // execution).
  TTarnSQLCommand& Prepared(std::vector<std::deque<FakeBlock>> sets, int32_t rowset = 0) {
    for (auto& blocks : sets) {
      server_->result_sets.push_back({{FakeColumn{.name = "ID"}}, std::move(blocks)});
    }
    TTarnSQLCommand& command = NewCommand();
    if (rowset > 0) {
      EXPECT_EQ(command.SetOption(kCommandRowsetSize, rowset), DBXERR_NONE);
    }
    EXPECT_EQ(command.prepare("SELECT ID FROM T", 0), DBXERR_NONE) << TakeError();
    fake_.ClearCalls();
    return command;
  }
  std::vector<int32_t> ReadAll(TTarnSQLCommand& command) {
    CursorRef cursor;
    EXPECT_EQ(command.execute(cursor.out()), DBXERR_NONE) << TakeError();
    std::vector<int32_t> values;
    SQLResult r;
    while ((r = cursor->next()) == DBXERR_NONE) {
      int32_t v = 0;
      int32_t blank = 0;
      EXPECT_EQ(cursor->getLong(1, &v, &blank), DBXERR_NONE);
      values.push_back(v);
    }
    EXPECT_EQ(r, DBXERR_EOF);
    EXPECT_EQ(cursor->next(), DBXERR_EOF) << "asked again after the last block";
    return values;
  }
};

TEST_F(FetchHostErrorTest, LastBlockOfACleanRequestEndsWithoutAnotherFetch) {
  TTarnSQLCommand& command = Prepared({{LastBlock(IntRows(1, 3))}});
  EXPECT_THAT(ReadAll(command), ElementsAre(1, 2, 3));
  EXPECT_EQ(fake_.CallCount("cwbDB_Fetch"), 1);
  // Registered once, before the fetch, with the request and the handler's
  // own fields and data handles.
  TcwbDBErrorHandler* handler = command.ErrorHandler();
  const std::string h = std::to_string(command.RequestHandle());
  EXPECT_THAT(CallsOf("cwbDB_ReturnHostErrorInfo"),
              ElementsAre("cwbDB_ReturnHostErrorInfo(" + h + ", *, *, " +
                          std::to_string(handler->MessageIdData()) + ", " +
                          std::to_string(handler->FirstTextData()) + ", " +
                          std::to_string(handler->SecondTextData()) + ", " +
                          std::to_string(handler->ErrorHandle()) + ")"));
  const std::vector<std::string> names = CallNames();
  const auto at = std::find(names.begin(), names.end(), "cwbDB_ReturnHostErrorInfo");
  ASSERT_GE(names.end() - at, 4);
  EXPECT_THAT(std::vector<std::string>(at, at + 4),
              ElementsAre("cwbDB_ReturnHostErrorInfo", "cwbDB_SetCursorNameA", "cwbDB_ReturnData",
                          "cwbDB_Fetch"));
}

TEST_F(FetchHostErrorTest, ManyBlocksAndExecutionsRegisterOnce) {
  TTarnSQLCommand& command =
      Prepared({{FakeBlock(IntRows(1, 2)), FakeBlock(IntRows(3, 4)), LastBlock(IntRows(5, 5))},
                {LastBlock(IntRows(6, 6), 700)}},
               2);
  EXPECT_THAT(ReadAll(command), ElementsAre(1, 2, 3, 4, 5));
  EXPECT_EQ(fake_.CallCount("cwbDB_Fetch"), 3) << "a clean block asks for more";
  server_->result_sets.pop_front();
  EXPECT_THAT(ReadAll(command), ElementsAre(6));
  EXPECT_EQ(fake_.CallCount("cwbDB_Fetch"), 4) << "class 2 / 700 is a last block too";
  EXPECT_EQ(fake_.CallCount("cwbDB_ReturnHostErrorInfo"), 1);
}

TEST_F(FetchHostErrorTest, NoDataAndEmptyAnswersStillEndTheData) {
  TTarnSQLCommand& command =
      Prepared({{FakeBlock(IntRows(1, 1)),
                 FakeBlock(IntRows(2, 2), "", CWB_RC_SQL_WARNING, CWB_HOSTCLASS_SQL, 100)}});
  EXPECT_THAT(ReadAll(command), ElementsAre(1, 2));
  EXPECT_EQ(fake_.CallCount("cwbDB_Fetch"), 2);
  // An empty result: one fetch answers "no data".
  server_->result_sets.pop_front();
  server_->result_sets.push_back({{FakeColumn{.name = "ID"}}, {}});
  fake_.ClearCalls();
  EXPECT_THAT(ReadAll(command), ElementsAre());
  EXPECT_EQ(fake_.CallCount("cwbDB_Fetch"), 2) << "an empty answer is asked again on next";
}

TEST_F(FetchHostErrorTest, AFailureReportedEarlierAlreadyRegistered) {
  TTarnSQLCommand& command = Prepared({{LastBlock(IntRows(1, 1))}});
  (void)command.ErrorHandler()->BuildMessage(6100, "cwbDB_Open");
  fake_.ClearCalls();
  EXPECT_THAT(ReadAll(command), ElementsAre(1));
  EXPECT_EQ(fake_.CallCount("cwbDB_ReturnHostErrorInfo"), 0);
  EXPECT_EQ(fake_.CallCount("cwbDB_Fetch"), 1);
}

TEST_F(FetchHostErrorTest, RefusedRegistrationFallsBackToOneFurtherFetch) {
  TTarnSQLCommand& command = Prepared({{LastBlock(IntRows(1, 2))}});
  fake_.Return("cwbDB_ReturnHostErrorInfo", CWB_RC_INVALID_HANDLE);
  EXPECT_THAT(ReadAll(command), ElementsAre(1, 2));
  // The empty answer ends the data, and the next after it asks again.
  EXPECT_EQ(fake_.CallCount("cwbDB_Fetch"), 3);
  EXPECT_EQ(TakeError(), "") << "a refused registration is no failure";
}

TEST_F(FetchHostErrorTest, TheConnectionsHandlerRegistersNothing) {
  TcwbDBErrorHandler handler(0);
  fake_.ClearCalls();
  handler.RegisterHostErrorInfo();
  EXPECT_EQ(fake_.CallCount("cwbDB_ReturnHostErrorInfo"), 0);
}

}  // namespace
}  // namespace dbx::test
