// The command object itself: options, the native handle, rows affected, the
// error operations, and a command whose connection went first.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "statement_fixture.h"
#include "param_name.h"

namespace dbx::test {
namespace {

class CommandTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    Connect();
  }
};

struct OptionCase {
  int32_t option;
  SQLResult set;
  SQLResult get;
};

class CommandOptionTest : public CommandTest, public ::testing::WithParamInterface<OptionCase> {};

TEST_P(CommandOptionTest, SetAndGet) {
  TTarnSQLCommand& command = NewCommand();
  EXPECT_EQ(command.SetOption(GetParam().option, 1), GetParam().set);
  int32_t value = 0x5a5a;
  int16_t length = 77;
  EXPECT_EQ(command.GetOption(GetParam().option, &value, 4, &length), GetParam().get);
  if (GetParam().get != DBXERR_NONE) {
    EXPECT_EQ(value, 0x5a5a);
    EXPECT_EQ(length, 77);
  }
}

INSTANTIATE_TEST_SUITE_P(Options, CommandOptionTest,
                         ::testing::Values(OptionCase{0, DBXERR_NONE, DBXERR_NOTSUPPORTED},
                                           OptionCase{1, DBXERR_NONE, DBXERR_NOTSUPPORTED},
                                           OptionCase{7, DBXERR_NONE, DBXERR_NOTSUPPORTED},
                                           OptionCase{10, DBXERR_NONE, DBXERR_NOTSUPPORTED},
                                           OptionCase{5, DBXERR_NOTSUPPORTED, DBXERR_NONE},
                                           OptionCase{2, DBXERR_NOTSUPPORTED, DBXERR_NOTSUPPORTED},
                                           OptionCase{-1, DBXERR_NOTSUPPORTED,
                                                      DBXERR_NOTSUPPORTED}),
                         ::dbxtest::CaseName());

TEST_F(CommandTest, NativeHandleWhateverTheMaximumLength) {
  TTarnSQLCommand& command = NewCommand();
  EXPECT_EQ(command.RowsetSize(), -1);
  int32_t value = 0x5a5a;
  int16_t length = 0;
  EXPECT_EQ(command.GetOption(kCommandNativeHandle, &value, 0, &length), DBXERR_NONE);
  EXPECT_EQ(value, 0);
  EXPECT_EQ(length, 4);
  server_->result_sets.push_back({{FakeColumn{.name = "ID"}}, {}});
  ASSERT_EQ(command.prepare("SELECT ID FROM T", 0), DBXERR_NONE);
  EXPECT_EQ(command.GetOption(kCommandNativeHandle, &value, 0, &length), DBXERR_NONE);
  EXPECT_EQ(static_cast<cwb_Handle>(value), command.RequestHandle());
  EXPECT_NE(value, 0);
}

TEST_F(CommandTest, RowsAffectedFollowsTheExecutions) {
  TTarnSQLCommand& command = NewCommand();
  uint32_t rows = 99;
  EXPECT_EQ(command.getRowsAffected(&rows), DBXERR_NONE);
  EXPECT_EQ(rows, 0u);
  EXPECT_EQ(command.getRowsAffected(nullptr), DBXERR_INVALIDPARAM);
}

TEST_F(CommandTest, PrepareBeforeConnectIsRefused) {
  TTarnSQLConnection* fresh = new TTarnSQLConnection(nullptr);
  fresh->AddRef();
  ISQLCommand* command = nullptr;
  ASSERT_EQ(fresh->getSQLCommand(&command), DBXERR_NONE);
  EXPECT_EQ(command->prepare("SELECT 1", 0), DBXERR_DRIVERERROR);
  int16_t length = 0;
  EXPECT_EQ(command->getErrorMessageLen(&length), DBXERR_NONE);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  EXPECT_EQ(command->getErrorMessage(text.data()), DBXERR_NONE);
  EXPECT_THAT(text, ::testing::HasSubstr("not connected"));
  EXPECT_EQ(fake_.CallCount("cwbDB_CreateSQLRequestHandle"), 0);
  command->Release();
  fresh->Release();
}

TEST_F(CommandTest, CommandWhoseConnectionWentFirstAnswersFour) {
  TTarnSQLConnection* fresh = new TTarnSQLConnection(nullptr);
  fresh->AddRef();
  ISQLCommand* command = nullptr;
  ASSERT_EQ(fresh->getSQLCommand(&command), DBXERR_NONE);
  fresh->Release();
  EXPECT_EQ(command->prepare("SELECT 1", 0), DBXERR_INVALIDHNDL);
  EXPECT_EQ(command->SetOption(0, 5), DBXERR_INVALIDHNDL);
  ISQLCursor* cursor = reinterpret_cast<ISQLCursor*>(1);
  EXPECT_EQ(command->execute(&cursor), DBXERR_INVALIDHNDL);
  EXPECT_EQ(cursor, nullptr);
  EXPECT_EQ(command->close(), DBXERR_INVALIDHNDL);
  int16_t length = 0;
  EXPECT_EQ(command->getErrorMessageLen(&length), DBXERR_INVALIDHNDL);
  command->Release();
}

}  // namespace
}  // namespace dbx::test
