// Handle checks and error handles: a stale, unknown or foreign handle answers
// 6 with a text and never crashes; texts read back by index, cut with 111.
#include <gtest/gtest.h>

#include "api_support.h"

namespace {

using simtest::ErrorHandle;

// Checks what the C API answers to bad handles, null addresses and out-of-range indexes, by return
// code and, in places, by the text left in the error handle. Only the last test needs a host
// system, because it takes its data format from a prepared statement; the others work on handles
// created locally.
TEST(Handles, StaleUnknownAndForeignHandlesAnswer6WithText) {
  ErrorHandle err;
  cwb_Handle data = 0;
  ASSERT_EQ(cwbDB_CreateDataHandle(&data, err), 0u);
  ASSERT_EQ(cwbDB_DeleteDataHandle(data, err), 0u);
  uint32_t len = 0;
  // Stale: deleted, and never reused by a later handle.
  EXPECT_EQ(cwbDB_GetDataLength(data, &len, err), CWB_RC_INVALID_HANDLE);
  ASSERT_EQ(err.Texts().size(), 1u);
  EXPECT_NE(err.Texts()[0].find("data handle"), std::string::npos) << err.All();
  cwb_Handle again = 0;
  ASSERT_EQ(cwbDB_CreateDataHandle(&again, err), 0u);
  EXPECT_NE(again, data);
  EXPECT_TRUE(err.Texts().empty()) << "a call empties its error handle first";
  // Foreign: a data handle where a request is wanted.
  EXPECT_EQ(cwbDB_Fetch(again, err), CWB_RC_INVALID_HANDLE);
  EXPECT_EQ(cwbDB_SetBlockCount(0, 10, err), CWB_RC_INVALID_HANDLE);
  EXPECT_EQ(cwbDB_StartServer(0xFFFFFFF0u, err), CWB_RC_INVALID_HANDLE);
  // The error handle itself is not a data handle.
  EXPECT_EQ(cwbDB_DeleteDataHandle(err, 0), CWB_RC_INVALID_HANDLE);
  // The live data handle can still be deleted, so the failed calls above did not disturb it.
  EXPECT_EQ(cwbDB_DeleteDataHandle(again, err), 0u);
}

TEST(Handles, AnErrorHandleThatNamesNothingIsIgnored) {
  cwb_Handle data = 0;
  // No error handle with this value was created, yet creating and deleting a data handle still
  // answer 0: a bad error handle does not change the result of the call itself.
  EXPECT_EQ(cwbDB_CreateDataHandle(&data, 0xDEADBEEFu), 0u);
  uint32_t len = 0;
  EXPECT_EQ(cwbDB_GetDataLength(0xDEADBEF0u, &len, 0xDEADBEEFu), CWB_RC_INVALID_HANDLE);
  EXPECT_EQ(cwbDB_DeleteDataHandle(data, 0xDEADBEEFu), 0u);
}

TEST(Handles, NullAddressesAnswer4014) {
  ErrorHandle err;
  EXPECT_EQ(cwbDB_CreateDataHandle(nullptr, err), CWB_RC_INVALID_POINTER);
  EXPECT_EQ(cwbCO_CreateSystemA(nullptr, nullptr, err), CWB_RC_INVALID_POINTER);
  EXPECT_EQ(cwbSV_CreateErrHandle(nullptr), CWB_RC_INVALID_POINTER);
  EXPECT_EQ(cwbAD_GetClientVersion(nullptr, nullptr, nullptr), CWB_RC_INVALID_POINTER);
}

TEST(Handles, ErrorTextsReadByIndexAndCutWith111) {
  ErrorHandle err;
  uint32_t len = 0;
  EXPECT_EQ(cwbDB_GetDataLength(12345678, &len, err), CWB_RC_INVALID_HANDLE);
  uint32_t count = 0;
  ASSERT_EQ(cwbSV_GetErrCount(err, &count), 0u);
  ASSERT_EQ(count, 1u);
  char full[256];
  ASSERT_EQ(cwbSV_GetErrTextIndexed(err, 1, full, sizeof full, &len), 0u);
  // The reported length leaves out the terminating null.
  EXPECT_EQ(len, std::strlen(full));
  char small[8];
  EXPECT_EQ(cwbSV_GetErrTextIndexed(err, 1, small, sizeof small, &len), CWB_RC_BUFFER_OVERFLOW);
  // The cut text is still terminated: 8 bytes hold 7 characters and the null.
  EXPECT_EQ(std::string(small), std::string(full, 7));
  // Indexes run from 1 to the count, so with one text both 2 and 0 are out of range.
  EXPECT_EQ(cwbSV_GetErrTextIndexed(err, 2, full, sizeof full, &len), CWB_RC_INVALID_PARAMETER);
  EXPECT_EQ(cwbSV_GetErrTextIndexed(err, 0, full, sizeof full, &len), CWB_RC_INVALID_PARAMETER);
}

TEST(Handles, ClientVersionIs540) {
  // The start value 9 shows that the third number is really written: left alone it would make the
  // sum 549 instead of 5 * 100 + 4 * 10 + 0 = 540.
  uint32_t v = 0, r = 0, m = 9;
  ASSERT_EQ(cwbAD_GetClientVersion(&v, &r, &m), 0u);
  EXPECT_EQ(v * 100 + r * 10 + m, 540u);
}

TEST(Handles, FormatsAnswerColumnPositionAndSelectorErrors) {
  SIM_REQUIRE_SYSTEM();
  simtest::Connection c;
  ASSERT_TRUE(c.ok()) << c.error().All();
  simtest::Request r(c);
  ASSERT_EQ(r.Prepare("SELECT 1 AS one"), 0u) << r.error().All();
  ErrorHandle err;
  uint16_t type = 0;
  // The statement has a single column and positions start at 1, so 2 lies past the end and 0
  // before the start.
  EXPECT_EQ(cwbDB_GetColumnType(r.data_format(), 1, 2, &type, err), CWB_RC_INVALID_COLUMN_POSITION);
  EXPECT_EQ(cwbDB_GetColumnType(r.data_format(), 1, 0, &type, err), CWB_RC_INVALID_COLUMN_POSITION);
  // The column is valid here, so the answer can only be about the selector 7.
  EXPECT_EQ(cwbDB_GetColumnType(r.data_format(), 7, 1, &type, err), CWB_RC_INVALID_PARAMETER);
  // A data format is not a parameter marker format.
  uint32_t n = 0;
  EXPECT_EQ(cwbDB_GetParameterCount(r.data_format(), &n, err), CWB_RC_INVALID_HANDLE);
}

}  // namespace
