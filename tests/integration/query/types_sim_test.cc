// Every DB2 type of the simulated host read through the driver with every
// getter: the value where the getter applies, 7 or 9 where it does not.
#include <gmock/gmock.h>

#include <map>
#include <string>
#include <vector>

#include "query_host.h"

namespace dbx::query_test {
namespace {

constexpr uint16_t kGetters[] = {fldZSTRING, fldINT16, fldINT32,    fldFLOAT, fldBCD,
                                 fldDATE,    fldTIME,  fldDATETIME, fldBYTES, fldBLOB};

class TypesTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Exec("CREATE TABLE " + Table("T") +
         " (C CHAR(6), V VARCHAR(20), S SMALLINT, I INTEGER, B BIGINT, R REAL, D DOUBLE,"
         " P DECIMAL(9,2), P0 DECIMAL(5,0), PW DECIMAL(31,0), Z NUMERIC(7,3), DT DATE, TM TIME,"
         " TS TIMESTAMP, BD CHAR(4) FOR BIT DATA, BL BLOB(100), CL CLOB(100), N INTEGER)");
    Exec("INSERT INTO " + Table("T") +
         " VALUES ('ab', 'hello', -2, 40000, 3000000000, 1.5, -2.25, -1234.56, 99999,"
         " 1234567890123456789012345678901, -12.345, '2000-01-01', '13:45:30',"
         " '2004-02-29 13:45:30.123456', X'01020304', X'010203', 'clob text', NULL)");
  }

  // "type/subtype" of every column (asked after its name, as a host that
  // knows 64-bit integers does) and every getter's answer, by column name.
  std::map<std::string, std::vector<std::string>> ReadRow(ISQLConnection* connection) {
    std::map<std::string, std::vector<std::string>> row;
    Ref<ISQLCommand> command;
    EXPECT_EQ(connection->getSQLCommand(command.Out()), DBXERR_NONE);
    EXPECT_EQ(command->prepare(("SELECT * FROM " + Table("T")).c_str(), 0), DBXERR_NONE)
        << ErrorText(command.get());
    Ref<ISQLCursor> cursor;
    EXPECT_EQ(command->execute(cursor.Out()), DBXERR_NONE) << ErrorText(command.get());
    if (!cursor) return row;
    EXPECT_EQ(cursor->next(), DBXERR_NONE) << ErrorText(command.get());
    uint16_t count = 0;
    EXPECT_EQ(cursor->getColumnCount(&count), DBXERR_NONE);
    for (uint16_t c = 1; c <= count; ++c) {
      char name[64];
      EXPECT_EQ(cursor->getColumnName(c, name), DBXERR_NONE);
      uint16_t type = 0;
      uint16_t sub = 0;
      EXPECT_EQ(cursor->getColumnType(c, &type, &sub), DBXERR_NONE);
      std::vector<std::string>& values = row[name];
      values.push_back(std::to_string(type) + "/" + std::to_string(sub));
      for (uint16_t f : kGetters) values.push_back(ReadAs(cursor.get(), c, f));
    }
    EXPECT_EQ(cursor->next(), DBXERR_EOF);
    return row;
  }
};

using ::testing::ElementsAre;

TEST_F(TypesTest, EveryTypeWithEveryGetter) {
  auto row = ReadRow(connection_.get());
  // type, then getString getShort getLong getDouble getBcd getDate getTime
  // getTimeStamp getBytes getBlob.
  EXPECT_THAT(row["C"], ElementsAre("1/31", "0:ab    ", "7:", "7:", "7:", "7:", "9:", "9:", "9:",
                                    "0:81824040404000", "7:"));
  EXPECT_THAT(row["V"], ElementsAre("1/0", "0:hello", "7:", "7:", "7:", "7:", "9:", "9:", "9:",
                                    ::testing::StartsWith("0:0005888593939600"), "7:"));
  EXPECT_THAT(row["S"], ElementsAre("5/0", "7:", "0:-2", "0:-2",
                                    "7:", "7:", "9:", "9:", "9:", "0:FFFE", "7:"));
  EXPECT_THAT(row["I"], ElementsAre("6/0", "7:", "7:", "0:40000",
                                    "7:", "7:", "9:", "9:", "9:", "0:00009C40", "7:"));
  EXPECT_THAT(row["B"], ElementsAre("18/0", "7:", "7:", "7:", "7:", "0:3000000000",
                                    "9:", "9:", "9:", "0:00000000B2D05E00", "7:"));
  EXPECT_THAT(row["R"], ElementsAre("7/0", "7:", "7:", "7:", "0:1.5",
                                    "7:", "9:", "9:", "9:", "0:3FC0000000000000", "7:"));
  EXPECT_THAT(row["D"], ElementsAre("7/0", "7:", "7:", "7:", "0:-2.25",
                                    "7:", "9:", "9:", "9:", "0:C002000000000000", "7:"));
  EXPECT_THAT(row["P"], ElementsAre("8/0", "7:", "0:-1234", "0:-1234", "0:-1234.5599999999999",
                                    "0:-1234.56", "9:", "9:", "9:", "0:000123456D", "7:"));
  EXPECT_THAT(row["P0"], ElementsAre("6/0", "7:", "7:", "0:99999", "0:99999", "0:99999",
                                     "9:", "9:", "9:", "0:99999F00", "7:"));
  // 31 digits fit neither integer width: refused rather than wrapped.
  EXPECT_THAT(row["PW"], ElementsAre("8/0", "7:", "7:", "7:", "0:1.2345678901234568e+30",
                                     "0:1234567890123456789012345678901",
                                     "9:", "9:", "9:", "0:1234567890123456789012345678901F", "7:"));
  EXPECT_THAT(row["Z"], ElementsAre("8/0", "7:", "0:-12", "0:-12", "0:-12.345000000000001",
                                    "0:-12.345", "9:", "9:", "9:", "0:F0F0F1F2F3F4D5", "7:"));
  // Dates and times: text cut to the client length of 4 bytes.
  EXPECT_THAT(row["DT"], ElementsAre("2/31", "0:200", "7:", "7:", "7:", "7:", "0:730120",
                                     "9:", "9:", "0:F2F0F0F0", "7:"));
  EXPECT_THAT(row["TM"], ElementsAre("10/31", "0:13.", "7:", "7:", "7:", "7:", "9:", "0:49530000",
                                     "9:", "0:F1F34BF4", "7:"));
  EXPECT_THAT(row["TS"], ElementsAre("24/31", "0:2004-02-29-13.4", "7:", "7:", "7:", "7:", "9:",
                                     "9:", "0:2004-02-29 13:45:30 29884539",
                                     "0:F2F0F0F460F0F260F2F960F1F34BF4F5", "7:"));
  EXPECT_THAT(row["BD"], ElementsAre("9/0", "0:\x01\x02\x03",
                                     "7:", "7:", "7:", "7:", "9:", "9:", "9:", "0:01020304", "7:"));
  EXPECT_EQ(row["BL"][0], "3/23");
  EXPECT_EQ(row["BL"][10], "0:010203");
  EXPECT_EQ(row["CL"][0], "3/22");
  EXPECT_EQ(row["CL"][10], "0:636C6F622074657874");  // "clob text"
  for (size_t i = 1; i < row["N"].size(); ++i) EXPECT_EQ(row["N"][i], "0:NULL") << i;
}

