// Markers whose target is a LOB column: described in the row or as locators
// by the connection's LOB threshold, values written through input locators
// (cwbDB_GetLOBLocator, cwbDB_WriteLOBData), and the locators' lifetime.
#include <gtest/gtest.h>

#include <cstring>

#include "api_support.h"

namespace {

using simtest::Connection;
using simtest::ConnectionOptions;
using simtest::DataBytes;
using simtest::Ebcdic;
using simtest::Request;

// Sets up table L with three LOB columns and checks how markers aimed at them are described,
// filled and ended. The connection's LOB threshold decides the path: a LOB within it travels in
// the row as a 4-byte length and its data, a larger one as a 4-byte locator. For locators the
// order is Prepare, Locator, Write as often as needed, SetParams with the locator's native bytes,
// then Execute, which uses the locators up. Start puts a connection with the wanted threshold into
// conn_, and Read fetches stored values back through it.
class LobMarkersTest : public simtest::LibraryTest {
 protected:
  // A connection with `threshold` in the library of the test, and table L.
  void Start(uint32_t threshold) {
    Use("LM");
    // A skip or fatal failure inside a helper only leaves that helper, so it is checked here after
    // Use, and again by the tests that call Start.
    if (IsSkipped()) return;
    ConnectionOptions o;
    o.default_library = lib_;
    o.lob_threshold = threshold;
    conn_ = std::make_unique<Connection>(o);
    ASSERT_TRUE(conn_->ok()) << conn_->error().All();
    ASSERT_EQ(conn().Exec("CREATE TABLE L (ID INTEGER, B BLOB(1000), C CLOB(1000), "
                          "D DBCLOB(100))"),
              0u)
        << conn().error().All();
  }
  // Gives the big-endian bytes that the parameter buffer holds for integers and LOB lengths: 1
  // becomes 00 00 00 01. The shifts work on the unsigned copy, so negative values keep their bit
  // pattern.
  static std::string Int32(int32_t v) {
    const auto u = static_cast<uint32_t>(v);
    return {static_cast<char>(u >> 24), static_cast<char>(u >> 16), static_cast<char>(u >> 8),
            static_cast<char>(u)};
  }
  // Locators go into the buffer in the machine's own byte order, unlike the integers from Int32.
  static std::string Native(uint32_t locator) {
    std::string s(4, '\0');
    std::memcpy(s.data(), &locator, 4);
    return s;
  }
  static uint32_t Locator(Request& r, uint32_t marker) {
    uint32_t l = 0;
    EXPECT_EQ(cwbDB_GetLOBLocator(r.param_format(), marker, &l, r.error()), 0u) << r.error().All();
    EXPECT_NE(l, 0u);
    return l;
  }
  // The offset counts bytes from 0 within the LOB. CCSID 65535 marks the bytes as binary, so
  // callers pass text that is already EBCDIC.
  static uint32_t Write(Request& r, uint32_t locator, const std::string& bytes, uint32_t offset) {
    return cwbDB_WriteLOBData(r.handle(), bytes.data(), locator, 65535,
                              static_cast<uint32_t>(bytes.size()), offset, r.error());
  }
  // The B and C values of row `id`, read through the locators of a fetch.
  std::pair<std::string, std::string> Read(int32_t id) {
    Request r(conn());
    EXPECT_EQ(r.Prepare("SELECT B, C FROM L WHERE ID = " + std::to_string(id)), 0u);
    EXPECT_EQ(r.Open(), 0u) << r.error().All();
    const uint32_t f = r.Fetch();
    EXPECT_TRUE(f == 0 || f == CWB_RC_SQL_PARAMETER_WARNING) << r.error().All();
    const std::string row = r.rows();
    // Two 4-byte locators make 8 bytes. This holds only on a connection whose threshold is below
    // the size of B and C; otherwise the values themselves would be in the row.
    EXPECT_EQ(row.size(), 8u);
    std::pair<std::string, std::string> out;
    cwb_Handle data = 0;
    cwbDB_CreateDataHandle(&data, 0);
    // The size check above does not stop the test, so the condition is repeated to keep memcpy
    // inside the row.
    for (int k = 0; k < 2 && row.size() == 8; ++k) {
      uint32_t l = 0;
      std::memcpy(&l, row.data() + 4 * k, 4);
      // The limit of 100000 is far above the 1000-byte columns, so one call brings the whole
      // value. Columns count from 1, hence k + 1.
      EXPECT_EQ(cwbDB_RetrieveLOBData(r.handle(), data, l, 100000, 0, k + 1, r.error()), 0u)
          << r.error().All();
      (k == 0 ? out.first : out.second) = DataBytes(data);
    }
    cwbDB_DeleteDataHandle(data, 0);
    return out;
  }
};

struct MarkerView {
  uint16_t host_type, sql_type;
  uint32_t host_length, sql_length;
};

// Selector 1 asks for the host side, the form in the buffer, and 0 for the SQL side. The return
// codes are dropped; the view starts zeroed, so a field that no call writes compares as 0.
MarkerView View(cwb_Handle fmt, uint32_t n) {
  MarkerView v{};
  cwbDB_GetParameterType(fmt, 1, n, &v.host_type, 0);
  cwbDB_GetParameterType(fmt, 0, n, &v.sql_type, 0);
  cwbDB_GetParameterLength(fmt, 1, n, &v.host_length, 0);
  cwbDB_GetParameterLength(fmt, 0, n, &v.sql_length, 0);
  return v;
}

TEST_F(LobMarkersTest, WithinTheThresholdInTheRowAboveAsLocators) {
  struct Case {
    uint32_t threshold;
    MarkerView b, c, d;
    uint32_t size;  // cwbDB_GetSizeOfParameters
  };
  // An in-row host length is 4 length bytes plus the maximum data: 4 + 1000 = 1004 for B and C,
  // and 4 + 100 * 2 = 204 for D, whose SQL length counts two-byte characters. At 500 the 1000-byte
  // columns become locators while D with its 200 bytes stays in the row; at 0 all three are
  // locators. The sizes include the 4-byte ID, so the last one is 4 * 4 = 16.
  const Case cases[] = {
      {100000,
       {13, 405, 1004, 1000},
       {14, 409, 1004, 1000},
       {15, 413, 204, 100},
       4 + 1004 * 2 + 204},
      {500, {16, 961, 4, 4}, {17, 965, 4, 4}, {15, 413, 204, 100}, 4 + 4 + 4 + 204},
      {0, {16, 961, 4, 4}, {17, 965, 4, 4}, {18, 969, 4, 4}, 16},
  };
  bool first = true;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.threshold);
    // Start also creates table L, so it may run only once; later cases just replace the connection
    // and use the same table.
    if (first) {
      Start(c.threshold);
      if (IsSkipped() || HasFatalFailure()) return;
      first = false;
    } else {
      ConnectionOptions o;
      o.default_library = lib_;
      o.lob_threshold = c.threshold;
      conn_ = std::make_unique<Connection>(o);
      ASSERT_TRUE(conn_->ok());
    }
    Request r(conn());
    ASSERT_EQ(r.Prepare("INSERT INTO L VALUES (?, ?, ?, ?)"), 0u) << r.error().All();
    for (uint32_t n : {2u, 3u, 4u}) {
      const MarkerView want = n == 2 ? c.b : n == 3 ? c.c : c.d;
      const MarkerView got = View(r.param_format(), n);
      EXPECT_EQ(got.host_type, want.host_type) << n;
      EXPECT_EQ(got.sql_type, want.sql_type) << n;
      EXPECT_EQ(got.host_length, want.host_length) << n;
      EXPECT_EQ(got.sql_length, want.sql_length) << n;
    }
    uint32_t size = 0;
    EXPECT_EQ(cwbDB_GetSizeOfParameters(r.param_format(), &size, 0), 0u);
    EXPECT_EQ(size, c.size);
  }
  // The value of an assignment is described by its column too.
  Request u(conn());
  ASSERT_EQ(u.Prepare("UPDATE L SET C = ?, ID = ? WHERE ID = ?"), 0u) << u.error().All();
  // The loop left a connection with threshold 0, so C is described as a locator, while ID keeps
  // its integer type.
  EXPECT_EQ(View(u.param_format(), 1).host_type, 17);
  EXPECT_EQ(View(u.param_format(), 2).host_type, 2);
}

