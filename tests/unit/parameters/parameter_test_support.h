// Helpers of the parameter tests: client values as bytes, host bytes as hex,
// and the markers of the common DB2 types as the server describes them.
#ifndef DBX_TESTS_UNIT_PARAMETERS_PARAMETER_TEST_SUPPORT_H_
#define DBX_TESTS_UNIT_PARAMETERS_PARAMETER_TEST_SUPPORT_H_

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <span>
#include <string>
#include <string_view>

#include "dbexptarn/dbxtypes.h"
#include "statement_fixture.h"

namespace dbx::test {

template <class T>
std::string Bytes(T value) {
  std::string out(sizeof value, '\0');
  std::memcpy(out.data(), &value, sizeof value);
  return out;
}

inline std::string Hex(std::span<const uint8_t> bytes) {
  std::string out;
  char b[3];
  for (uint8_t c : bytes) {
    std::snprintf(b, sizeof b, "%02X", c);
    out += b;
  }
  return out;
}

inline std::string Hex(std::string_view bytes) {
  return Hex(std::span(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
}

// A TBcd of the given digits ("12345"), precision, scale and sign.
inline TBcd MakeBcd(std::string_view digits, uint8_t precision, uint8_t scale, bool negative) {
  TBcd bcd{};
  bcd.Precision = precision;
  bcd.SignSpecialPlaces = static_cast<uint8_t>(scale | (negative ? 0x80 : 0));
  const size_t lead = precision - digits.size();
  for (size_t i = 0; i < digits.size(); ++i) {
    const size_t k = lead + i;
    const auto d = static_cast<uint8_t>(digits[i] - '0');
    bcd.Fraction[k / 2] |= (k % 2) ? d : static_cast<uint8_t>(d << 4);
  }
  return bcd;
}

// Markers of the DB2 types (selector 1 length, SQL type, precision, scale).
inline FakeColumn Char(uint32_t n, uint16_t ccsid = 37) {
  return {.name = {},
          .host_type = CWB_PC_STRING,
          .sql_type = CWB_SQL_CHAR,
          .host_length = n,
          .sql_length = n,
          .ccsid = ccsid};
}
inline FakeColumn Varchar(uint32_t n) {
  return {.name = {},
          .host_type = CWB_PC_VARSTRING,
          .sql_type = CWB_SQL_VARCHAR,
          .host_length = n + 2,
          .sql_length = n,
          .ccsid = 37};
}
inline FakeColumn Packed(uint16_t precision, uint16_t scale) {
  const uint32_t bytes = precision / 2u + 1u;
  return {.name = {},
          .host_type = CWB_PC_PACKED,
          .sql_type = CWB_SQL_DECIMAL,
          .host_length = bytes,
          .sql_length = bytes,
          .precision = precision,
          .scale = scale};
}
inline FakeColumn Zoned(uint16_t precision, uint16_t scale) {
  return {.name = {},
          .host_type = CWB_PC_ZONED,
          .sql_type = CWB_SQL_NUMERIC,
          .host_length = precision,
          .sql_length = precision,
          .precision = precision,
          .scale = scale};
}
inline FakeColumn Binary(uint16_t host_type, uint16_t sql_type, uint32_t n) {
  return {.name = {},
          .host_type = host_type, .sql_type = sql_type, .host_length = n, .sql_length = n};
}
inline FakeColumn Smallint() { return Binary(CWB_PC_SHORT, CWB_SQL_SMALLINT, 2); }
inline FakeColumn Integer() { return Binary(CWB_PC_LONG, CWB_SQL_INTEGER, 4); }
inline FakeColumn Bigint() { return Binary(CWB_PC_BIGINT, CWB_SQL_BIGINT, 8); }
inline FakeColumn Real() { return Binary(CWB_PC_FLOAT, CWB_SQL_FLOAT, 4); }
inline FakeColumn Double() { return Binary(CWB_PC_DOUBLE, CWB_SQL_FLOAT, 8); }
inline FakeColumn DateMarker() {
  FakeColumn c = Char(10);
  c.sql_type = CWB_SQL_DATE;
  return c;
}
inline FakeColumn TimeMarker() {
  FakeColumn c = Char(8);
  c.sql_type = CWB_SQL_TIME;
  return c;
}
inline FakeColumn TimeStampMarker() {
  FakeColumn c = Char(26);
  c.sql_type = CWB_SQL_TIMESTAMP;
  return c;
}
inline FakeColumn BitData(uint32_t n) { return Char(n, 65535); }
inline FakeColumn VarBitData(uint32_t n) {
  FakeColumn c = Varchar(n);
  c.ccsid = 65535;
  return c;
}
inline FakeColumn Lob(uint16_t host_type, uint16_t sql_type, uint32_t n, uint16_t ccsid) {
  return {.name = {},
          .host_type = host_type,
          .sql_type = sql_type,
          .host_length = n + 4,
          .sql_length = n + 4,
          .ccsid = ccsid};
}

}  // namespace dbx::test

#endif  // DBX_TESTS_UNIT_PARAMETERS_PARAMETER_TEST_SUPPORT_H_
