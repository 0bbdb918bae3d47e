// Parameter markers through the built driver against the simulated host:
// one marker of every DB2 type inserted and read back equal to the same
// values written as SQL literals, markers in WHERE, NULL markers, values the
// host rejects, procedure parameters read with getParameter, and LOBs
// written through locators.
#include <gmock/gmock.h>

#include <cfloat>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "query_host.h"

namespace dbx::query_test {
namespace {

using ::testing::HasSubstr;

// Rows reads each column with these ten getters in this order, so the order fixes where an answer
// sits in a row. There is no 64-bit integer getter in the list, which is why the BIGINT column is
// checked through fldBCD.
constexpr uint16_t kGetters[] = {fldZSTRING, fldINT16, fldINT32,    fldFLOAT, fldBCD,
                                 fldDATE,    fldTIME,  fldDATETIME, fldBYTES, fldBLOB};

// Packs decimal digits two to a byte, high half first: "325" with scale 2 gives the bytes 32 50
// (hex), Precision 3 and the value 3.25. The digits must all be '0' to '9'; neither they nor their
// number is checked here.
TBcd MakeBcd(std::string_view digits, uint8_t scale, bool negative) {
  TBcd bcd{};
  bcd.Precision = static_cast<uint8_t>(digits.size());
  // The top bit holds the sign and the low six bits the scale, the same split Decimal undoes with
  // 0x80 and 0x3F. A negative value with scale 2 is stored as 0x82.
  bcd.SignSpecialPlaces = static_cast<uint8_t>(scale | (negative ? 0x80 : 0));
  for (size_t k = 0; k < digits.size(); ++k) {
    const auto d = static_cast<uint8_t>(digits[k] - '0');
    // Or-ing the halves together relies on bcd having been zeroed above; with an odd digit count
    // the last low half stays 0.
    bcd.Fraction[k / 2] |= (k % 2) ? d : static_cast<uint8_t>(d << 4);
  }
  return bcd;
}

// The value of a TBcd (for comparing, exact enough for a few digits).
double Decimal(const TBcd& bcd) {
  double v = 0;
  for (int k = 0; k < bcd.Precision; ++k) {
    const uint8_t b = bcd.Fraction[k / 2];
    v = v * 10 + ((k % 2) ? (b & 0x0F) : (b >> 4));
  }
  // The digits were gathered as a whole number, so the scale is taken off one tenth at a time: 525
  // with scale 2 goes to 52.5 and then 5.25.
  for (int s = bcd.SignSpecialPlaces & 0x3F; s > 0; --s) v /= 10;
  return (bcd.SignSpecialPlaces & 0x80) ? -v : v;
}

// One client value for setParameter.
struct Value {
  uint16_t field_type;
  // The raw client buffer handed to setParameter; when empty, Set passes a null pointer instead.
  std::string bytes;
  int32_t precision = 0;  // text length
  uint32_t length = 0;    // BLOB and bytes length
  // Becomes the last argument of setParameter, 1 for NULL.
  bool is_null = false;
};

// Copies the object's bytes as they lie in memory, so T must be trivially copyable and have the
// size the field type stands for. Callers spell out T for integers, as in Of<int16_t>(fldINT16,
// -12), because a plain -12 would be an int and give four bytes.
template <class T>
Value Of(uint16_t field_type, T v) {
  std::string bytes(sizeof v, '\0');
  std::memcpy(bytes.data(), &v, sizeof v);
  return {field_type, bytes};
}
// The terminating zero is part of the buffer but not of the precision: "hello" gives six bytes and
// precision 5.
Value Text(std::string_view s) {
  return {fldZSTRING, std::string(s) + '\0', static_cast<int32_t>(s.size())};
}
// The size travels in length and no terminator is added, so zero bytes inside the value are kept.
// A caller with such a value must build the view with an explicit size, as EveryType does for 00
// FF 10.
Value Blob(std::string_view bytes) {
  return {fldBLOB, std::string(bytes), 0, static_cast<uint32_t>(bytes.size())};
}
// A NULL still carries its field type; only the bytes are left out.
Value Null(uint16_t field_type) { return {field_type, {}, 0, 0, true}; }

// Prepare, Set and Run work on a command the test holds, so one prepared statement can be run
// several times with changed values. Rows opens its own command and reads the outcome back from
// the table.
class ParametersSimTest : public QueryTest {
 protected:
  // Prepares `sql` on a new command; false (with a failure) when it fails.
  bool Prepare(Ref<ISQLCommand>& command, const std::string& sql, uint16_t markers) {
    EXPECT_EQ(connection_->getSQLCommand(command.Out()), DBXERR_NONE);
    const SQLResult r = command->prepare(sql.c_str(), markers);
    // EXPECT is used because the fatal ASSERT macros cannot return a bool; callers wrap the call
    // in ASSERT_TRUE to stop the test.
    EXPECT_EQ(r, DBXERR_NONE) << sql << "\n" << ErrorText(command.get());
    return r == DBXERR_NONE;
  }
  // v is a copy whose buffer is gone when Set returns, while the statement runs later, so the
  // tests need the driver to take the value during this call.
  static SQLResult Set(ISQLCommand* command, uint16_t number, Value v) {
    return command->setParameter(number, 0, 1, v.field_type, 0, v.precision, 0, v.length,
                                 v.bytes.empty() ? nullptr : v.bytes.data(), v.is_null ? 1 : 0);
  }
  // Executes a statement without a result; the result of execute.
  static SQLResult Run(ISQLCommand* command) {
    Ref<ISQLCursor> cursor;
    const SQLResult r = command->execute(cursor.Out());
    // Checked for failed runs too: neither outcome may leave a cursor behind.
    EXPECT_FALSE(cursor);
    return r;
  }
  // Every getter's answer for every column of each row of `sql`.
  std::vector<std::vector<std::string>> Rows(const std::string& sql) {
    std::vector<std::vector<std::string>> rows;
    Ref<ISQLCommand> command;
    Ref<ISQLCursor> cursor;
    Open(sql, command, cursor);
    // The caller then gets an empty list, the same as for a query that finds no rows.
    if (!cursor) return rows;
    uint16_t count = 0;
    EXPECT_EQ(cursor->getColumnCount(&count), DBXERR_NONE);
    SQLResult r;
    while ((r = cursor->next()) == DBXERR_NONE) {
      std::vector<std::string>& row = rows.emplace_back();
      for (uint16_t c = 1; c <= count; ++c) {
        // A row is one flat list, ten answers per column: getter index g of column c is at (c - 1)
        // * 10 + g, so fldBCD of column 2 is entry 14.
        for (uint16_t f : kGetters) row.push_back(ReadAs(cursor.get(), c, f));
      }
    }
    // The loop stops on any result but success, so this tells the normal end of the rows from a
    // failed fetch.
    EXPECT_EQ(r, DBXERR_EOF) << ErrorText(command.get());
    return rows;
  }
  // The first 15 columns must stay in step with EveryType, kLiterals and kMarkers, which are
  // matched to them by position. ID comes last so that tests can append it as a literal. No column
  // is NOT NULL, which lets tests insert NULLs or name just a few columns.
  void MakeTable() {
    Exec("CREATE TABLE " + Table("T") +
         " (C CHAR(5), VC VARCHAR(10), SI SMALLINT, I INTEGER, BI BIGINT, DP DECIMAL(7,2),"
         " NZ NUMERIC(5,1), R REAL, DB DOUBLE, DT DATE, TM TIME, TS TIMESTAMP,"
         " BD CHAR(4) FOR BIT DATA, BL BLOB(100), CL CLOB(100), ID INTEGER)");
  }
  // One value per typed column of MakeTable, equal to the literal at the same place in kLiterals.
  // Dates count days, with 730120 for 2000-01-01; times count milliseconds, so 12:34:56 is 45296 *
  // 1000. The timestamp fraction packs 123 milliseconds in the low 16 bits and 456 microseconds
  // above them, for .123456.
  static std::vector<Value> EveryType() {
    return {Text("ABC"),
            Text("hello"),
            Of<int16_t>(fldINT16, -12),
            Of<int32_t>(fldINT32, 123456),
            Of<int64_t>(fldINT64, -9000000000),
            Of(fldBCD, MakeBcd("1234567", 2, false)),
            Of(fldFLOAT, -1234.5),
            Of(fldFLOAT, 1.5),
            Of(fldFLOAT, 0.1),
            Of<int32_t>(fldDATE, 730120),
            Of<int32_t>(fldTIME, 45296000),
            Of(fldDATETIME, TSQLTimeStamp{2001, 2, 3, 4, 5, 6, 123 + 456 * 65536}),
            {fldBYTES, "\x01\x02\x03\x04", 0, 4},
            Blob(std::string("\x00\xff\x10", 3)),
            Blob("Some text")};
  }
  // A change to a value here needs the same change in EveryType, or the row comparison fails.
  static constexpr const char* kLiterals =
      "'ABC', 'hello', -12, 123456, -9000000000, 12345.67, -1234.5, 1.5, 0.1, '2000-01-01',"
      " '12:34:56', '2001-02-03 04:05:06.123456', X'01020304', X'00FF10', 'Some text'";
  // Fifteen markers, one per typed column; the statements add the ID themselves.
  static constexpr const char* kMarkers = "?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?, ?";
};

// Row 1 goes in through markers and row 2 through literals, and both must give the same answer to
// every getter. The fixed expectations at the end catch what that comparison cannot: both rows
// being read back wrong in the same way.
TEST_F(ParametersSimTest, EveryTypeThroughMarkersReadsBackLikeLiterals) {
  MakeTable();
  Ref<ISQLCommand> insert;
  ASSERT_TRUE(Prepare(insert, "INSERT INTO " + Table("T") + " VALUES (" + kMarkers + ", 1)", 15));
  const std::vector<Value> values = EveryType();
  // Markers count from 1 and the vector from 0.
  for (uint16_t n = 1; n <= values.size(); ++n) {
    EXPECT_EQ(Set(insert.get(), n, values[n - 1]), DBXERR_NONE)
        << "marker " << n << ": " << ErrorText(insert.get());
  }
  ASSERT_EQ(Run(insert.get()), DBXERR_NONE) << ErrorText(insert.get());
  uint32_t rows = 0;
  EXPECT_EQ(insert->getRowsAffected(&rows), DBXERR_NONE);
  EXPECT_EQ(rows, 1u);
  Exec("INSERT INTO " + Table("T") + " VALUES (" + kLiterals + ", 2)");

  // The order makes read[0] the marker row and read[1] the literal row.
  const auto read = Rows("SELECT * FROM " + Table("T") + " ORDER BY ID");
  ASSERT_EQ(read.size(), 2u);
  // Value by value, with every getter, for the 15 columns (ID differs).
  const size_t per_column = std::size(kGetters);
  // The ID answers begin at entry 150 and are left out. For a mismatch, i = 23 is reported as
  // column 3 with kGetters[3], fldFLOAT.
  for (size_t i = 0; i < 15 * per_column; ++i) {
    EXPECT_EQ(read[0][i], read[1][i])
        << "column " << i / per_column + 1 << " getter " << kGetters[i % per_column];
  }
  // Finds one answer of the marker row. The search has no end check, so the getter must be one
  // listed in kGetters.
  auto get = [&](size_t column, uint16_t getter) {
    size_t g = 0;
    while (kGetters[g] != getter) ++g;
    return read[0][(column - 1) * per_column + g];
  };
  // CHAR(5) comes back padded with blanks to its full width.
  EXPECT_EQ(get(1, fldZSTRING), "0:ABC  ");
  EXPECT_EQ(get(2, fldZSTRING), "0:hello");
  EXPECT_EQ(get(3, fldINT16), "0:-12");
  EXPECT_EQ(get(4, fldINT32), "0:123456");
  EXPECT_EQ(get(5, fldBCD), "0:-9000000000");
  EXPECT_EQ(get(6, fldBCD), "0:12345.67");
  EXPECT_EQ(get(7, fldBCD), "0:-1234.5");
  EXPECT_EQ(get(8, fldFLOAT), "0:1.5");
  // Seventeen significant digits show the double exactly, so a value that had passed through
  // single precision would not match.
  EXPECT_EQ(get(9, fldFLOAT), "0:0.10000000000000001");
  EXPECT_EQ(get(10, fldDATE), "0:730120");
  EXPECT_EQ(get(11, fldTIME), "0:45296000");
  // The fraction is compared in its packed form, 29884539.
  EXPECT_EQ(get(12, fldDATETIME), "0:2001-02-03 04:05:06 " + std::to_string(123 + 456 * 65536));
  EXPECT_EQ(get(13, fldBYTES), "0:01020304");
  EXPECT_EQ(get(14, fldBLOB), "0:00FF10");
  // The CLOB read as bytes gives the character codes of "Some text", 53 for S through 74 for the
  // last t.
  EXPECT_EQ(get(15, fldBLOB), "0:536F6D652074657874");
}

// Uses EveryType for its field types alone, so each marker receives NULL under the same client
// type that carries a real value in the test above.
TEST_F(ParametersSimTest, NullMarkersForEveryType) {
  MakeTable();
  Ref<ISQLCommand> insert;
  ASSERT_TRUE(Prepare(insert, "INSERT INTO " + Table("T") + " VALUES (" + kMarkers + ", 1)", 15));
  const std::vector<Value> values = EveryType();
  for (uint16_t n = 1; n <= values.size(); ++n) {
    EXPECT_EQ(Set(insert.get(), n, Null(values[n - 1].field_type)), DBXERR_NONE);
  }
  ASSERT_EQ(Run(insert.get()), DBXERR_NONE) << ErrorText(insert.get());
  const auto read = Rows("SELECT * FROM " + Table("T"));
  ASSERT_EQ(read.size(), 1u);
  for (size_t c = 0; c < 15; ++c) {
    // Every getter that applies reads NULL; the others refuse (7 or 9).
    size_t nulls = 0;
    for (size_t g = 0; g < std::size(kGetters); ++g) {
      const std::string& v = read[0][c * std::size(kGetters) + g];
      EXPECT_THAT(
          v, ::testing::AnyOf("0:NULL", ::testing::StartsWith("7:"), ::testing::StartsWith("9:")))
          << "column " << c + 1;
      if (v == "0:NULL") ++nulls;
    }
    // Without this count, a column that every getter refuses would pass as well.
    EXPECT_GT(nulls, 0u) << "column " << c + 1;
  }
}

TEST_F(ParametersSimTest, MarkersInWhereAndReuseOfSetValues) {
  Exec("CREATE TABLE " + Table("U") + " (ID INTEGER, NAME VARCHAR(20))");
  Exec("INSERT INTO " + Table("U") + " VALUES (1, 'one'), (2, 'two'), (3, 'three')");
  Ref<ISQLCommand> update;
  ASSERT_TRUE(
      Prepare(update, "UPDATE " + Table("U") + " SET NAME = ? WHERE ID >= ? AND ID < ?", 3));
  ASSERT_EQ(Set(update.get(), 1, Text("many")), DBXERR_NONE);
  ASSERT_EQ(Set(update.get(), 2, Of<int32_t>(fldINT32, 2)), DBXERR_NONE);
  ASSERT_EQ(Set(update.get(), 3, Of<int32_t>(fldINT32, 4)), DBXERR_NONE);
  ASSERT_EQ(Run(update.get()), DBXERR_NONE) << ErrorText(update.get());
  uint32_t rows = 0;
  EXPECT_EQ(update->getRowsAffected(&rows), DBXERR_NONE);
  // ID >= 2 AND ID < 4 matches rows 2 and 3.
  EXPECT_EQ(rows, 2u);
  // Values stay set: only the first marker changes for the second run.
  ASSERT_EQ(Set(update.get(), 1, Text("again")), DBXERR_NONE);
  // The upper bound moves down to 3 while marker 2 keeps its 2 from the first run, so only row 2
  // matches.
  ASSERT_EQ(Set(update.get(), 3, Of<int32_t>(fldINT32, 3)), DBXERR_NONE);
  ASSERT_EQ(Run(update.get()), DBXERR_NONE) << ErrorText(update.get());
  EXPECT_EQ(update->getRowsAffected(&rows), DBXERR_NONE);
  EXPECT_EQ(rows, 1u);

  Ref<ISQLCommand> select;
  ASSERT_TRUE(Prepare(select, "SELECT NAME FROM " + Table("U") + " WHERE ID = ?", 1));
  std::vector<std::string> names;
  // The same prepared SELECT runs three times. Each cursor belongs to one pass of the loop and is
  // released before the next execute.
  for (int32_t id : {1, 2, 3}) {
    ASSERT_EQ(Set(select.get(), 1, Of<int32_t>(fldINT32, id)), DBXERR_NONE);
    Ref<ISQLCursor> cursor;
    ASSERT_EQ(select->execute(cursor.Out()), DBXERR_NONE) << ErrorText(select.get());
    ASSERT_TRUE(cursor);
    ASSERT_EQ(cursor->next(), DBXERR_NONE);
    names.push_back(ReadAs(cursor.get(), 1, fldZSTRING));
    // ID is unique in this table, so a second row would mean the marker did not restrict the
    // query.
    EXPECT_EQ(cursor->next(), DBXERR_EOF);
  }
  // Row 2 has the text of the second update, row 3 still that of the first, and row 1 was never
  // matched.
  EXPECT_THAT(names, ::testing::ElementsAre("0:one", "0:again", "0:many"));
}

TEST_F(ParametersSimTest, ValuesTheHostRejectsGive256WithTheHostsText) {
  MakeTable();
  Ref<ISQLCommand> insert;
  ASSERT_TRUE(Prepare(insert, "INSERT INTO " + Table("T") + " (TS, ID) VALUES (?, 1)", 1));
  // Month 13 fits the text form; the host refuses the date.
  ASSERT_EQ(Set(insert.get(), 1, Of(fldDATETIME, TSQLTimeStamp{2001, 13, 3, 4, 5, 6, 0})),
            DBXERR_NONE);
  // Setting the value succeeded, so the error has to come from execution and carry the host's
  // text.
  EXPECT_EQ(Run(insert.get()), DBXERR_DRIVERERROR);
  const std::string text = ErrorText(insert.get());
  EXPECT_THAT(text, HasSubstr("cwbDB_Execute")) << text;
  EXPECT_THAT(text, HasSubstr("Server error class")) << text;

  Ref<ISQLCommand> time;
  ASSERT_TRUE(Prepare(time, "INSERT INTO " + Table("T") + " (TM, ID) VALUES (?, 2)", 1));
  // 25 hours of 3600000 milliseconds each: the setter accepts it and the failure again appears at
  // execute.
  ASSERT_EQ(Set(time.get(), 1, Of<int32_t>(fldTIME, 90000000)), DBXERR_NONE);  // 25.00.00
  EXPECT_EQ(Run(time.get()), DBXERR_DRIVERERROR);
  EXPECT_THAT(ErrorText(time.get()), HasSubstr("Server error class"));
  // Nothing was inserted.
  EXPECT_TRUE(Rows("SELECT ID FROM " + Table("T")).empty());
}

// Ten characters go to a VARCHAR(3). Either the setter refuses them or execution fails, depending
// on how long the marker is described; both are accepted, a silent cut is not.
TEST_F(ParametersSimTest, TextLongerThanItsMarkerIsReportedNotCutSilently) {
  Exec("CREATE TABLE " + Table("V") + " (S VARCHAR(3))");
  Ref<ISQLCommand> insert;
  ASSERT_TRUE(Prepare(insert, "INSERT INTO " + Table("V") + " VALUES (?)", 1));
  const SQLResult r = Set(insert.get(), 1, Text("ABCDEFGHIJ"));
  if (r == DBXERR_NONE) {
    // A marker described longer than the column: the host judges the value.
    EXPECT_EQ(Run(insert.get()), DBXERR_DRIVERERROR);
    EXPECT_THAT(ErrorText(insert.get()), HasSubstr("Server error class"));
  } else {
    EXPECT_EQ(r, DBXERR_INVALIDXLATION);
  }
  // The same command is used again after the failure: setting the marker replaces the earlier
  // value. Only blanks exceed the three characters here, so nothing is lost.
  ASSERT_EQ(Set(insert.get(), 1, Text("ABC   ")), DBXERR_NONE);  // trailing blanks go
  ASSERT_EQ(Run(insert.get()), DBXERR_NONE) << ErrorText(insert.get());
  const auto read = Rows("SELECT S FROM " + Table("V"));
  ASSERT_EQ(read.size(), 1u);
  // Entry 0 is the fldZSTRING answer; comparing just the start leaves open whether blanks follow.
  EXPECT_THAT(read[0][0], ::testing::StartsWith("0:ABC"));
}

// A value its setter refuses (7) never reaches the table: neither the cut
// or wrapped value nor the value of the row before. Execution fails naming
// the marker until the host sets it again.
TEST_F(ParametersSimTest, RefusedValuesNeverReachTheTable) {
  Exec("CREATE TABLE " + Table("R") +
       " (ID INTEGER, SI SMALLINT, I INTEGER, D DECIMAL(5,2), E DECIMAL(31,30), R REAL)");
  Ref<ISQLCommand> insert;
  ASSERT_TRUE(Prepare(insert, "INSERT INTO " + Table("R") + " VALUES (?, ?, ?, ?, ?, ?)", 6));
  // Values that fit each column, also used to repair a marker after a refusal. "325" with scale 2
  // is 3.25 and "05" with scale 1 is 0.5, the values the final query looks for.
  const std::vector<Value> good = {Of<int32_t>(fldINT32, 0),
                                   Of<int32_t>(fldINT32, 5),
                                   Of<int32_t>(fldINT32, 6),
                                   Of(fldBCD, MakeBcd("325", 2, false)),
                                   Of(fldBCD, MakeBcd("05", 1, false)),
                                   Of(fldFLOAT, 1.5)};
  for (uint16_t n = 1; n <= good.size(); ++n) ASSERT_EQ(Set(insert.get(), n, good[n - 1]), 0);
  // This first row, with ID 0, leaves a valid earlier value in every marker, which a later refused
  // one could wrongly fall back to.
  ASSERT_EQ(Run(insert.get()), DBXERR_NONE) << ErrorText(insert.get());
  // Each value is too large for its column: one above the SMALLINT and INTEGER limits, 39 digits
  // for DECIMAL(5,2), 123.456 for DECIMAL(31,30) with its single digit before the point, and the
  // largest double for a REAL.
  const std::vector<std::pair<uint16_t, Value>> refused = {
      {2, Of<int32_t>(fldINT32, 32768)},
      {3, Of<int64_t>(fldINT64, 2147483648LL)},
      {4, Of(fldBCD, MakeBcd("123456789012345678901234567890123456789", 0, false))},
      {5, Of(fldBCD, MakeBcd("123456", 3, false))},
      {6, Of(fldFLOAT, DBL_MAX)},
  };
  int32_t id = 0;
  for (const auto& [number, value] : refused) {
    SCOPED_TRACE(number);
    // A new ID for each round keeps the inserted rows apart.
    ASSERT_EQ(Set(insert.get(), 1, Of<int32_t>(fldINT32, ++id)), DBXERR_NONE);
    EXPECT_EQ(Set(insert.get(), number, value), DBXERR_INVALIDXLATION);
    EXPECT_EQ(Run(insert.get()), DBXERR_DRIVERERROR);
    EXPECT_THAT(ErrorText(insert.get()),
                HasSubstr("Parameter " + std::to_string(number) + " was not sent"));
    // A failed execution must not clear the refusal, or a second try would send a wrong value.
    EXPECT_EQ(Run(insert.get()), DBXERR_DRIVERERROR) << "until it is set again";
    ASSERT_EQ(Set(insert.get(), number, good[number - 1]), DBXERR_NONE);
    ASSERT_EQ(Run(insert.get()), DBXERR_NONE) << ErrorText(insert.get());
  }
  const auto rows = Rows("SELECT ID FROM " + Table("R") +
                         " WHERE SI = 5 AND I = 6 AND D = 3.25 AND E = 0.5 AND R = 1.5");
  // Five repaired rounds and the first row make six. This count and the total below must agree: a
  // row with a cut, wrapped or extra value would raise only the total.
  EXPECT_EQ(rows.size(), refused.size() + 1) << "every row holds the values the host meant";
  EXPECT_EQ(Rows("SELECT ID FROM " + Table("R")).size(), refused.size() + 1);
}

// With a = 21 and b = 'hi' the procedure returns b = 'hi!21', c = 42 and d = 5.25, which covers
// text, integer and decimal output.
TEST_F(ParametersSimTest, ProcedureWithInOutAndInOutParameters) {
  Exec("CREATE PROCEDURE " + Table("P3") +
       "(IN a integer, INOUT b varchar(20), OUT c integer, OUT d numeric(7,2)) "
       "LANGUAGE plpgsql AS $$ BEGIN b := b || '!' || a; c := a * 2; d := a / 4.0; END $$");
  Ref<ISQLCommand> call;
  ASSERT_EQ(connection_->getSQLCommand(call.Out()), DBXERR_NONE);
  // Set before prepare, which then receives the bare procedure name rather than an SQL statement.
  ASSERT_EQ(call->SetOption(7, 1), DBXERR_NONE);
  // A host that cannot prepare the call skips the test instead of failing it.
  if (call->prepare(Table("P3").c_str(), 4) != DBXERR_NONE) {
    GTEST_SKIP() << "the simulated host does not run this procedure call: "
                 << ErrorText(call.get());
  }
  ASSERT_EQ(Set(call.get(), 1, Of<int32_t>(fldINT32, 21)), DBXERR_NONE) << ErrorText(call.get());
  ASSERT_EQ(Set(call.get(), 2, Text("hi")), DBXERR_NONE) << ErrorText(call.get());
  // As a host framework does, the output-only parameters are set too (NULL).
  ASSERT_EQ(Set(call.get(), 3, Null(fldINT32)), DBXERR_NONE);
  ASSERT_EQ(Set(call.get(), 4, Null(fldBCD)), DBXERR_NONE);
  // Output parameters before the call read blank; input-only ones are 9.
  int32_t number = 0;
  int32_t blank = 0;
  EXPECT_EQ(call->getParameter(3, 0, &number, 4, &blank), DBXERR_NONE);
  // -1 marks NULL here, and after the call 0 marks a value.
  EXPECT_EQ(blank, -1);
  EXPECT_EQ(call->getParameter(1, 0, &number, 4, &blank), DBXERR_INVALIDPARAM);

  ASSERT_EQ(Run(call.get()), DBXERR_NONE) << ErrorText(call.get());
  char text[64] = {};
  EXPECT_EQ(call->getParameter(2, 0, text, sizeof text, &blank), DBXERR_NONE)
      << ErrorText(call.get());
  EXPECT_EQ(blank, 0);
  EXPECT_STREQ(text, "hi!21");
  EXPECT_EQ(call->getParameter(3, 0, &number, 4, &blank), DBXERR_NONE) << ErrorText(call.get());
  EXPECT_EQ(blank, 0);
  EXPECT_EQ(number, 42);
  TBcd bcd{};
  EXPECT_EQ(call->getParameter(4, 0, &bcd, sizeof bcd, &blank), DBXERR_NONE)
      << ErrorText(call.get());
  EXPECT_EQ(blank, 0);
  // An exact comparison works because 5.25 has an exact binary form.
  EXPECT_EQ(Decimal(bcd), 5.25);
}

TEST_F(ParametersSimTest, LobsReadBackByteForByte) {
  // The LOB statements run on a connection of their own, opened with LOBTHRESHOLD=1.
  Ref<ISQLConnection> lobs;
  Connect(lobs, "LOBTHRESHOLD=1");
  Exec("CREATE TABLE " + Table("L") + " (ID INTEGER, B BLOB(1M), C CLOB(1M))");
  Ref<ISQLCommand> insert;
  ASSERT_EQ(lobs->getSQLCommand(insert.Out()), DBXERR_NONE);
  ASSERT_EQ(insert->prepare(("INSERT INTO " + Table("L") + " VALUES (?, ?, ?)").c_str(), 3),
            DBXERR_NONE)
      << ErrorText(insert.get());
  // Text repeats a to z. Binary steps by 7 modulo 256, which passes through all 256 byte values,
  // zero included, before it repeats, so a cut at a zero byte or a shifted piece shows up.
  auto lob = [](size_t n, bool text) {
    std::string s;
    for (size_t i = 0; i < n; ++i) {
      s += text ? static_cast<char>('a' + i % 26) : static_cast<char>(i * 7 % 256);
    }
    return s;
  };
  // A value that fits the marker as the host describes it, then one that
  // needs a locator.
  const std::vector<std::pair<std::string, std::string>> values = {
      {lob(20000, false), lob(15000, true)}, {lob(700000, false), lob(500000, true)}};
  // Both rows go through one prepared INSERT, so the large values follow the small ones on the
  // same command.
  for (int32_t id = 1; id <= 2; ++id) {
    const auto& [blob, clob] = values[static_cast<size_t>(id - 1)];
    ASSERT_EQ(Set(insert.get(), 1, Of<int32_t>(fldINT32, id)), DBXERR_NONE);
    ASSERT_EQ(Set(insert.get(), 2, Blob(blob)), DBXERR_NONE) << ErrorText(insert.get());
    // The CLOB is also sent as a counted blob, without a terminator.
    ASSERT_EQ(Set(insert.get(), 3, Blob(clob)), DBXERR_NONE) << ErrorText(insert.get());
    const SQLResult run = Run(insert.get());
    const std::string error = run == DBXERR_NONE ? std::string() : ErrorText(insert.get());
    ASSERT_EQ(run, DBXERR_NONE) << error;

    Ref<ISQLCommand> select;
    ASSERT_EQ(lobs->getSQLCommand(select.Out()), DBXERR_NONE);
    ASSERT_EQ(
        select->prepare(
            ("SELECT B, C FROM " + Table("L") + " WHERE ID = " + std::to_string(id)).c_str(), 0),
        DBXERR_NONE);
    Ref<ISQLCursor> cursor;
    ASSERT_EQ(select->execute(cursor.Out()), DBXERR_NONE) << ErrorText(select.get());
    ASSERT_TRUE(cursor);
    ASSERT_EQ(cursor->next(), DBXERR_NONE) << ErrorText(select.get());
    for (uint16_t column : {1, 2}) {
      const std::string& expected = column == 1 ? blob : clob;
      uint32_t size = 0;
      int32_t blank = 0;
      ASSERT_EQ(cursor->getBlobSize(column, &size, &blank), DBXERR_NONE);
      // Fatal on purpose, since the buffer below is sized from this answer.
      ASSERT_EQ(size, expected.size());
      // The buffer offers one byte more than the value, and the resize drops it before comparing.
      std::string got(size + 1, '\0');
      ASSERT_EQ(cursor->getBlob(column, got.data(), &blank, size + 1), DBXERR_NONE);
      got.resize(size);
      // EXPECT_TRUE keeps a mismatch from printing both values, up to 700000 bytes each.
      EXPECT_TRUE(got == expected) << "row " << id << " column " << column;
    }
  }
}

}  // namespace
}  // namespace dbx::query_test