TEST_F(LobMarkersTest, ValuesWrittenThroughLocatorsInPiecesAreInserted) {
  Start(10);
  if (IsSkipped() || HasFatalFailure()) return;
  Request r(conn());
  ASSERT_EQ(r.Prepare("INSERT INTO L (ID, B, C) VALUES (?, ?, ?)"), 0u) << r.error().All();
  std::string blob;
  // Since 7 is odd, i * 7 % 256 runs through all 256 byte values, zero included, so a conversion
  // or a stop at a null byte would show.
  for (int i = 0; i < 900; ++i) blob += static_cast<char>(i * 7 % 256);
  const std::string text = Ebcdic("Text written in two pieces.");
  const uint32_t lb = Locator(r, 2);
  const uint32_t lc = Locator(r, 3);
  EXPECT_NE(lb, lc);
  ASSERT_EQ(Write(r, lb, blob.substr(0, 500), 0), 0u) << r.error().All();
  // The second piece starts at offset 500, exactly where the first one ended; a start beyond the
  // end is refused.
  ASSERT_EQ(Write(r, lb, blob.substr(500), 500), 0u) << r.error().All();
  ASSERT_EQ(Write(r, lc, text.substr(0, 10) + "XXXX", 0), 0u);
  ASSERT_EQ(Write(r, lc, text.substr(10), 10), 0u);  // overwrites the XXXX and goes on
  ASSERT_EQ(r.SetParams(Int32(1) + Native(lb) + Native(lc), {0, 0, 0}), 0u);
  ASSERT_EQ(r.Execute(), 0u) << r.error().All();

  // NULL in a locator marker needs no locator.
  ASSERT_EQ(r.SetParams(Int32(2) + Native(0) + Native(0), {0, -1, -1}), 0u);
  ASSERT_EQ(r.Execute(), 0u) << r.error().All();

  const auto [b, c] = Read(1);
  // Compared inside EXPECT_TRUE, so a failure prints the size and not 900 binary bytes.
  EXPECT_TRUE(b == blob) << b.size();
  EXPECT_EQ(c, text);
}

