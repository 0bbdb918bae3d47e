// Procedure calls: input, input/output and output markers; refcursor output
// parameters become result sets that open one after another on the request.
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "api_support.h"

namespace {

using dbx::testing::SimSystem;
using simtest::Connection;
using simtest::ConnectionOptions;
using simtest::Request;

// Runs engine SQL directly (procedure bodies are written in the engine's own
// language), signed on as the fixture's user.
void EngineSql(const std::string& sql) {
  const std::string conninfo = "host=" + SimSystem().directory + "/run dbname=ibmi user=" +
                               "dbxtest password=" + SimSystem().password;
  PGconn* c = PQconnectdb(conninfo.c_str());
  ASSERT_EQ(PQstatus(c), CONNECTION_OK) << PQerrorMessage(c);
  PGresult* r = PQexec(c, sql.c_str());
  EXPECT_EQ(PQresultStatus(r), PGRES_COMMAND_OK) << PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
}

std::string Int32(int32_t v) {
  std::string b(4, '\0');
  for (int i = 0; i < 4; ++i)
    b[i] = static_cast<char>((static_cast<uint32_t>(v) >> (24 - 8 * i)) & 0xFF);
  return b;
}

class Procedures : public ::testing::Test {
 protected:
  void SetUp() override {
    SIM_REQUIRE_SYSTEM();
    lib_ = simtest::TestLibrary("PR");
    std::string pg = lib_;
    for (char& ch : pg) ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
    EngineSql("DROP SCHEMA IF EXISTS " + pg + " CASCADE; CREATE SCHEMA " + pg + ";" +
              "CREATE PROCEDURE " + pg +
              ".two_sets(IN n integer, INOUT total integer, "
              "OUT rs1 refcursor, OUT rs2 refcursor) LANGUAGE plpgsql AS $$ BEGIN "
              "total := total + n; "
              "OPEN rs1 FOR SELECT g AS num FROM generate_series(1, n) g; "
              "OPEN rs2 FOR SELECT 'x' || g AS txt FROM generate_series(1, 2) g; END $$;" +
              "CREATE PROCEDURE " + pg +
              ".twice(IN a integer, OUT b integer) "
              "LANGUAGE plpgsql AS $$ BEGIN b := a * 2; END $$;");
    ConnectionOptions o;
    o.default_library = lib_;
    conn_ = std::make_unique<Connection>(o);
    ASSERT_TRUE(conn_->ok()) << conn_->error().All();
  }
  std::string lib_;
  std::unique_ptr<Connection> conn_;
};

TEST_F(Procedures, OutputParameterComesBackInTheParameterBuffer) {
  Request r(*conn_);
  ASSERT_EQ(r.Prepare("CALL " + lib_ + ".TWICE(?, ?)"), 0u) << r.error().All();
  ASSERT_EQ(r.ParamCount(), 2u);
  int32_t in = 0, inout = 9;
  cwbDB_IsParameterInput(r.param_format(), 1, &in, 0);
  EXPECT_EQ(in, 1);
  cwbDB_IsParameterInput(r.param_format(), 2, &in, 0);
  cwbDB_IsParameterInputOutput(r.param_format(), 2, &inout, 0);
  EXPECT_EQ(in, 0);
  EXPECT_EQ(inout, 0);
  uint32_t out_size = 0;
  cwbDB_GetSizeOfOutputParameters(r.param_format(), 1, &out_size, 0);
  EXPECT_EQ(out_size, 4u);

  ASSERT_EQ(r.SetParams(Int32(21) + Int32(0), {0, -1}), 0u);
  cwb_Handle out = 0, ind = 0;
  cwbDB_CreateDataHandle(&out, 0);
  cwbDB_CreateDataHandle(&ind, 0);
  cwbDB_ReturnData(r.handle(), out, ind, r.param_format(), 0);
  ASSERT_EQ(r.Execute(), 0u) << r.error().All();
  const std::string values = simtest::DataBytes(out);
  ASSERT_EQ(values.size(), 8u);
  EXPECT_EQ(values.substr(4), Int32(42));
  const std::string inds = simtest::DataBytes(ind);
  ASSERT_EQ(inds.size(), 4u);
  int16_t i2[2];
  std::memcpy(i2, inds.data(), 4);
  EXPECT_EQ(i2[0], -1) << "an input-only marker brings nothing back";
  EXPECT_EQ(i2[1], 0);
  int32_t sets = -1;
  std::memcpy(&sets, r.sqlca() + CWB_SQLCA_SQLERRD_OFFSET + 4, 4);
  EXPECT_EQ(sets, 0);
  cwbDB_DeleteDataHandle(out, 0);
  cwbDB_DeleteDataHandle(ind, 0);
}

TEST_F(Procedures, ResultSetsOpenOneAfterAnother) {
  Request r(*conn_);
  ASSERT_EQ(r.Prepare("CALL " + lib_ + ".TWO_SETS(?, ?)"), 0u) << r.error().All();
  ASSERT_EQ(r.ParamCount(), 2u) << "the refcursor parameters are not markers";
  ASSERT_EQ(r.ColumnCount(), 0u);
  int32_t inout = 0;
  cwbDB_IsParameterInputOutput(r.param_format(), 2, &inout, 0);
  EXPECT_EQ(inout, 1);
  ASSERT_EQ(r.SetParams(Int32(3) + Int32(10), {0, 0}), 0u);
  cwb_Handle out = 0, ind = 0;
  cwbDB_CreateDataHandle(&out, 0);
  cwbDB_CreateDataHandle(&ind, 0);
  cwbDB_ReturnData(r.handle(), out, ind, r.param_format(), 0);
  ASSERT_EQ(r.Execute(), 0u) << r.error().All();
  EXPECT_EQ(simtest::DataBytes(out).substr(4), Int32(13));
  int32_t sets = 0;
  std::memcpy(&sets, r.sqlca() + CWB_SQLCA_SQLERRD_OFFSET + 4, 4);
  EXPECT_EQ(sets, 2);

  // First result set: three integers.
  cwbDB_ReturnDataFormat(r.handle(), r.data_format(), 0);
  ASSERT_EQ(r.Open("RS"), 0u) << r.error().All();
  ASSERT_EQ(r.ColumnCount(), 1u);
  EXPECT_EQ(r.Fetch(), CWB_RC_SQL_PARAMETER_WARNING) << r.error().All();
  const std::string rows = r.rows();
  EXPECT_EQ(rows, Int32(1) + Int32(2) + Int32(3));
  ASSERT_EQ(r.Close(), 0u);
  // Second: two texts.
  cwbDB_ReturnDataFormat(r.handle(), r.data_format(), 0);
  ASSERT_EQ(r.Open("RS"), 0u) << r.error().All();
  uint16_t type = 0;
  cwbDB_GetColumnType(r.data_format(), 1, 1, &type, 0);
  EXPECT_EQ(type, CWB_PC_VARSTRING);
  EXPECT_EQ(r.Fetch(), CWB_RC_SQL_PARAMETER_WARNING) << r.error().All();
  EXPECT_FALSE(r.rows().empty());
  ASSERT_EQ(r.Close(), 0u);
  // None left.
  EXPECT_EQ(r.Open("RS"), CWB_RC_SQL_ERROR);

  // The connection goes on as before.
  Request q(*conn_);
  ASSERT_EQ(q.Prepare("SELECT 1 AS one"), 0u);
  ASSERT_EQ(q.Open(), 0u) << q.error().All();
  EXPECT_EQ(q.Fetch(), CWB_RC_SQL_PARAMETER_WARNING);
  cwbDB_DeleteDataHandle(out, 0);
  cwbDB_DeleteDataHandle(ind, 0);
}

TEST_F(Procedures, ExecutingAgainDropsResultSetsNotOpened) {
  Request r(*conn_);
  ASSERT_EQ(r.Prepare("CALL " + lib_ + ".TWO_SETS(?, ?)"), 0u) << r.error().All();
  ASSERT_EQ(r.SetParams(Int32(2) + Int32(0), {0, 0}), 0u);
  for (int i = 0; i < 3; ++i) ASSERT_EQ(r.Execute(), 0u) << r.error().All();
  ASSERT_EQ(r.Open("RS"), 0u) << r.error().All();
  EXPECT_EQ(r.Fetch(), CWB_RC_SQL_PARAMETER_WARNING) << r.error().All();
  EXPECT_EQ(r.rows(), Int32(1) + Int32(2));
}

// Without commitment control every statement is final when it ends, also
// while a call's result sets are open: the procedure's own writes, and what
// the connection runs while it reads them, are seen by other connections at
// once and stay when the connection ends without closing them.
class ResultSetsWithoutCommitmentControl : public simtest::LibraryTest {
 protected:
  // Rows of `table` (in the test's library) as a connection of its own sees them.
  uint32_t CountFromOutside(const std::string& table) {
    ConnectionOptions o;
    o.default_library = lib_;
    Connection other(o);
    Request q(other);
    EXPECT_EQ(q.Prepare("SELECT COUNT(*) FROM " + table), 0u) << q.error().All();
    EXPECT_EQ(q.Open(), 0u) << q.error().All();
    q.Fetch();
    const std::string b = q.rows();
    return b.size() == 4 ? simtest::BigEndian32(reinterpret_cast<const unsigned char*>(b.data()))
                         : 9999;
  }
};

TEST_F(ResultSetsWithoutCommitmentControl, StatementsCommitWhileAResultSetIsOpen) {
  Use("RO");
  ASSERT_EQ(conn().Exec("CREATE TABLE CALLS (N INTEGER)"), 0u);
  ASSERT_EQ(conn().Exec("CREATE PROCEDURE LOGGED (IN P_N INTEGER, OUT P_A refcursor, "
                        "OUT P_B refcursor) LANGUAGE plpgsql AS $$ BEGIN "
                        "INSERT INTO calls VALUES (p_n); "
                        "OPEN p_a FOR SELECT g AS num FROM generate_series(1, p_n) g; "
                        "OPEN p_b FOR SELECT g * 10 AS num FROM generate_series(1, 2) g; END $$"),
            0u)
      << conn().error().All();
  Request call(conn());
  ASSERT_EQ(call.Prepare("CALL LOGGED(?)"), 0u) << call.error().All();
  ASSERT_EQ(call.SetParams(Int32(5), {0}), 0u);
  ASSERT_EQ(call.Execute(), 0u) << call.error().All();
  EXPECT_EQ(CountFromOutside("CALLS"), 1u) << "the call's own insert is committed";

  cwbDB_SetBlockCount(call.handle(), 2, 0);
  cwbDB_ReturnDataFormat(call.handle(), call.data_format(), 0);
  ASSERT_EQ(call.Open("RS"), 0u) << call.error().All();
  ASSERT_EQ(call.Fetch(), 0u) << call.error().All();
  EXPECT_EQ(call.rows(), Int32(1) + Int32(2));

  // The result set stays open while the connection makes a library, a table
  // and a row.
  const std::string made = lib_.substr(0, 2) + "M" + lib_.substr(3);
  {
    Connection admin;
    admin.Exec("DROP SCHEMA IF EXISTS " + made + " CASCADE");
  }
  ASSERT_EQ(conn().Exec("CREATE SCHEMA " + made), 0u);
  ASSERT_EQ(conn().Exec("CREATE TABLE " + made + ".AFTER (N INTEGER)"), 0u);
  ASSERT_EQ(conn().Exec("INSERT INTO " + made + ".AFTER VALUES (7)"), 0u);
  EXPECT_EQ(CountFromOutside(made + ".AFTER"), 1u);

  // Both result sets read on to their ends.
  EXPECT_EQ(call.Fetch(), 0u) << call.error().All();
  EXPECT_EQ(call.rows(), Int32(3) + Int32(4));
  EXPECT_EQ(call.Fetch(), CWB_RC_SQL_PARAMETER_WARNING) << call.error().All();
  EXPECT_EQ(call.rows(), Int32(5));
  ASSERT_EQ(call.Close(), 0u);
  cwbDB_ReturnDataFormat(call.handle(), call.data_format(), 0);
  ASSERT_EQ(call.Open("RS"), 0u) << call.error().All();
  EXPECT_EQ(call.Fetch(), CWB_RC_SQL_PARAMETER_WARNING) << call.error().All();
  EXPECT_EQ(call.rows(), Int32(10) + Int32(20));

  // A second call whose result sets are left open, and a connection that
  // ends without closing anything.
  ASSERT_EQ(call.Execute(), 0u) << call.error().All();
  ASSERT_EQ(call.Open("RS2"), 0u) << call.error().All();
  ASSERT_EQ(conn().Exec("INSERT INTO " + made + ".AFTER VALUES (8)"), 0u);
  conn_.reset();
  EXPECT_EQ(CountFromOutside(made + ".AFTER"), 2u);
  EXPECT_EQ(CountFromOutside("CALLS"), 2u);
  Connection admin;
  admin.Exec("DROP SCHEMA " + made + " CASCADE");
}

}  // namespace

