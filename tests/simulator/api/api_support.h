// Small RAII helpers over the simulated Client Access C API for the tests:
// an error handle that reads back its texts, and a signed-on connection with
// requests that prepare, open and fetch.
#ifndef DBX_TESTS_SIMULATOR_API_API_SUPPORT_H_
#define DBX_TESTS_SIMULATOR_API_API_SUPPORT_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "cwb/cwb.h"
#include "sim_fixture.h"

namespace simtest {

// A cwbSV error handle.
class ErrorHandle {
 public:
  ErrorHandle() { EXPECT_EQ(cwbSV_CreateErrHandle(&h_), 0u); }
  ~ErrorHandle() { cwbSV_DeleteErrHandle(h_); }
  ErrorHandle(const ErrorHandle&) = delete;
  ErrorHandle& operator=(const ErrorHandle&) = delete;
  operator cwb_Handle() const { return h_; }

  std::vector<std::string> Texts() const {
    std::vector<std::string> out;
    uint32_t n = 0;
    cwbSV_GetErrCount(h_, &n);
    for (uint32_t i = 1; i <= n; ++i) {
      char buf[1024];
      uint32_t len = 0;
      cwbSV_GetErrTextIndexed(h_, i, buf, sizeof buf, &len);
      out.emplace_back(buf);
    }
    return out;
  }
  std::string All() const {
    std::string s;
    for (auto& t : Texts()) s += t + "\n";
    return s;
  }

 private:
  cwb_Handle h_ = 0;
};

// Bytes of a data handle.
inline std::string DataBytes(cwb_Handle data) {
  unsigned char* p = nullptr;
  uint32_t len = 0;
  cwbDB_GetDataPointer(data, &p, 0);
  cwbDB_GetDataLength(data, &len, 0);
  return p == nullptr ? std::string() : std::string(reinterpret_cast<char*>(p), len);
}

inline uint32_t BigEndian32(const unsigned char* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline int64_t BigEndian64(const std::string& b) {
  uint64_t v = 0;
  for (size_t i = 0; i < 8 && i < b.size(); ++i) v = (v << 8) | static_cast<unsigned char>(b[i]);
  return static_cast<int64_t>(v);
}

// CCSID 37 text of ASCII letters, digits and punctuation (enough for tests).
std::string Ebcdic(const std::string& ascii);
std::string FromEbcdic(const std::string& ebcdic);

struct ConnectionOptions {
  uint16_t commitment = CWB_COMMIT_NONE;
  uint16_t auto_commit = 1;
  uint16_t naming = CWB_NAMING_SQL;
  std::string default_library;
  uint32_t lob_threshold = 32768;
  uint16_t date_format = CWB_DATE_FORMAT_ISO;
  int32_t sort_type = -1;  // cwbDB_SetNLSSA when 0 or more
  std::string sort_table = "ENU";
};

// A signed-on, started connection (sign-on path A with the fixture's user).
class Connection {
 public:
  explicit Connection(const ConnectionOptions& options = {});
  ~Connection();
  Connection(const Connection&) = delete;
  Connection& operator=(const Connection&) = delete;

  cwb_Handle handle() const { return conn_; }
  bool ok() const { return ok_; }
  const ErrorHandle& error() const { return err_; }

  // Runs a statement that returns no rows; returns the cwbDB code.
  uint32_t Exec(const std::string& sql, int32_t* rows = nullptr);

 private:
  ErrorHandle err_;
  cwb_Handle sys_ = 0, conn_ = 0;
  bool ok_ = false;
};

// One SQL request with its formats and data handles.
class Request {
 public:
  explicit Request(Connection& c);
  ~Request();
  Request(const Request&) = delete;
  Request& operator=(const Request&) = delete;

  cwb_Handle handle() const { return req_; }
  cwb_Handle data_format() const { return data_fmt_; }
  cwb_Handle param_format() const { return param_fmt_; }
  const ErrorHandle& error() const { return err_; }
  uint16_t host_class() const { return class_; }
  int32_t host_code() const { return code_; }

  // The statement is named after the request unless named here.
  uint32_t Prepare(const std::string& sql, const std::string& name = "");
  // The cursor is named after the request unless named here.
  uint32_t Open(const std::string& cursor = "");
  // One fetch into the request's row handles.
  uint32_t Fetch();
  uint32_t Close() { return cwbDB_Close(req_, err_); }
  uint32_t Execute();
  uint32_t SetParams(const std::string& data, const std::vector<int16_t>& indicators);

  std::string rows() const { return DataBytes(rows_); }
  std::vector<int16_t> indicators() const;
  uint32_t RowSize() const;
  uint32_t ColumnCount() const;
  uint32_t ParamCount() const;
  // The message id, first and second text of the last operation.
  std::vector<std::string> HostTexts();
  const unsigned char* sqlca() const { return sqlca_; }
  // Registers the request's own host error information (again).
  void RegisterHostErrorInfo();

 private:
  ErrorHandle err_;
  cwb_Handle req_ = 0, data_fmt_ = 0, param_fmt_ = 0, rows_ = 0, inds_ = 0;
  cwb_Handle msg_ = 0, t1_ = 0, t2_ = 0;
  uint16_t class_ = 0;
  int32_t code_ = 0;
  unsigned char sqlca_[CWB_SQLCA_SIZE] = {};
};

// A library name of its own for the running test (tests run in parallel):
// `prefix` and a hash of the test's full name.
std::string TestLibrary(const std::string& prefix);

// A test with a connection whose default library is a fresh library of its
// own: Use(prefix) makes it (prefix: two letters) and skips the test when
// there is no simulated system.
class LibraryTest : public ::testing::Test {
 protected:
  void Use(const std::string& prefix) {
    if (!dbx::testing::SimSystem().available) GTEST_SKIP() << "no simulated system";
    const std::string lib = simtest::TestLibrary(prefix.substr(0, 2));
    lib_ = lib;
    {
      Connection admin;
      ASSERT_TRUE(admin.ok()) << admin.error().All();
      admin.Exec("DROP SCHEMA IF EXISTS " + lib + " CASCADE");
      ASSERT_EQ(admin.Exec("CREATE SCHEMA " + lib), 0u);
    }
    ConnectionOptions o;
    o.default_library = lib;
    conn_ = std::make_unique<Connection>(o);
    ASSERT_TRUE(conn_->ok()) << conn_->error().All();
  }
  Connection& conn() { return *conn_; }
  std::unique_ptr<Connection> conn_;
  std::string lib_;
};

// Skips the test when the fixture's system is not there.
#define SIM_REQUIRE_SYSTEM()                                                         \
  do {                                                                               \
    if (!dbx::testing::SimSystem().available) GTEST_SKIP() << "no simulated system"; \
  } while (0)

}  // namespace simtest

#endif  // DBX_TESTS_SIMULATOR_API_API_SUPPORT_H_
