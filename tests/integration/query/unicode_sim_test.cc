// Text of every kind of server CCSID read by clients in UTF-8 and in code
// page 1252: texts that grow when converted (an EBCDIC letter becoming two or
// three UTF-8 bytes, a half-width katakana three, a UTF-16 surrogate pair
// four) fit the client buffer the driver describes, and insert-then-select
// through parameters gives the text back unchanged.
#include <gmock/gmock.h>

#include <string>
#include <vector>

#include "query_host.h"

namespace dbx::query_test {
namespace {

struct TextCase {
  const char* column;      // column name
  const char* definition;  // its DB2 type
  const char* utf8;        // a value that fills it, in UTF-8
};

// Every server CCSID kind the driver converts from: single-byte EBCDIC sets
// (with and without the euro), mixed SBCS/DBCS sets with shift-out/shift-in,
// UCS-2 and UTF-16 graphic data and UTF-8 character data.
constexpr TextCase kCases[] = {
    {"C37", "CHAR(6) CCSID 37", "Zürich"},
    {"C273", "CHAR(5) CCSID 273", "Größe"},
    {"C297", "CHAR(5) CCSID 297", "àéèçù"},
    {"C500", "VARCHAR(4) CCSID 500", "Øæåñ"},
    {"C1140", "CHAR(3) CCSID 1140", "€€€"},
    {"C1141", "CHAR(2) CCSID 1141", "€ß"},
    {"C930", "CHAR(10) CCSID 930", "ｱｲｳ日本"},
    {"C939", "VARCHAR(10) CCSID 939", "abc日本"},
    {"C937", "CHAR(10) CCSID 937", "中文abc"},
    {"C935", "CHAR(6) CCSID 935", "简体"},
    {"C933", "CHAR(6) CCSID 933", "한국"},
    {"G13488", "GRAPHIC(3) CCSID 13488", "日本語"},
    {"VG1200", "VARGRAPHIC(4) CCSID 1200", "x😀y"},
    {"G1200", "GRAPHIC(3) CCSID 1200", "x😀"},
    {"V1208", "VARCHAR(7) CCSID 1208", "Zürich"},
};

class UnicodeTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    std::string columns = "K INTEGER";
    for (const TextCase& c : kCases) columns += std::string(", ") + c.column + " " + c.definition;
    Exec("CREATE TABLE " + Table("T") + " (" + columns + ")");
  }

  // Every column of row K, read with getString after sizing the buffer from
  // getColumnLength.
  std::vector<std::string> ReadRow(ISQLConnection* connection, int32_t key) {
    std::vector<std::string> values;
    Ref<ISQLCommand> command;
    EXPECT_EQ(connection->getSQLCommand(command.Out()), DBXERR_NONE);
    std::string list;
    for (const TextCase& c : kCases) list += std::string(list.empty() ? "" : ", ") + c.column;
    const std::string sql =
        "SELECT " + list + " FROM " + Table("T") + " WHERE K = " + std::to_string(key);
    EXPECT_EQ(command->prepare(sql.c_str(), 0), DBXERR_NONE) << ErrorText(command.get());
    Ref<ISQLCursor> cursor;
    EXPECT_EQ(command->execute(cursor.Out()), DBXERR_NONE) << ErrorText(command.get());
    if (!cursor) return values;
    EXPECT_EQ(cursor->next(), DBXERR_NONE) << ErrorText(command.get());
    for (uint16_t column = 1; column <= std::size(kCases); ++column) {
      uint32_t length = 0;
      EXPECT_EQ(cursor->getColumnLength(column, &length), DBXERR_NONE);
      std::vector<char> buffer(length, '\x7F');
      int32_t blank = 0;
      const SQLResult r = cursor->getString(column, buffer.data(), &blank);
      if (r != DBXERR_NONE) {
        values.push_back("result " + std::to_string(r) + ": " + ErrorText(command.get()));
        continue;
      }
      // The text and its NUL lie inside the described length.
      const auto nul = std::find(buffer.begin(), buffer.end(), '\0');
      values.push_back(nul == buffer.end() ? std::string("<no NUL within the length>")
                                           : std::string(buffer.begin(), nul));
    }
    return values;
  }

  std::vector<std::string> Expected() const {
    std::vector<std::string> values;
    for (const TextCase& c : kCases) values.emplace_back(c.utf8);
    return values;
  }
};