namespace {

// Procedures created through the host keep their parameters' DB2 types: the
// engine drops lengths, precisions and scales of routine parameters.
class DeclaredParameters : public simtest::LibraryTest {};

TEST_F(DeclaredParameters, CallMarkersAndSysparmsShowTheDeclaredTypes) {
  Use("DP");
  ASSERT_EQ(conn().Exec("CREATE TABLE O (AMOUNT DECIMAL(9, 2))"), 0u);
  ASSERT_EQ(conn().Exec("INSERT INTO O VALUES (1234.5), (745.4)"), 0u);
  ASSERT_EQ(conn().Exec("CREATE PROCEDURE TOTALS (IN P_N INTEGER, OUT P_TOTAL DECIMAL(11, 2), "
                        "OUT P_Z NUMERIC(7, 3), INOUT P_C CHAR(6), OUT P_R refcursor, "
                        "OUT P_B VARCHAR(4) FOR BIT DATA) LANGUAGE plpgsql AS $$ BEGIN "
                        "SELECT sum(amount) INTO p_total FROM o; p_z := p_n / 3.0; "
                        "p_c := p_c || 'x'; p_b := '\\x0102'; "
                        "OPEN p_r FOR SELECT 1; END $$"),
            0u)
      << conn().error().All();

  Request r(conn());
  ASSERT_EQ(r.Prepare("CALL TOTALS(?, ?, ?, ?, ?)"), 0u) << r.error().All();
  ASSERT_EQ(r.ParamCount(), 5u);
  struct Want {
    uint16_t host_type;
    uint32_t length;
    uint16_t precision, scale, ccsid;
  };
  const Want want[] = {
      {2, 4, 10, 0, 0}, {6, 6, 11, 2, 0}, {7, 7, 7, 3, 0}, {1, 6, 0, 0, 37}, {9, 6, 0, 0, 65535}};
  for (uint32_t n = 1; n <= 5; ++n) {
    SCOPED_TRACE(n);
    Want got{};
    cwbDB_GetParameterType(r.param_format(), 1, n, &got.host_type, 0);
    cwbDB_GetParameterLength(r.param_format(), 1, n, &got.length, 0);
    cwbDB_GetParameterPrecision(r.param_format(), 1, n, &got.precision, 0);
    cwbDB_GetParameterScale(r.param_format(), 1, n, &got.scale, 0);
    cwbDB_GetParameterCCSID(r.param_format(), 0, n, &got.ccsid, 0);
    EXPECT_EQ(got.host_type, want[n - 1].host_type);
    EXPECT_EQ(got.length, want[n - 1].length);
    EXPECT_EQ(got.precision, want[n - 1].precision);
    EXPECT_EQ(got.scale, want[n - 1].scale);
    EXPECT_EQ(got.ccsid, want[n - 1].ccsid);
  }

  // The outputs arrive in those types: 1979.90 packed in 6 bytes, 3.333
  // zoned, the CHAR padded.
  std::string params =
      Int32(10) + std::string(6 + 7, '\0') + simtest::Ebcdic("ab    ") + std::string(6, '\0');
  ASSERT_EQ(r.SetParams(params, {0, -1, -1, 0, -1}), 0u);
  cwb_Handle out = 0, ind = 0;
  cwbDB_CreateDataHandle(&out, 0);
  cwbDB_CreateDataHandle(&ind, 0);
  cwbDB_ReturnData(r.handle(), out, ind, r.param_format(), 0);
  ASSERT_EQ(r.Execute(), 0u) << r.error().All();
  const std::string b = simtest::DataBytes(out);
  ASSERT_EQ(b.size(), 4u + 6 + 7 + 6 + 6);
  EXPECT_EQ(b.substr(4, 6), std::string("\x00\x00\x01\x97\x99\x0F", 6));
  EXPECT_EQ(b.substr(10, 7), "\xF0\xF0\xF0\xF3\xF3\xF3\xF3");
  EXPECT_EQ(simtest::FromEbcdic(b.substr(17, 6)), "abx   ");
  EXPECT_EQ(b.substr(23, 4), std::string("\x00\x02\x01\x02", 4));
  cwbDB_DeleteDataHandle(out, 0);
  cwbDB_DeleteDataHandle(ind, 0);

  Request q(conn());
  ASSERT_EQ(q.Prepare("SELECT PARMNAME, DATA_TYPE, PRECISION, SCALE, CHARLEN FROM QSYS2.SYSPARMS "
                      "WHERE SPECSCHEMA = '" +
                      lib_ + "' AND SPECNAME = 'TOTALS' ORDER BY PARMNO"),
            0u)
      << q.error().All();
  ASSERT_EQ(q.Open(), 0u) << q.error().All();
  q.Fetch();
  // Five parameters (the refcursor is a result set); the second is DECIMAL(11,2).
  ASSERT_EQ(q.indicators().size(), 5u * 5);
  const std::string rows = q.rows();
  const uint32_t row = q.RowSize();
  ASSERT_EQ(rows.size(), 5u * row);
  // PARMNAME VARCHAR(128) (130 bytes), DATA_TYPE VARCHAR(128), then PRECISION
  // and SCALE as 4-byte integers.
  EXPECT_EQ(simtest::FromEbcdic(rows.substr(row + 132, 7)), "DECIMAL");
  EXPECT_EQ(simtest::BigEndian32(reinterpret_cast<const unsigned char*>(rows.data()) + row + 260),
            11u);
  EXPECT_EQ(simtest::BigEndian32(reinterpret_cast<const unsigned char*>(rows.data()) + row + 264),
            2u);
}

}  // namespace
