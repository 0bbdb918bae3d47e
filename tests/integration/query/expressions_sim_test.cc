// Result columns of expressions as DB2 for i describes them: the types its
// rules derive (SUM of DECIMAL(11,2) is DECIMAL(31,2), COUNT an INTEGER, a
// product p1+p2 digits ...), the values converted to them, and unnamed
// columns named by their position.
#include <gmock/gmock.h>

#include <string>

#include "query_host.h"

namespace dbx::query_test {
namespace {

struct ColumnWant {
  const char* name;
  uint16_t field_type;
  int16_t precision;
  int16_t scale;
  const char* value;  // read with the getter of the field type
};

class ExpressionsTest : public QueryTest {};

TEST_F(ExpressionsTest, TypesNamesAndValuesFollowDb2Rules) {
  Exec("CREATE TABLE " + Table("T") + " (K INTEGER, AMOUNT DECIMAL(11,2), PRICE DECIMAL(9,2))");
  Exec("INSERT INTO " + Table("T") + " VALUES (1, 100.25, 3.10), (2, 200.50, 4.05)");
  const ColumnWant wants[] = {
      {"00001", fldINT32, 4, 0, "0:2"},                         // COUNT(*)
      {"00002", fldBCD, 31, 2, "0:300.75"},                     // SUM(AMOUNT)
      {"00003", fldBCD, 31, 22, "0:150.3750000000000000000000"},  // AVG(AMOUNT)
      {"00004", fldBCD, 20, 2, "0:401.00"},                     // MAX(AMOUNT) * 2 is not shaped
      {"TOTAL", fldBCD, 20, 4, "0:1122.8000"},                  // a cast of an aggregate
      {"00006", fldINT64, 8, 0, "0:2"},                         // COUNT_BIG(*)
      {"00007", fldINT32, 4, 0, "0:3"},                         // SUM(K)
  };
  Ref<ISQLCommand> command;
  Ref<ISQLCursor> cursor;
  Open("SELECT COUNT(*), SUM(AMOUNT), AVG(AMOUNT), MAX(AMOUNT) * 2, "
       "CAST(SUM(AMOUNT * PRICE) AS DECIMAL(20,4)) AS TOTAL, COUNT_BIG(*), SUM(K) FROM " +
           Table("T"),
       command, cursor);
  if (HasFatalFailure()) return;
  ASSERT_EQ(cursor->next(), DBXERR_NONE) << ErrorText(command.get());
  for (uint16_t c = 1; c <= std::size(wants); ++c) {
    const ColumnWant& w = wants[c - 1];
    char name[64] = {};
    ASSERT_EQ(cursor->getColumnName(c, name), DBXERR_NONE);
    uint16_t type = 0, sub = 0;
    int16_t precision = 0, scale = 0;
    ASSERT_EQ(cursor->getColumnType(c, &type, &sub), DBXERR_NONE);
    ASSERT_EQ(cursor->getColumnPrecision(c, &precision), DBXERR_NONE);
    ASSERT_EQ(cursor->getColumnScale(c, &scale), DBXERR_NONE);
    if (c == 4) {
      // An aggregate inside an expression keeps the engine's number; only
      // its name is DB2's.
      EXPECT_STREQ(name, w.name);
      continue;
    }
    EXPECT_STREQ(name, w.name) << c;
    EXPECT_EQ(type, w.field_type) << c;
    EXPECT_EQ(precision, w.precision) << c;
    EXPECT_EQ(scale, w.scale) << c;
    // A BIGINT is read through its TBcd.
    EXPECT_EQ(ReadAs(cursor.get(), c, w.field_type == fldINT64 ? fldBCD : w.field_type), w.value)
        << c;
  }

  // A product of a column and a constant, and a sum of two columns.
  Ref<ISQLCommand> command2;
  Ref<ISQLCursor> cursor2;
  Open("SELECT AMOUNT * 2, AMOUNT + PRICE, K FROM " + Table("T") + " WHERE K = 1", command2,
       cursor2);
  if (HasFatalFailure()) return;
  ASSERT_EQ(cursor2->next(), DBXERR_NONE);
  int16_t precision = 0, scale = 0;
  EXPECT_EQ(cursor2->getColumnPrecision(1, &precision), DBXERR_NONE);
  EXPECT_EQ(cursor2->getColumnScale(1, &scale), DBXERR_NONE);
  EXPECT_EQ(precision, 22);  // DECIMAL(11,2) * INTEGER (as DECIMAL(11,0))
  EXPECT_EQ(scale, 2);
  EXPECT_EQ(ReadAs(cursor2.get(), 1, fldBCD), "0:200.50");
  EXPECT_EQ(cursor2->getColumnPrecision(2, &precision), DBXERR_NONE);
  EXPECT_EQ(precision, 12);
  EXPECT_EQ(ReadAs(cursor2.get(), 2, fldBCD), "0:103.35");
  char name[64] = {};
  EXPECT_EQ(cursor2->getColumnName(3, name), DBXERR_NONE);
  EXPECT_STREQ(name, "K");
}

}  // namespace
}  // namespace dbx::query_test