TEST_F(UnicodeTest, EveryServerCcsidReadsAndRoundTripsInUtf8) {
  Ref<ISQLConnection> utf8;
  Connect(utf8, "SERVERCHARSET=0,1208;TRIMCHAR");
  if (HasFatalFailure()) return;

  // Row 1 through literals in the statement text.
  std::string values = "1";
  for (const TextCase& c : kCases) values += std::string(", '") + c.utf8 + "'";
  {
    Ref<ISQLCommand> command;
    ASSERT_EQ(utf8->getSQLCommand(command.Out()), DBXERR_NONE);
    Ref<ISQLCursor> none;
    ASSERT_EQ(command->executeImmediate(
                  ("INSERT INTO " + Table("T") + " VALUES (" + values + ")").c_str(), none.Out()),
              DBXERR_NONE)
        << ErrorText(command.get());
  }
  // Row 2 through one marker per column.
  {
    std::string markers = "2";
    for (size_t i = 0; i < std::size(kCases); ++i) markers += ", ?";
    Ref<ISQLCommand> command;
    ASSERT_EQ(utf8->getSQLCommand(command.Out()), DBXERR_NONE);
    ASSERT_EQ(command->prepare(("INSERT INTO " + Table("T") + " VALUES (" + markers + ")").c_str(),
                               static_cast<uint16_t>(std::size(kCases))),
              DBXERR_NONE)
        << ErrorText(command.get());
    uint16_t number = 1;
    for (const TextCase& c : kCases) {
      std::string text = c.utf8;
      ASSERT_EQ(command->setParameter(number, 0, 1, fldZSTRING, 0,
                                      static_cast<int32_t>(text.size()), 0,
                                      static_cast<uint32_t>(text.size() + 1), text.data(), 0),
                DBXERR_NONE)
          << c.column << ": " << ErrorText(command.get());
      ++number;
    }
    Ref<ISQLCursor> none;
    ASSERT_EQ(command->execute(none.Out()), DBXERR_NONE) << ErrorText(command.get());
  }

  EXPECT_EQ(ReadRow(utf8.get(), 1), Expected());
  EXPECT_EQ(ReadRow(utf8.get(), 2), Expected());

  // The client buffer of CHAR(6) CCSID 37 holds six characters of up to
  // three UTF-8 bytes each and the NUL; its precision stays 6.
  Ref<ISQLCommand> command;
  Ref<ISQLCursor> cursor;
  ASSERT_EQ(utf8->getSQLCommand(command.Out()), DBXERR_NONE);
  ASSERT_EQ(command->prepare(("SELECT C37, G13488 FROM " + Table("T")).c_str(), 0), DBXERR_NONE);
  ASSERT_EQ(command->execute(cursor.Out()), DBXERR_NONE);
  uint32_t length = 0;
  int16_t precision = 0;
  EXPECT_EQ(cursor->getColumnLength(1, &length), DBXERR_NONE);
  EXPECT_EQ(cursor->getColumnPrecision(1, &precision), DBXERR_NONE);
  EXPECT_EQ(length, 19u);
  EXPECT_EQ(precision, 6);
  EXPECT_EQ(cursor->getColumnLength(2, &length), DBXERR_NONE);
  EXPECT_EQ(length, 10u);  // three UTF-16 units, three bytes each, and the NUL
}

TEST_F(UnicodeTest, SingleByteClientGetsItsOwnLettersAndTheSubstituteForTheRest) {
  Ref<ISQLConnection> utf8;
  Connect(utf8, "SERVERCHARSET=0,1208");
  if (HasFatalFailure()) return;
  std::string values = "1";
  for (const TextCase& c : kCases) values += std::string(", '") + c.utf8 + "'";
  Ref<ISQLCommand> command;
  ASSERT_EQ(utf8->getSQLCommand(command.Out()), DBXERR_NONE);
  Ref<ISQLCursor> none;
  ASSERT_EQ(command->executeImmediate(
                ("INSERT INTO " + Table("T") + " VALUES (" + values + ")").c_str(), none.Out()),
            DBXERR_NONE)
      << ErrorText(command.get());

  Ref<ISQLConnection> latin;
  Connect(latin, "SERVERCHARSET=0,1252;TRIMCHAR");
  if (HasFatalFailure()) return;
  const std::vector<std::string> row = ReadRow(latin.get(), 1);
  ASSERT_EQ(row.size(), std::size(kCases));
  EXPECT_EQ(row[0], "Z\xFCrich");
  EXPECT_EQ(row[1], "Gr\xF6\xDF" "e");
  EXPECT_EQ(row[4], "\x80\x80\x80");
  // Characters code page 1252 lacks become its substitute character, one
  // for each (a surrogate pair is one character).
  EXPECT_EQ(row[9], "\x1A\x1A");
  EXPECT_EQ(row[12], "x\x1Ay");
  EXPECT_EQ(row[14], "Z\xFCrich");
}

