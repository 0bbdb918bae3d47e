#include "query_host.h"

#include <cctype>
#include <cstdio>
#include <cstring>

namespace dbx::query_test {

using dbx::testing::SimSystem;

void QueryTest::SetUp() {
  if (!SimSystem().available) GTEST_SKIP() << "the simulated system is not set up";
  ASSERT_NE(LoadedDriver(), nullptr) << "the driver did not load or bind";
  const ::testing::TestInfo* info = ::testing::UnitTest::GetInstance()->current_test_info();
  // A library name of the test's own: letters and digits, at most 30.
  std::string name = "Q";
  for (const char* p : {info->test_suite_name(), info->name()}) {
    for (const char* c = p; *c != '\0'; ++c) {
      if (std::isalnum(static_cast<unsigned char>(*c))) {
        name += static_cast<char>(std::toupper(static_cast<unsigned char>(*c)));
      }
    }
  }
  if (name.size() > 30) {
    const size_t hash = std::hash<std::string>()(name);
    name = name.substr(0, 22) + std::to_string(hash % 100000000);
  }
  library_ = name;
  Connect(connection_);
  Ref<ISQLCommand> command;
  ASSERT_EQ(connection_->getSQLCommand(command.Out()), DBXERR_NONE);
  Ref<ISQLCursor> none;
  (void)command->executeImmediate(("DROP SCHEMA " + library_ + " CASCADE").c_str(), none.Out());
  (void)ErrorText(connection_.get());
  Exec("CREATE SCHEMA " + library_);
}

void QueryTest::TearDown() {
  if (connection_) {
    Ref<ISQLCommand> command;
    if (connection_->getSQLCommand(command.Out()) == DBXERR_NONE) {
      Ref<ISQLCursor> none;
      (void)command->executeImmediate(("DROP SCHEMA " + library_ + " CASCADE").c_str(), none.Out());
    }
    command.Reset();
    (void)connection_->disconnect();
  }
  connection_.Reset();
}

void QueryTest::Connect(Ref<ISQLConnection>& connection, const std::string& parameters) {
  ASSERT_EQ(LoadedDriver()->getSQLConnection(connection.Out()), DBXERR_NONE);
  if (!parameters.empty()) {
    ASSERT_EQ(connection->SetOption(31, reinterpret_cast<intptr_t>(parameters.c_str())),
              DBXERR_NONE);
  }
  const auto& sim = SimSystem();
  ASSERT_EQ(connection->connect(sim.system.c_str(), sim.user.c_str(), sim.password.c_str()),
            DBXERR_NONE)
      << ErrorText(connection.get());
}

void QueryTest::Exec(const std::string& sql) {
  Ref<ISQLCommand> command;
  ASSERT_EQ(connection_->getSQLCommand(command.Out()), DBXERR_NONE);
  Ref<ISQLCursor> cursor;
  ASSERT_EQ(command->executeImmediate(sql.c_str(), cursor.Out()), DBXERR_NONE)
      << sql << "\n"
      << ErrorText(command.get());
  EXPECT_FALSE(cursor) << sql;
  cursor.Reset();
  EXPECT_EQ(command->close(), DBXERR_NONE);
}

void QueryTest::Open(const std::string& sql, Ref<ISQLCommand>& command, Ref<ISQLCursor>& cursor,
                     int32_t rowset) {
  ASSERT_EQ(connection_->getSQLCommand(command.Out()), DBXERR_NONE);
  if (rowset > 0) {
    ASSERT_EQ(command->SetOption(0, rowset), DBXERR_NONE);
  }
  ASSERT_EQ(command->prepare(sql.c_str(), 0), DBXERR_NONE) << sql << "\n"
                                                           << ErrorText(command.get());
  ASSERT_EQ(command->execute(cursor.Out()), DBXERR_NONE) << sql << "\n" << ErrorText(command.get());
  ASSERT_TRUE(cursor) << sql;
}

namespace {

std::string Hex(const uint8_t* bytes, size_t n) {
  std::string out;
  char b[3];
  for (size_t i = 0; i < n; ++i) {
    std::snprintf(b, sizeof b, "%02X", bytes[i]);
    out += b;
  }
  return out;
}

std::string BcdText(const TBcd& bcd) {
  std::string digits;
  for (int k = 0; k < bcd.Precision; ++k) {
    const uint8_t b = bcd.Fraction[k / 2];
    digits += static_cast<char>('0' + ((k % 2) ? (b & 0x0F) : (b >> 4)));
  }
  const int scale = bcd.SignSpecialPlaces & 0x3F;
  std::string whole = digits.substr(0, digits.size() - static_cast<size_t>(scale));
  const std::string fraction = digits.substr(digits.size() - static_cast<size_t>(scale));
  while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
  if (whole.empty()) whole = "0";
  std::string text = (bcd.SignSpecialPlaces & 0x80) ? "-" : "";
  text += whole;
  if (scale > 0) text += "." + fraction;
  return text;
}

}  // namespace

std::string ReadAs(ISQLCursor* cursor, uint16_t column, uint16_t field_type) {
  uint32_t length = 0;
  if (cursor->getColumnLength(column, &length) != DBXERR_NONE) return "<no length>";
  std::vector<uint8_t> buffer(static_cast<size_t>(length) + 64, 0xEE);
  int32_t blank = 0;
  SQLResult r = 0;
  void* v = buffer.data();
  switch (field_type) {
    case fldZSTRING:
      r = cursor->getString(column, static_cast<char*>(v), &blank);
      break;
    case fldINT16:
      r = cursor->getShort(column, v, &blank);
      break;
    case fldINT32:
      r = cursor->getLong(column, v, &blank);
      break;
    case fldFLOAT:
      r = cursor->getDouble(column, v, &blank);
      break;
    case fldBCD:
      r = cursor->getBcd(column, v, &blank);
      break;
    case fldDATETIME:
      r = cursor->getTimeStamp(column, v, &blank);
      break;
    case fldTIME:
      r = cursor->getTime(column, v, &blank);
      break;
    case fldDATE:
      r = cursor->getDate(column, v, &blank);
      break;
    case fldBYTES:
      r = cursor->getBytes(column, v, &blank);
      break;
    case fldBLOB: {
      uint32_t size = 0;
      r = cursor->getBlobSize(column, &size, &blank);
      if (r != DBXERR_NONE) return std::to_string(r) + ":";
      if (blank != 0) return "0:NULL";
      buffer.assign(std::max<size_t>(size, length) + 64, 0xEE);
      v = buffer.data();
      r = cursor->getBlob(column, v, &blank, size);
      length = size;
      break;
    }
    default:
      return "<field type>";
  }
  std::string text = std::to_string(r) + ":";
  if (r != DBXERR_NONE) return text;
  if (blank != 0) return text + "NULL";
  char number[64];
  switch (field_type) {
    case fldZSTRING:
      return text + reinterpret_cast<const char*>(v);
    case fldINT16: {
      int16_t x;
      std::memcpy(&x, v, 2);
      return text + std::to_string(x);
    }
    case fldINT32:
    case fldDATE:
    case fldTIME: {
      int32_t x;
      std::memcpy(&x, v, 4);
      return text + std::to_string(x);
    }
    case fldFLOAT: {
      double x;
      std::memcpy(&x, v, 8);
      std::snprintf(number, sizeof number, "%.17g", x);
      return text + number;
    }
    case fldBCD: {
      TBcd x;
      std::memcpy(&x, v, sizeof x);
      return text + BcdText(x);
    }
    case fldDATETIME: {
      TSQLTimeStamp t;
      std::memcpy(&t, v, sizeof t);
      std::snprintf(number, sizeof number, "%04d-%02u-%02u %02u:%02u:%02u %u", t.Year, t.Month,
                    t.Day, t.Hour, t.Minute, t.Second, t.Fractions);
      return text + number;
    }
    case fldBYTES:
      return text + Hex(buffer.data(), length);
    case fldBLOB:
      return text + Hex(buffer.data(), length);
  }
  return text;
}

}  // namespace dbx::query_test
