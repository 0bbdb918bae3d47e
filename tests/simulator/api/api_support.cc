#include "api_support.h"

#include <cstdio>
#include <functional>

namespace simtest {
namespace {

// CCSID 37 for the printable ASCII range.
constexpr unsigned char kToEbcdic[128] = {
    0x00, 0x01, 0x02, 0x03, 0x37, 0x2D, 0x2E, 0x2F, 0x16, 0x05, 0x25, 0x0B, 0x0C, 0x0D, 0x0E, 0x0F,
    0x10, 0x11, 0x12, 0x13, 0x3C, 0x3D, 0x32, 0x26, 0x18, 0x19, 0x3F, 0x27, 0x1C, 0x1D, 0x1E, 0x1F,
    0x40, 0x5A, 0x7F, 0x7B, 0x5B, 0x6C, 0x50, 0x7D, 0x4D, 0x5D, 0x5C, 0x4E, 0x6B, 0x60, 0x4B, 0x61,
    0xF0, 0xF1, 0xF2, 0xF3, 0xF4, 0xF5, 0xF6, 0xF7, 0xF8, 0xF9, 0x7A, 0x5E, 0x4C, 0x7E, 0x6E, 0x6F,
    0x7C, 0xC1, 0xC2, 0xC3, 0xC4, 0xC5, 0xC6, 0xC7, 0xC8, 0xC9, 0xD1, 0xD2, 0xD3, 0xD4, 0xD5, 0xD6,
    0xD7, 0xD8, 0xD9, 0xE2, 0xE3, 0xE4, 0xE5, 0xE6, 0xE7, 0xE8, 0xE9, 0xBA, 0xE0, 0xBB, 0xB0, 0x6D,
    0x79, 0x81, 0x82, 0x83, 0x84, 0x85, 0x86, 0x87, 0x88, 0x89, 0x91, 0x92, 0x93, 0x94, 0x95, 0x96,
    0x97, 0x98, 0x99, 0xA2, 0xA3, 0xA4, 0xA5, 0xA6, 0xA7, 0xA8, 0xA9, 0xC0, 0x4F, 0xD0, 0xA1, 0x07};

}  // namespace

std::string Ebcdic(const std::string& ascii) {
  std::string out;
  for (unsigned char c : ascii) out += static_cast<char>(c < 128 ? kToEbcdic[c] : 0x6F);
  return out;
}

std::string FromEbcdic(const std::string& ebcdic) {
  std::string out;
  for (unsigned char c : ebcdic) {
    char a = '?';
    for (int i = 0; i < 128; ++i) {
      if (kToEbcdic[i] == c) {
        a = static_cast<char>(i);
        break;
      }
    }
    out += a;
  }
  return out;
}

std::string TestLibrary(const std::string& prefix) {
  const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
  const size_t h =
      std::hash<std::string>{}(std::string(info->test_suite_name()) + "." + info->name());
  char buf[16];
  std::snprintf(buf, sizeof buf, "%08zX", h & 0xFFFFFFFFu);
  return prefix + buf;
}

Connection::Connection(const ConnectionOptions& o) {
  const auto& sim = dbx::testing::SimSystem();
  if (!sim.available) return;
  if (cwbCO_CreateSystemA(sim.system.c_str(), &sys_, err_) != 0) return;
  cwbCO_SetUserIDExA(sys_, sim.user.c_str(), err_);
  cwbCO_SetPasswordA(sys_, sim.password.c_str(), err_);
  cwbCO_SetPromptMode(sys_, CWB_PROMPT_NEVER, err_);
  if (cwbCO_Connect(sys_, CWB_SERVICE_DATABASE, err_) != 0) return;
  if (cwbDB_CreateConnectionHandleEx(sys_, &conn_, err_) != 0) return;
  cwbDB_SetNamingConvention(conn_, o.naming, err_);
  cwbDB_SetDateFormat(conn_, o.date_format, err_);
  cwbDB_SetTimeFormat(conn_, CWB_TIME_FORMAT_ISO, err_);
  cwbDB_SetCommitmentControl(conn_, o.commitment, err_);
  cwbDB_SetAutoCommit(conn_, o.auto_commit, err_);
  if (!o.default_library.empty()) {
    cwbDB_SetDefaultSQLLibraryNameA(conn_, o.default_library.c_str(), err_);
  }
  cwbDB_SetLOBFieldThreshold(conn_, o.lob_threshold, err_);
  if (o.sort_type >= 0) {
    cwbDB_SetNLSSA(conn_, static_cast<uint16_t>(o.sort_type), o.sort_table.c_str(), "", err_);
  }
  ok_ = cwbDB_StartServer(conn_, err_) == 0;
}

Connection::~Connection() {
  if (conn_ != 0) {
    cwbDB_StopServer(conn_, 0);
    cwbDB_DeleteConnectionHandle(conn_, 0);
  }
  if (sys_ != 0) {
    cwbCO_Disconnect(sys_, CWB_SERVICE_DATABASE, 0);
    cwbCO_DeleteSystem(sys_, 0);
  }
}

uint32_t Connection::Exec(const std::string& sql, int32_t* rows) {
  Request r(*this);
  uint32_t rc = r.Prepare(sql);
  if (rc != 0 && rc != CWB_RC_SQL_WARNING) return rc;
  rc = r.Execute();
  if (rows != nullptr) std::memcpy(rows, r.sqlca() + CWB_SQLCA_SQLERRD_OFFSET + 8, 4);
  if (rc != 0) ADD_FAILURE() << sql << "\n" << r.error().All();
  return rc;
}

Request::Request(Connection& c) {
  EXPECT_EQ(cwbDB_CreateSQLRequestHandle(c.handle(), &req_, err_), 0u) << err_.All();
  cwbDB_CreateDataFormatHandle(c.handle(), &data_fmt_, err_);
  cwbDB_CreateParameterMarkerFormatHandle(c.handle(), &param_fmt_, err_);
  for (cwb_Handle* h : {&rows_, &inds_, &msg_, &t1_, &t2_}) cwbDB_CreateDataHandle(h, err_);
  RegisterHostErrorInfo();
}

void Request::RegisterHostErrorInfo() {
  cwbDB_ReturnHostErrorInfo(req_, &class_, &code_, msg_, t1_, t2_, err_);
}

Request::~Request() {
  cwbDB_DeleteSQLRequestHandle(req_, 0);
  cwbDB_DeleteDataFormatHandle(data_fmt_, 0);
  cwbDB_DeleteParameterMarkerFormatHandle(param_fmt_, 0);
  for (cwb_Handle h : {rows_, inds_, msg_, t1_, t2_}) cwbDB_DeleteDataHandle(h, 0);
}

uint32_t Request::Prepare(const std::string& sql, const std::string& name) {
  const std::string n = name.empty() ? "S" + std::to_string(req_) : name;
  cwbDB_SetStatementNameA(req_, n.c_str(), err_);
  cwbDB_SetStatementText(req_, sql.c_str(), err_);
  cwbDB_ReturnParameterMarkerFormat(req_, param_fmt_, err_);
  cwbDB_ReturnDataFormat(req_, data_fmt_, err_);
  return cwbDB_PrepareDescribe(req_, err_);
}

uint32_t Request::Open(const std::string& cursor) {
  const std::string name = cursor.empty() ? "C" + std::to_string(req_) : cursor;
  cwbDB_SetCursorNameA(req_, name.c_str(), err_);
  return cwbDB_Open(req_, CWB_OPEN_READ, err_);
}

uint32_t Request::Fetch() {
  cwbDB_ReturnData(req_, rows_, inds_, data_fmt_, err_);
  return cwbDB_Fetch(req_, err_);
}

uint32_t Request::Execute() {
  cwbDB_ReturnSQLCA(req_, sqlca_, err_);
  return cwbDB_Execute(req_, err_);
}

uint32_t Request::SetParams(const std::string& data, const std::vector<int16_t>& indicators) {
  return cwbDB_SetParameterMarkers(req_, param_fmt_, data.data(), indicators.data(), err_);
}

std::vector<int16_t> Request::indicators() const {
  const std::string b = DataBytes(inds_);
  std::vector<int16_t> out(b.size() / 2);
  std::memcpy(out.data(), b.data(), out.size() * 2);
  return out;
}

uint32_t Request::RowSize() const {
  uint32_t n = 0;
  cwbDB_GetRowSize(data_fmt_, 1, &n, 0);
  return n;
}

uint32_t Request::ColumnCount() const {
  uint32_t n = 0;
  cwbDB_GetColumnCount(data_fmt_, &n, 0);
  return n;
}

uint32_t Request::ParamCount() const {
  uint32_t n = 0;
  cwbDB_GetParameterCount(param_fmt_, &n, 0);
  return n;
}

std::vector<std::string> Request::HostTexts() {
  cwbDB_GetData(req_, err_);
  return {DataBytes(msg_), DataBytes(t1_), DataBytes(t2_)};
}

}  // namespace simtest