TEST_F(LobMarkersTest, InRowValuesAreInserted) {
  Start(100000);
  if (IsSkipped() || HasFatalFailure()) return;
  Request r(conn());
  ASSERT_EQ(r.Prepare("INSERT INTO L (ID, B, C) VALUES (?, ?, ?)"), 0u) << r.error().All();
  // The explicit length 3 is needed because the data begins with a zero byte, which would
  // otherwise end the string at once.
  const std::string blob("\x00\xff\x10", 3), text = Ebcdic("In the row");
  // Each LOB slot is filled to its full 1004 bytes so that the next value starts where the format
  // expects it: 4 + 3 + 997 for B. The whole buffer is 4 + 1004 + 1004 = 2012 bytes.
  std::string params = Int32(1) + Int32(3) + blob + std::string(1000 - 3, '\0') +
                       Int32(static_cast<int32_t>(text.size())) + text +
                       std::string(1000 - text.size(), '\0');
  ASSERT_EQ(r.SetParams(params, {0, 0, 0}), 0u);
  ASSERT_EQ(r.Execute(), 0u) << r.error().All();
  Request q(conn());
  ASSERT_EQ(q.Prepare("SELECT octet_length(B), C FROM L"), 0u) << q.error().All();
  ASSERT_EQ(q.Open(), 0u);
  q.Fetch();
  const std::string row = q.rows();
  ASSERT_GE(row.size(), 8u);
  // Bytes 0 to 3 hold the octet_length result and bytes 4 to 7 the length of the CLOB, so its text
  // starts at byte 8.
  EXPECT_EQ(simtest::BigEndian32(reinterpret_cast<const unsigned char*>(row.data())), 3u);
  EXPECT_EQ(row.substr(8, text.size()), text);  // the CLOB column comes in the row too
}