TEST_F(TypesTest, DoubleByteAndUnicodeText) {
  Exec("CREATE TABLE " + Table("G") +
       " (G GRAPHIC(3) CCSID 13488, VG VARGRAPHIC(5) CCSID 13488, DB DBCLOB(100) CCSID 13488,"
       " U VARCHAR(10) CCSID 1208)");
  Exec("INSERT INTO " + Table("G") + " VALUES ('abc', 'xy', 'dbc', 'utf')");
  Ref<ISQLCommand> command;
  Ref<ISQLCursor> cursor;
  Open("SELECT G, VG, DB, U FROM " + Table("G"), command, cursor);
  ASSERT_EQ(cursor->next(), DBXERR_NONE) << ErrorText(command.get());
  EXPECT_EQ(ReadAs(cursor.get(), 1, fldZSTRING), "0:abc");
  EXPECT_EQ(ReadAs(cursor.get(), 2, fldZSTRING), "0:xy");
  // DBCLOB values are not converted.
  EXPECT_EQ(ReadAs(cursor.get(), 3, fldZSTRING), "7:");
  EXPECT_EQ(ReadAs(cursor.get(), 3, fldBLOB), "7:");
  EXPECT_EQ(ReadAs(cursor.get(), 4, fldZSTRING), "0:utf");
  EXPECT_EQ(ReadAs(cursor.get(), 1, fldINT32), "7:");
}

TEST_F(TypesTest, MapFloatAndInt64AsBcd) {
  Ref<ISQLConnection> connection;
  Connect(connection, "MAPFLOAT=1;INT64ASBCD=1");
  auto row = ReadRow(connection.get());
  EXPECT_EQ(row["P"][0], "7/0");
  EXPECT_EQ(row["P"][4], "0:-1234.5599999999999");
  EXPECT_EQ(row["P0"][0], "6/0") << "a small integer decimal stays fldINT32";
  EXPECT_EQ(row["B"][0], "8/0");
  EXPECT_EQ(row["B"][5], "0:3000000000");
  (void)connection->disconnect();
}

TEST_F(TypesTest, TrimChar) {
  Ref<ISQLConnection> connection;
  Connect(connection, "TRIMCHAR=1");
  auto row = ReadRow(connection.get());
  EXPECT_EQ(row["C"][1], "0:ab");
  EXPECT_EQ(row["V"][1], "0:hello");
  (void)connection->disconnect();
}

TEST_F(TypesTest, LobsThroughLocators) {
  Ref<ISQLConnection> connection;
  Connect(connection, "LOBTHRESHOLD=1");
  Exec("INSERT INTO " + Table("T") + " (BL, CL) VALUES (X'0A0B0C0D0E', 'a longer clob')");
  Ref<ISQLCommand> command;
  ASSERT_EQ(connection->getSQLCommand(command.Out()), DBXERR_NONE);
  ASSERT_EQ(command->prepare(("SELECT BL, CL FROM " + Table("T") + " ORDER BY N").c_str(), 0),
            DBXERR_NONE)
      << ErrorText(command.get());
  Ref<ISQLCursor> cursor;
  ASSERT_EQ(command->execute(cursor.Out()), DBXERR_NONE) << ErrorText(command.get());
  int32_t exact = 5;
  EXPECT_EQ(cursor->isBlobSizeExact(1, &exact), DBXERR_NONE);
  EXPECT_EQ(exact, 0) << "a locator's size is not known from the row";
  std::vector<std::string> values;
  while (cursor->next() == DBXERR_NONE) {
    values.push_back(ReadAs(cursor.get(), 1, fldBLOB) + " " + ReadAs(cursor.get(), 2, fldBLOB));
  }
  EXPECT_THAT(values, ::testing::UnorderedElementsAre("0:010203 0:636C6F622074657874",
                                                      "0:0A0B0C0D0E 0:61206C6F6E67657220636C6F62"));
  cursor.Reset();
  command.Reset();
  (void)connection->disconnect();
}

}  // namespace
}  // namespace dbx::query_test
