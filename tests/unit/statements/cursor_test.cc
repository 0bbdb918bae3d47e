// The cursor's column questions: the column check, getColumnType's rule for
// 64-bit integers, names, flags, options and GetInt64.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "statement_fixture.h"

namespace dbx::test {
namespace {

class CursorTest : public StatementTest {
 protected:
  void SetUp() override {
    StatementTest::SetUp();
    Connect();
    server_->result_sets.push_back(
        {{FakeColumn{.name = "ID", .sql_type = 497},
          FakeColumn{.name = "BIG",
                     .host_type = CWB_PC_BIGINT,
                     .sql_type = 492,
                     .host_length = 8,
                     .sql_length = 8,
                     .precision = 19},
          FakeColumn{.name = "NAME",
                     .host_type = CWB_PC_VARSTRING,
                     .sql_type = 448,
                     .host_length = 12,
                     .sql_length = 10,
                     .ccsid = 37}},
         {FakeBlock{Be32(1) + Be64(1ull << 40) + Be16(2) + Ebcdic("AB") + std::string(8, '\0')}}});
    TTarnSQLCommand& command = NewCommand();
    ASSERT_EQ(command.prepare("SELECT ID, BIG, NAME FROM T", 0), DBXERR_NONE) << TakeError();
    ASSERT_EQ(command.execute(cursor_.out()), DBXERR_NONE) << TakeError();
  }
  uint16_t TypeOf(uint16_t column) {
    uint16_t type = 0;
    uint16_t subtype = 77;
    EXPECT_EQ(cursor_->getColumnType(column, &type, &subtype), DBXERR_NONE);
    return type;
  }
  void NameOf(uint16_t column) {
    char name[64];
    EXPECT_EQ(cursor_->getColumnName(column, name), DBXERR_NONE);
  }
  CursorRef cursor_;
};

TEST_F(CursorTest, Int64IsReportedOnlyRightAfterItsName) {
  NameOf(2);
  EXPECT_EQ(TypeOf(2), fldINT64);
  EXPECT_EQ(TypeOf(2), fldINT32) << "a second question sees 32 bits";
  NameOf(2);
  EXPECT_EQ(TypeOf(1), fldINT32);
  EXPECT_EQ(TypeOf(2), fldINT32);
  // A failed check leaves the named column as it was.
  NameOf(2);
  uint16_t type = 0;
  uint16_t subtype = 0;
  EXPECT_EQ(cursor_->getColumnType(9, &type, &subtype), DBXERR_OUTOFRANGE);
  EXPECT_EQ(TypeOf(2), fldINT64);
}

TEST_F(CursorTest, ColumnNumbersAreChecked) {
  uint16_t count = 0;
  EXPECT_EQ(cursor_->getColumnCount(&count), DBXERR_NONE);
  EXPECT_EQ(count, 3);
  char name[8] = "xx";
  EXPECT_EQ(cursor_->getColumnName(0, name), DBXERR_OUTOFRANGE);
  EXPECT_EQ(cursor_->getColumnName(4, name), DBXERR_OUTOFRANGE);
  EXPECT_STREQ(name, "xx");
  int32_t flag = 5;
  EXPECT_EQ(cursor_->isAutoIncrement(4, &flag), DBXERR_OUTOFRANGE);
  EXPECT_EQ(cursor_->isReadOnly(0, &flag), DBXERR_OUTOFRANGE);
  EXPECT_EQ(flag, 5);
  int32_t blank = 0;
  int32_t value = 0;
  EXPECT_EQ(cursor_->getLong(4, &value, &blank), DBXERR_OUTOFRANGE);
}

TEST_F(CursorTest, NamesAndFlags) {
  uint16_t length = 0;
  EXPECT_EQ(cursor_->getColumnNameLength(1, &length), DBXERR_NONE);
  EXPECT_EQ(length, 3);
  int32_t flag = 0;
  EXPECT_EQ(cursor_->isNullable(1, &flag), DBXERR_NONE);
  EXPECT_EQ(flag, -1);
  EXPECT_EQ(cursor_->isNullable(2, &flag), DBXERR_NONE);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(cursor_->isAutoIncrement(1, &flag), DBXERR_NONE);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(cursor_->isReadOnly(1, &flag), DBXERR_NONE);
  EXPECT_EQ(flag, 0);
  EXPECT_EQ(cursor_->isSearchable(3, &flag), DBXERR_NONE);
  EXPECT_EQ(flag, -1);
  uint32_t column_length = 0;
  EXPECT_EQ(cursor_->getColumnLength(3, &column_length), DBXERR_NONE);
  EXPECT_EQ(column_length, 11u);
  int16_t precision = 0;
  EXPECT_EQ(cursor_->getColumnPrecision(2, &precision), DBXERR_NONE);
  EXPECT_EQ(precision, 8);
}

TEST_F(CursorTest, OptionsTouchNothing) {
  int32_t value = 0x5a5a;
  int16_t length = 77;
  EXPECT_EQ(cursor_->SetOption(1, 2), DBXERR_NONE);
  EXPECT_EQ(cursor_->GetOption(1, &value, 4, &length), DBXERR_NONE);
  EXPECT_EQ(value, 0x5a5a);
  EXPECT_EQ(length, 77);
}

TEST_F(CursorTest, GettersReadTheCurrentRow) {
  int32_t blank = 0;
  int64_t big = 0;
  EXPECT_EQ(cursor_.impl()->GetInt64(2, &big, &blank), DBXERR_NONE);
  EXPECT_EQ(blank, -1) << "no row before the first next";
  ASSERT_EQ(cursor_->next(), DBXERR_NONE);
  EXPECT_EQ(cursor_.impl()->GetInt64(2, &big, &blank), DBXERR_NONE);
  EXPECT_EQ(big, int64_t{1} << 40);
  int32_t small = 0;
  EXPECT_EQ(cursor_->getLong(2, &small, &blank), DBXERR_INVALIDXLATION);
  char text[16];
  EXPECT_EQ(cursor_->getString(3, text, &blank), DBXERR_NONE);
  EXPECT_STREQ(text, "AB");
  EXPECT_EQ(cursor_->getString(3, text, nullptr), DBXERR_INVALIDPARAM);
  EXPECT_EQ(cursor_->next(), DBXERR_EOF);
}

}  // namespace
}  // namespace dbx::test