// GRAPHIC(n) and VARGRAPHIC(n) hold n UTF-16 units: a character outside the
// BMP takes two. A value that does not fit is refused when it is stored
// (SQL0404 naming the column), never stored to fail every later select.
TEST_F(UnicodeTest, GraphicLengthsCountUtf16Units) {
  Ref<ISQLConnection> utf8;
  Connect(utf8, "SERVERCHARSET=0,1208");
  if (HasFatalFailure()) return;
  Ref<ISQLCommand> command;
  ASSERT_EQ(utf8->getSQLCommand(command.Out()), DBXERR_NONE);
  Ref<ISQLCursor> none;
  // Three code points, four units: one too many for either column.
  for (const char* column : {"G13488", "G1200"}) {
    const std::string sql =
        "INSERT INTO " + Table("T") + " (K, " + column + ") VALUES (9, 'x\xF0\x9F\x98\x80y')";
    EXPECT_NE(command->executeImmediate(sql.c_str(), none.Out()), DBXERR_NONE) << column;
    const std::string text = ErrorText(command.get());
    EXPECT_THAT(text, ::testing::HasSubstr("SQL0404")) << text;
    EXPECT_THAT(text, ::testing::HasSubstr(std::string("Value for column or variable ") + column +
                                           " too long."))
        << text;
  }
  // The rows that fit read back, the table is not left unreadable.
  ASSERT_EQ(command->executeImmediate(
                ("INSERT INTO " + Table("T") + " (K, G1200) VALUES (8, 'x\xF0\x9F\x98\x80')")
                    .c_str(),
                none.Out()),
            DBXERR_NONE)
      << ErrorText(command.get());
  Ref<ISQLCommand> query;
  ASSERT_EQ(utf8->getSQLCommand(query.Out()), DBXERR_NONE);
  ASSERT_EQ(query->prepare(("SELECT G1200 FROM " + Table("T") + " WHERE K = 8").c_str(), 0),
            DBXERR_NONE);
  Ref<ISQLCursor> cursor;
  ASSERT_EQ(query->execute(cursor.Out()), DBXERR_NONE) << ErrorText(query.get());
  ASSERT_EQ(cursor->next(), DBXERR_NONE) << ErrorText(query.get());
  EXPECT_EQ(ReadAs(cursor.get(), 1, fldZSTRING), "0:x\xF0\x9F\x98\x80");
}

// A CLOB's size is what its text takes in the client code page, so that a
// buffer sized from getBlobSize holds text that grows in UTF-8; a CLOB as
// long as its column fits the described length.
TEST_F(UnicodeTest, ClobTextThatGrowsFitsItsDescribedSize) {
  Exec("CREATE TABLE " + Table("L") + " (K INTEGER, C CLOB(6) CCSID 37)");
  Ref<ISQLConnection> utf8;
  Connect(utf8, "SERVERCHARSET=0,1208");
  if (HasFatalFailure()) return;
  Ref<ISQLCommand> command;
  ASSERT_EQ(utf8->getSQLCommand(command.Out()), DBXERR_NONE);
  Ref<ISQLCursor> none;
  ASSERT_EQ(command->executeImmediate(
                ("INSERT INTO " + Table("L") + " VALUES (1, 'Z\xC3\xBCr\xC3\xBC\xC3\xA9h')").c_str(),
                none.Out()),
            DBXERR_NONE)
      << ErrorText(command.get());
  Ref<ISQLCommand> query;
  Ref<ISQLCursor> cursor;
  ASSERT_EQ(utf8->getSQLCommand(query.Out()), DBXERR_NONE);
  ASSERT_EQ(query->prepare(("SELECT C FROM " + Table("L")).c_str(), 0), DBXERR_NONE)
      << ErrorText(query.get());
  ASSERT_EQ(query->execute(cursor.Out()), DBXERR_NONE) << ErrorText(query.get());
  ASSERT_EQ(cursor->next(), DBXERR_NONE) << ErrorText(query.get());
  uint32_t length = 0;
  EXPECT_EQ(cursor->getColumnLength(1, &length), DBXERR_NONE);
  EXPECT_EQ(length, 18u);  // six characters of up to three bytes
  uint32_t size = 0;
  int32_t blank = 0;
  ASSERT_EQ(cursor->getBlobSize(1, &size, &blank), DBXERR_NONE);
  EXPECT_EQ(size, 9u);  // Zür\xFC\xE9h: three letters of two bytes
  std::vector<char> buffer(size + 1, '\x7F');
  ASSERT_EQ(cursor->getBlob(1, buffer.data(), &blank, size + 1), DBXERR_NONE)
      << ErrorText(query.get());
  EXPECT_EQ(std::string(buffer.data()), "Z\xC3\xBCr\xC3\xBC\xC3\xA9h");
}

}  // namespace
}  // namespace dbx::query_test