TEST_F(LobMarkersTest, StaleAndWrongLocatorsAreErrorsWithTexts) {
  Start(10);
  if (IsSkipped() || HasFatalFailure()) return;
  Request r(conn());
  ASSERT_EQ(r.Prepare("INSERT INTO L (ID, B, C) VALUES (?, ?, ?)"), 0u) << r.error().All();

  // Only locator markers have locators.
  uint32_t l = 0;
  EXPECT_EQ(cwbDB_GetLOBLocator(r.param_format(), 1, &l, r.error()), CWB_RC_INVALID_COLUMN_TYPE);
  EXPECT_NE(cwbDB_GetLOBLocator(r.param_format(), 9, &l, r.error()), 0u);

  const uint32_t lb = Locator(r, 2);
  // Beyond the end written so far, or beyond the LOB's maximum.
  EXPECT_EQ(Write(r, lb, "ab", 5), CWB_RC_SQL_ERROR);
  EXPECT_NE(r.error().All().find("beyond the end"), std::string::npos) << r.error().All();
  // One byte more than BLOB(1000) can hold.
  EXPECT_EQ(Write(r, lb, std::string(1001, 'x'), 0), CWB_RC_SQL_ERROR);
  EXPECT_NE(r.error().All().find("SQL0433"), std::string::npos) << r.error().All();
  // A locator never handed out.
  EXPECT_EQ(Write(r, lb + 1000, "ab", 0), CWB_RC_SQL_ERROR);
  EXPECT_NE(r.error().All().find("SQL0423"), std::string::npos) << r.error().All();

  // This locator is bound below without any Write, and the insert still succeeds.
  const uint32_t lc = Locator(r, 3);
  ASSERT_EQ(Write(r, lb, "bytes", 0), 0u);
  ASSERT_EQ(r.SetParams(Int32(1) + Native(lb) + Native(lc), {0, 0, 0}), 0u);
  ASSERT_EQ(r.Execute(), 0u) << r.error().All();
  // The run used them up: the same buffer again names ended locators.
  EXPECT_EQ(r.Execute(), CWB_RC_SQL_ERROR);
  EXPECT_NE(r.error().All().find("SQL0423"), std::string::npos) << r.error().All();
  EXPECT_EQ(Write(r, lb, "more", 0), CWB_RC_SQL_ERROR);
  // A locator of zero, or garbage, in the buffer.
  ASSERT_EQ(r.SetParams(Int32(1) + Native(0) + Native(0xDEADBEEF), {0, 0, 0}), 0u);
  EXPECT_EQ(r.Execute(), CWB_RC_SQL_ERROR);

  // Deleting the request ends the locators of its statement.
  Request other(conn());
  uint32_t kept = 0;
  {
    Request gone(conn());
    ASSERT_EQ(gone.Prepare("INSERT INTO L (ID, B) VALUES (?, ?)"), 0u);
    kept = Locator(gone, 2);
    ASSERT_EQ(Write(gone, kept, "x", 0), 0u);
  }
  // One byte was written, so offset 1 would suit a live locator; the error therefore comes from
  // the ended one.
  EXPECT_EQ(Write(other, kept, "y", 1), CWB_RC_SQL_ERROR);
  // A fetched LOB's locator is read-only.
  ASSERT_EQ(other.Prepare("SELECT B FROM L WHERE ID = 1"), 0u);
  ASSERT_EQ(other.Open(), 0u);
  other.Fetch();
  // The row is just the locator, 4 bytes, as the threshold of 10 is below the size of B.
  ASSERT_EQ(other.rows().size(), 4u);
  uint32_t fetched = 0;
  std::memcpy(&fetched, other.rows().data(), 4);
  EXPECT_EQ(Write(other, fetched, "z", 0), CWB_RC_SQL_ERROR);
  EXPECT_NE(other.error().All().find("cannot be written"), std::string::npos);
}

TEST_F(LobMarkersTest, LocatorsEndWithTheUnitOfWork) {
  Use("LU");
  if (IsSkipped()) return;
  ConnectionOptions o;
  o.default_library = lib_;
  o.lob_threshold = 10;
  o.commitment = CWB_COMMIT_CHANGE;
  // Without auto-commit the unit of work stays open after the Write, so the explicit commit is
  // what ends it, and the locator with it.
  o.auto_commit = 0;
  conn_ = std::make_unique<Connection>(o);
  ASSERT_TRUE(conn_->ok()) << conn_->error().All();
  ASSERT_EQ(conn().Exec("CREATE TABLE L (ID INTEGER, B BLOB(1000))"), 0u);
  Request r(conn());
  ASSERT_EQ(r.Prepare("INSERT INTO L VALUES (?, ?)"), 0u) << r.error().All();
  const uint32_t lb = Locator(r, 2);
  ASSERT_EQ(Write(r, lb, "abc", 0), 0u);
  ASSERT_EQ(cwbDB_Commit(r.handle(), r.error()), 0u) << r.error().All();
  // Offset 3 directly follows "abc", so the position is not what makes this fail.
  EXPECT_EQ(Write(r, lb, "d", 3), CWB_RC_SQL_ERROR);
}

}  // namespace
