// Rows the engine sends in its binary form: each value read back into text
// must be the engine's own text of it (floats: the same number), and a
// cursor whose later blocks come in binary must give the bytes its first,
// text block gives for the same values.
#include <gtest/gtest.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <charconv>
#include <cmath>
#include <cstring>
#include <memory>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "sim_fixture.h"
#include "simulator/common/pg_binary.h"
#include "simulator/host/job.h"
#include "simulator/host/systems.h"

namespace cwbsim::host {
namespace {

using dbx::testing::SimSystem;

// libpq hands back a connection object even when connecting failed, and PQfinish must still free
// it. Ownership by unique_ptr covers the early returns that the ASSERT macros make.
struct PgConnDeleter {
  void operator()(PGconn* c) const { PQfinish(c); }
};
// A result stays allocated until PQclear, independently of its connection. In the tests below each
// pair of results is freed at the end of its loop turn.
struct PgResultDeleter {
  void operator()(PGresult* r) const { PQclear(r); }
};
using Conn = std::unique_ptr<PGconn, PgConnDeleter>;
using Result = std::unique_ptr<PGresult, PgResultDeleter>;

// Connects to the engine directly, with no job in between. ASSERT macros need a void function, so
// a failed connection is only recorded here and still returned; the caller's ASSERT on its first
// query result then ends the test.
Conn EngineSession() {
  // Values in a conninfo string end at a blank unless quoted, so neither the directory nor the
  // password may contain one. libpq takes a host that starts with a slash as the directory of a
  // Unix socket.
  const std::string conninfo = "host=" + SimSystem().directory + "/run dbname=ibmi user=" +
                               "dbxtest password=" + SimSystem().password;
  Conn c(PQconnectdb(conninfo.c_str()));
  EXPECT_EQ(PQstatus(c.get()), CONNECTION_OK) << PQerrorMessage(c.get());
  // The settings a job runs with.
  PQclear(PQexec(c.get(), "SET DateStyle TO 'ISO, YMD'; SET extra_float_digits TO 1"));
  return c;
}

// Parses both sides of a float comparison to double, for float4 too. That is strict about
// precision: a float4 0.1 written as the widened 0.10000000149011612 gives a different double from
// the engine's "0.1". "-0" keeps its sign, which the caller checks.
double Number(std::string_view text) {
  if (text == "NaN") return std::nan("");
  if (text == "Infinity") return HUGE_VAL;
  if (text == "-Infinity") return -HUGE_VAL;
  double v = 0;
  std::from_chars(text.data(), text.data() + text.size(), v);
  return v;
}

// Both members are spliced into SQL as they stand: the type after a cast, each value between
// apostrophes. A value must therefore contain no apostrophe.
struct TypeCase {
  const char* type;
  std::vector<const char*> values;
};

TEST(BinaryRows, ReadBackAsTheEnginesOwnText) {
  if (!SimSystem().available) GTEST_SKIP() << "the simulated system fixture has not run";
  Conn c = EngineSession();
  // The values sit at the edges of each binary form. Numerics are sent in base-10000 groups, so
  // 9999 needs one group and 10000 two, while 0.0001 is a single group behind the point. Dates and
  // timestamps count from 2000-01-01, so 1999-12-31 is the first negative count.
  const TypeCase cases[] = {
      {"int2", {"-32768", "0", "32767", "-1"}},
      {"int4", {"-2147483648", "2147483647", "0", "42"}},
      {"int8", {"-9223372036854775808", "9223372036854775807", "0", "-10000"}},
      {"numeric",
       {"0", "0.00", "-0.5", "123456789.123456789", "0.00000000000000000001", "9999", "10000",
        "100000000", "-1234.5600", "NaN", "Infinity", "-Infinity", "0.0001", "1e20",
        "12345678901234567890123456789.12", "-0.000100", "99999999.99990000"}},
      {"float8",
       {"0", "-0", "1.5", "1e300", "5e-324", "NaN", "Infinity", "-Infinity", "0.1", "1e15",
        "123456.789", "0.0001", "-2.2250738585072014e-308"}},
      {"float4", {"1.5", "3.4e38", "1e-45", "0.1", "-0", "NaN"}},
      {"date",
       {"2000-01-01", "1999-12-31", "0001-01-01", "0001-12-31 BC", "4713-01-01 BC",
        "5874897-12-31", "1900-02-28", "2000-02-29", "2024-03-01", "infinity", "-infinity",
        "1582-10-04", "1969-12-31"}},
      {"time", {"00:00:00", "23:59:59.999999", "24:00:00", "12:34:56.5", "01:02:03.000001"}},
      {"timestamp",
       {"2000-01-01 00:00:00", "1999-12-31 23:59:59.999999", "0001-01-01 00:00:00",
        "0044-03-15 12:00:00 BC", "294276-12-31 23:59:59.999999", "infinity", "-infinity",
        "1970-01-01 00:00:00.1", "1900-03-01 00:00:00.000010"}},
      {"varchar(10)", {"abc", "", "\xc3\xbc\xe2\x82\xac"}},
      {"char(5)", {"ab", "abcde", ""}},
      {"text", {"x y", ""}},
  };
  for (const TypeCase& tc : cases) {
    // For int2 this builds SELECT v::int2 FROM (VALUES (0, '-32768'), (1, '0'), ...) t(k, v) ORDER
    // BY k. The key fixes the row order, so row n of the text result and row n of the binary
    // result are the same value.
    std::string sql = "SELECT v::" + std::string(tc.type) + " FROM (VALUES ";
    for (size_t i = 0; i < tc.values.size(); ++i) {
      sql += (i ? ", (" : "(") + std::to_string(i) + ", '" + tc.values[i] + "')";
    }
    sql += ") t(k, v) ORDER BY k";
    // The last argument picks the result format, 0 for text and 1 for binary. PQexec has no such
    // choice, hence PQexecParams with no parameters.
    Result text(PQexecParams(c.get(), sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 0));
    Result binary(PQexecParams(c.get(), sql.c_str(), 0, nullptr, nullptr, nullptr, nullptr, 1));
    ASSERT_EQ(PQresultStatus(text.get()), PGRES_TUPLES_OK) << PQerrorMessage(c.get());
    ASSERT_EQ(PQresultStatus(binary.get()), PGRES_TUPLES_OK) << PQerrorMessage(c.get());
    const uint32_t oid = PQftype(binary.get(), 0);
    ASSERT_TRUE(ReadsBinary(oid)) << tc.type;
    for (int row = 0; row < PQntuples(text.get()); ++row) {
      const std::string want = PQgetvalue(text.get(), row, 0);
      std::string got;
      // Binary values contain zero bytes, so the length has to come from PQgetlength; a view made
      // from the pointer alone would end at the first zero.
      ASSERT_EQ(BinaryToText(oid,
                             std::string_view(PQgetvalue(binary.get(), row, 0),
                                              static_cast<size_t>(PQgetlength(binary.get(), row, 0))),
                             &got),
                CodecStatus::kOk)
          << tc.type << " " << want;
      if (oid == kOidFloat4 || oid == kOidFloat8) {
        // Floats are compared as numbers because two spellings can mean the same one. NaN is
        // unequal to itself and needs its own branch, and 0 == -0 holds, so the sign bit is
        // compared separately.
        const double a = Number(got), b = Number(want);
        EXPECT_TRUE((std::isnan(a) && std::isnan(b)) ||
                    (a == b && std::signbit(a) == std::signbit(b)))
            << tc.type << ": " << got << " for " << want;
      } else {
        // Here the spelling itself counts: a numeric 0.00 must not come back as 0, nor a char(5)
        // value without its padding.
        EXPECT_EQ(got, want) << tc.type;
      }
    }
  }
}

TEST(BinaryRows, BadBinaryValuesAreRefused) {
  std::string out;
  // The explicit length keeps the zero bytes, at which a plain literal would end. An int4 is four
  // bytes, so three are refused.
  EXPECT_EQ(BinaryToText(kOidInt4, std::string_view("\0\0\1", 3), &out), CodecStatus::kInvalid);
  // A numeric whose digit count promises more digits than it carries.
  EXPECT_EQ(BinaryToText(kOidNumeric, std::string_view("\0\2\0\0\0\0\0\0\0\1", 10), &out),
            CodecStatus::kInvalid);
  // A base-10000 digit above 9999.
  EXPECT_EQ(BinaryToText(kOidNumeric, std::string_view("\0\1\0\0\0\0\0\0\x27\x10", 10), &out),
            CodecStatus::kInvalid);
  // Eight 0xFF bytes are -1 as a signed 64-bit count of microseconds, a time before midnight.
  EXPECT_EQ(BinaryToText(kOidTime, std::string_view("\xff\xff\xff\xff\xff\xff\xff\xff", 8), &out),
            CodecStatus::kInvalid);
  EXPECT_EQ(BinaryToText(17, "x", &out), CodecStatus::kInvalid);  // bytea is not read here
}

// A value of the engine's binary form goes straight into its host slot for
// decimals, dates, times and timestamps: the bytes and the status must be
// those the value's text gives, for every format and across the ranges
// (years beyond 9999 and BC, digits beyond the scale or the precision).
std::string Be(uint64_t v, int bytes) {
  std::string s(static_cast<size_t>(bytes), '\0');
  // Fills from the last byte backwards, lowest bits first: Be(10000, 2) gives 27 10. Bits above
  // the requested width are dropped, so a negative number cast to unsigned comes out in two's
  // complement.
  for (int i = bytes - 1; i >= 0; --i, v >>= 8) s[static_cast<size_t>(i)] = static_cast<char>(v & 0xFF);
  return s;
}

// Builds the engine's numeric: four 16-bit header fields, then the base-10000 groups. The first
// group counts 10000 to the power of the weight, so weight 0 with groups 1234 and 5000 is 1234.5.
// The group count is taken from the vector and so agrees with the data; a truncated value has to
// be cut afterwards.
std::string Numeric(int16_t weight, uint16_t sign, int16_t dscale, const std::vector<int>& groups) {
  std::string b = Be(groups.size(), 2) + Be(static_cast<uint16_t>(weight), 2) + Be(sign, 2) +
                  Be(static_cast<uint16_t>(dscale), 2);
  for (int g : groups) b += Be(static_cast<uint16_t>(g), 2);
  return b;
}

// Sets the host and SQL lengths alike. Only character slots get a CCSID; the decimal ones leave it
// at 0.
HostDescription Described(HostType type, uint16_t sql_type, uint32_t length, uint16_t precision = 0,
                          uint16_t scale = 0) {
  HostDescription d;
  d.host_type = type;
  d.sql_type = sql_type;
  d.host_length = length;
  d.sql_length = length;
  d.precision = precision;
  d.scale = scale;
  d.ccsid = type == HostType::kString ? 37 : 0;
  return d;
}

TEST(BinaryRows, DirectEncodingGivesWhatTheTextGives) {
  // The fixed seed repeats the same values on each run, so a failure can be reproduced.
  std::mt19937_64 random(20261226);
  std::vector<std::pair<uint32_t, std::string>> values;  // engine type, binary value
  // Decimals: random groups around the point, the engine's specials, bad forms.
  for (int i = 0; i < 4000; ++i) {
    const auto n = static_cast<int>(random() % 7);
    std::vector<int> groups;
    for (int k = 0; k < n; ++k) {
      // About half the groups are forced to 0 or 9999, which makes empty groups at either end and
      // full ones common; purely random groups would seldom give them.
      const uint64_t pick = random() % 4;
      groups.push_back(pick == 0 ? 0 : pick == 1 ? 9999 : static_cast<int>(random() % 10000));
    }
    // The weight runs from -5 to 6 and the display scale from 0 to 13. The scale is drawn
    // independently of the groups, so it can promise fewer decimals than they carry, or more.
    values.emplace_back(kOidNumeric,
                        Numeric(static_cast<int16_t>(static_cast<int>(random() % 12) - 5),
                                random() % 2 ? 0x4000 : 0, static_cast<int16_t>(random() % 14),
                                groups));
  }
  for (uint16_t special : {0xC000, 0xD000, 0xF000, 0x1234}) {
    values.emplace_back(kOidNumeric, Numeric(0, special, 0, {}));
  }
  values.emplace_back(kOidNumeric, Numeric(0, 0, 0, {10000}));
  values.emplace_back(kOidNumeric, Numeric(0, 0, 0, {-1}));
  // The first group alone is 10000^5, or 10^20, too large for a slot such as (11,2). The text
  // route refuses the whole value for its second group before any slot is considered, so the
  // direct route may not stop at the overflow and report that instead.
  values.emplace_back(kOidNumeric, Numeric(5, 0, 0, {1, 10000}));  // overflow, then no number
  values.emplace_back(kOidNumeric, Numeric(0, 0, -1, {1}));
  values.emplace_back(kOidNumeric, Numeric(0, 0, 0, {1}).substr(0, 9));
  values.emplace_back(kOidNumeric, "\x00\x01");
  // Dates: around the host's years, two-digit-year windows and the infinities.
  for (int64_t days : std::initializer_list<int64_t>{
           0, -1, -730119, -730120, -730121, 2921939, 2921940, -21915, -21916, 14609, 14610,
           std::numeric_limits<int32_t>::min(), std::numeric_limits<int32_t>::max(),
           std::numeric_limits<int32_t>::min() + 1, -2451545}) {
    // Days count from 2000-01-01: -730119 is 0001-01-01 and -730120 the day before it, 2921939 is
    // 9999-12-31, and -21915 to 14609 spans the years 1940 to 2039.
    values.emplace_back(kOidDate, Be(static_cast<uint32_t>(days), 4));
  }
  for (int i = 0; i < 2000; ++i) {
    const auto days = static_cast<int64_t>(random() % 6000000) - 3000000;
    values.emplace_back(kOidDate, Be(static_cast<uint32_t>(days), 4));
  }
  // Times, and timestamps across the engine's whole range.
  constexpr int64_t kDay = int64_t{86400} * 1000000;
  // kDay itself is 24:00:00, which the engine accepts as a time; -1 and kDay + 1 lie just outside
  // the range.
  for (int64_t micros : std::initializer_list<int64_t>{0, 1, kDay - 1, kDay, kDay + 1, -1,
                                                       43200000000, 3723000001}) {
    values.emplace_back(kOidTime, Be(static_cast<uint64_t>(micros), 8));
  }
  for (int i = 0; i < 2000; ++i) {
    // The modulus is kDay + 1 so that 24:00:00 can be drawn too.
    values.emplace_back(kOidTime, Be(random() % static_cast<uint64_t>(kDay + 1), 8));
  }
  for (int64_t micros : std::initializer_list<int64_t>{
           0, -1, 1, std::numeric_limits<int64_t>::min(), std::numeric_limits<int64_t>::max(),
           -63082281600000000, -63082281600000001, 252455615999999999, 252455616000000000,
           -211813488000000000, 9223371331200000000}) {
    // Microseconds from 2000-01-01: -63082281600000000 is the first instant of year 1 and
    // 252455615999999999 the last of year 9999, each listed with its neighbour outside.
    values.emplace_back(kOidTimestamp, Be(static_cast<uint64_t>(micros), 8));
  }
  for (int i = 0; i < 3000; ++i) {
    // The spread of 350000000000 seconds either way is about 11000 years, so years BC and years
    // beyond 9999 both turn up.
    values.emplace_back(kOidTimestamp,
                        Be(static_cast<uint64_t>(static_cast<int64_t>(random() % 700000000000000000) -
                                                 350000000000000000),
                           8));
  }
  for (uint32_t oid : {kOidDate, kOidTime, kOidTimestamp}) values.emplace_back(oid, "\x01\x02\x03");

  std::vector<HostDescription> decimals;
  for (auto [p, s] : std::initializer_list<std::pair<uint16_t, uint16_t>>{
           {11, 2}, {9, 0}, {10, 0}, {1, 0}, {1, 1}, {2, 2}, {31, 9}, {63, 30}, {63, 0}, {5, 5},
           {18, 3}}) {
    // A zoned decimal takes one byte per digit, so its length is the precision; packed puts two
    // digits in a byte, with the sign in the last half byte. In pairs such as (5,5) no digit is
    // left before the point, so a value of 1 or more cannot fit.
    decimals.push_back(Described(HostType::kPacked, 485, PackedLength(p), p, s));
    decimals.push_back(Described(HostType::kZoned, 489, p, p, s));
  }
  std::vector<DateTimeFormats> formats;
  for (int date = 0; date <= 7; ++date) {
    for (char separator : {'-', '/'}) {
      DateTimeFormats f;
      f.date = static_cast<DateFormat>(date);
      f.date_separator = separator;
      // Eight date formats with two separators make 16 combinations. The time format follows the
      // date format modulo 5, so values 0 to 4 are each covered without a further loop.
      f.time = static_cast<TimeFormat>(date % 5);
      f.time_separator = separator == '-' ? ':' : ',';
      formats.push_back(f);
    }
  }
  TextCodecs codecs;
  std::string scratch, text;
  size_t compared = 0;
  // An ASSERT in this lambda leaves only the lambda, so the loops below go on and report further
  // mismatches.
  auto compare = [&](const HostDescription& desc, uint32_t oid, const std::string& value,
                     const DateTimeFormats& f) {
    auto name = [&] {
      return std::to_string(static_cast<int>(desc.host_type)) + "(" +
             std::to_string(desc.precision) + "," + std::to_string(desc.scale) + ") format " +
             std::to_string(static_cast<int>(f.date)) + "/" + std::to_string(static_cast<int>(f.time));
    };
    const BinaryRoute route = ChooseBinaryRoute(desc, oid);
    // A route through text would compare the text path with itself and prove nothing.
    ASSERT_NE(route, BinaryRoute::kViaText) << name();
    // Both buffers start with the same filler, so a byte that only one path writes shows up as a
    // difference.
    std::vector<uint8_t> direct(desc.RowBytes(), 0xAA), via(desc.RowBytes(), 0xAA);
    const CodecStatus got =
        EncodeBinaryValue(route, desc, oid, value, f, codecs, direct, &scratch);
    CodecStatus want = BinaryToText(oid, value, &text);
    // The expected status is that of the first step to fail: reading the value into text, then
    // encoding that text.
    if (want == CodecStatus::kOk) want = EncodeValue(desc, text, f, codecs, via);
    ASSERT_EQ(got, want) << name() << " oid " << oid << " text " << text;
    // The bytes are compared only after success; for a refused value just the status has to agree.
    if (got == CodecStatus::kOk) {
      ASSERT_EQ(direct, via) << name() << " oid " << oid << " text " << text;
    }
    ++compared;
  };
  for (const auto& [oid, value] : values) {
    if (oid == kOidNumeric) {
      // Date and time formats have no bearing on decimals, so one format is enough here.
      for (const HostDescription& d : decimals) compare(d, oid, value, formats[0]);
    } else {
      for (const DateTimeFormats& f : formats) {
        const HostDescription d =
            oid == kOidDate ? Described(HostType::kString, 385, DateTextLength(f))
            : oid == kOidTime ? Described(HostType::kString, 389, TimeTextLength(f))
                              : Described(HostType::kString, 393, kTimestampTextLength);
        compare(d, oid, value, f);
      }
    }
  }
  // A floor against loops that silently shrink: the lists above come to 4010 numerics in 22 slots
  // and 7037 other values in 16 formats, 200812 comparisons in all.
  EXPECT_GT(compared, 100000u);
}

// The first block of a cursor comes as text, the later ones in binary (once
// the job knows every column's type): the same values give the same bytes.
TEST(BinaryRows, LaterBlocksEncodeAsTheFirstDoes) {
  if (!SimSystem().available) GTEST_SKIP() << "the simulated system fixture has not run";
  auto system = FindSystem(SimSystem().system);
  ASSERT_TRUE(system.has_value());
  SignOnResult s = SignOn(*system, {}, nullptr);
  ASSERT_EQ(s.code, 0u) << s.text;
  Outcome o;
  JobAttributes attributes;
  auto job = Job::Start(std::move(s.session), *system, s.user, attributes, &o);
  ASSERT_NE(job, nullptr) << o.text1;
  // The process id keeps test processes running at the same time off each other's table.
  const std::string table = "DBXTEST.BINROWS_" + std::to_string(getpid());
  auto exec = [&](const std::string& sql) {
    Outcome r = job->Prepare("X", sql, nullptr);
    if (!r.failed()) r = job->Execute("X", {}, {}, 0);
    EXPECT_FALSE(r.failed()) << sql << ": " << r.text1 << " " << r.text2;
  };
  exec("CREATE TABLE " + table +
       " (K INTEGER, I INTEGER, B BIGINT, S SMALLINT, P DECIMAL(11,2), N NUMERIC(9,3), "
       "D DOUBLE, R REAL, V VARCHAR(20), C CHAR(10), DT DATE, TM TIME, TS TIMESTAMP)");
  // Ten rows of values, then the same ten again (K 11 to 20).
  exec("INSERT INTO " + table +
       " VALUES (1, -2147483648, 9223372036854775807, -32768, -123456789.01, 0.001, 1.5E300, "
       "1.5, 'abc', 'x', '0001-01-01', '00:00:00', '0001-01-01-00.00.00.000000'), "
       "(2, 0, 0, 0, 0, 0, 0, 0, '', '', '2000-02-29', '23:59:59', '2000-01-01-00.00.00.000001'), "
       "(3, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL, NULL), "
       "(4, 7, -1, 1, 999999999.99, -999999.999, -0.1, -3.25, 'ü€', 'chars', '9999-12-31', "
       "'12.34.56', '9999-12-31-23.59.59.999999'), "
       "(5, 1, 1, 1, 0.5, 0.5, 5E-324, 1E-45, 'a b', ' ', '1969-12-31', '01:02:03', "
       "'1969-12-31-23.59.59.500000'), "
       "(6, 2, 2, 2, -0.01, -0.001, 123456.789, 0.1, 'x', 'y', '1582-10-15', '13:00:00', "
       "'2026-12-26-08.45.00.000000'), "
       "(7, 3, 3, 3, 1, 1, 1, 1, 'z', 'z', '2024-03-01', '00:00:01', '2024-02-29-12.00.00.100000'), "
       "(8, 4, 4, 4, 10, 10, 10, 10, 'w', 'w', '1900-02-28', '10:10:10', '1900-03-01-00.00.00.000000'), "
       "(9, 5, 5, 5, 100, 100, 100, 100, 'v', 'v', '2000-01-01', '20:20:20', '2000-01-01-23.59.59.000000'), "
       "(10, 6, 6, 6, 1000, 1000, 1000, 1000, 'u', 'u', '2038-01-19', '03:14:07', '2038-01-19-03.14.07.000000')");
  // The SELECT does not see rows its own INSERT adds, so exactly ten are copied. They fill the
  // second block of ten, in the same order as the first.
  exec("INSERT INTO " + table +
       " SELECT K + 10, I, B, S, P, N, D, R, V, C, DT, TM, TS FROM " + table);
  Description d;
  // The description gives the row size and the column offsets by which the fetched bytes are cut
  // up below.
  ASSERT_FALSE(job->Prepare("Q", "SELECT * FROM " + table + " ORDER BY K", &d).failed());
  ASSERT_FALSE(job->Open("Q", "C", {}, {}, false, 0).failed());
  std::vector<std::vector<uint8_t>> rows, indicators;
  // The bound keeps a cursor that never reports its end from looping forever.
  for (int blocks = 0; blocks < 30; ++blocks) {
    std::vector<uint8_t> bytes, inds;
    Block block{&bytes, &inds, 0};
    o = job->Fetch("C", 10, 0, &block);
    ASSERT_FALSE(o.failed()) << o.text1 << " " << o.text2;
    const size_t ncols = d.columns.size();
    for (uint32_t r = 0; r < block.row_count; ++r) {
      // Rows lie back to back, row_size bytes each, and indicators take two bytes per column: with
      // 13 columns, row r starts at indicator byte 26 * r.
      rows.emplace_back(bytes.begin() + r * d.row_size, bytes.begin() + (r + 1) * d.row_size);
      indicators.emplace_back(inds.begin() + r * ncols * 2, inds.begin() + (r + 1) * ncols * 2);
    }
    // A code that is not a failure but not zero either ends the loop. It is tested after the rows
    // are collected, because the block that brings it may carry rows too.
    if (o.return_code != 0) break;
  }
  job->Close("C");
  exec("DROP TABLE " + table);
  // Has to hold before the loop below reads rows[r + 10].
  ASSERT_EQ(rows.size(), 20u);
  for (size_t r = 0; r < 10; ++r) {
    // K differs; every other column's bytes are the same.
    for (size_t col = 1; col < d.columns.size(); ++col) {
      const auto& item = d.columns[col];
      auto at = [&](const std::vector<uint8_t>& row) {
        return std::vector<uint8_t>(row.begin() + item.offset,
                                    row.begin() + item.offset + item.host.RowBytes());
      };
      EXPECT_EQ(at(rows[r]), at(rows[r + 10])) << "row " << r + 1 << " column " << item.name;
    }
    // Indicators are compared for the whole row, K included, since K is never null. Row 3, null in
    // its other columns, is the case that matters most here.
    EXPECT_EQ(indicators[r], indicators[r + 10]) << "row " << r + 1;
  }
}

}  // namespace
}  // namespace cwbsim::host
