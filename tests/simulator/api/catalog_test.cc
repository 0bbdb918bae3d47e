// Catalog (list) requests at the C API: the library list, files and fields,
// packages, keys, indexes, record formats and the RDB directory.
#include <gtest/gtest.h>

#include "api_support.h"

namespace {

using simtest::Connection;
using simtest::Request;
using SqlTest = simtest::LibraryTest;

// Runs catalog retrievals against the fixture's library and compares the raw result rows with the
// objects the tests have just created. The path is the same throughout: a request handle takes the
// library and file filters, a format handle and two data handles are attached to it, the retrieve
// call fills them, and the rows are cut up by the row size. The library list test does this by
// hand on fixed 10-byte names. The other tests go through CatalogFirstColumn, which expects a
// first column with a length prefix and passes the return code back to its caller.
TEST_F(SqlTest, LibraryListRetrievalGivesCharTenNamesInCcsid37) {
  Use("SQLLIBL");
  simtest::ErrorHandle err;
  cwb_Handle req = 0, fmt = 0, rows = 0, inds = 0;
  ASSERT_EQ(cwbDB_CreateCatalogRequestHandle(conn().handle(), &req, err), 0u);
  cwbDB_SetLibraryNameA(req, "*LIBL", err);
  cwbDB_CreateDataFormatHandle(conn().handle(), &fmt, err);
  cwbDB_CreateDataHandle(&rows, err);
  cwbDB_CreateDataHandle(&inds, err);
  // The retrieve call below fills the handles attached here, so both calls have to come before it.
  cwbDB_ReturnDataFormat(req, fmt, err);
  cwbDB_ReturnData(req, rows, inds, fmt, err);
  ASSERT_EQ(cwbDB_RetrieveLibraryInformation(req, 0x01000000, err), 0u) << err.All();
  uint32_t size = 0;
  cwbDB_GetRowSize(fmt, 1, &size, err);
  ASSERT_EQ(size, 10u);
  const std::string data = simtest::DataBytes(rows);
  std::vector<std::string> libs;
  // Rows follow each other without separators, so the eight expected names take 80 bytes and name
  // k starts at 10 * k.
  for (size_t i = 0; i + 10 <= data.size(); i += 10) {
    std::string n = simtest::FromEbcdic(data.substr(i, 10));
    // Drops the blank padding: for "QSYS" and six blanks the last non-blank is at index 3, so 4
    // characters stay. For an all-blank name npos + 1 wraps to 0 and gives an empty string.
    libs.push_back(n.substr(0, n.find_last_not_of(' ') + 1));
  }
  // The system part, the default library where the current library stands,
  // then the user part: QGPL, QTEMP and the profile's own library.
  EXPECT_EQ(libs, (std::vector<std::string>{"QSYS", "QSYS2", "QHLPSYS", "QUSRSYS", lib_, "QGPL",
                                            "QTEMP", dbx::testing::SimSystem().user}));
  cwbDB_DeleteCatalogRequestHandle(req, err);
  cwbDB_DeleteDataFormatHandle(fmt, err);
  cwbDB_DeleteDataHandle(rows, err);
  cwbDB_DeleteDataHandle(inds, err);
}

// Runs one catalog retrieval; returns the rows' first column as text.
std::vector<std::string> CatalogFirstColumn(Connection& c,
                                            uint32_t (*retrieve)(cwb_Handle, uint32_t, cwb_Handle),
                                            uint32_t mask, const std::string& library,
                                            const std::string& file, uint32_t* rc_out,
                                            uint32_t* columns_out) {
  simtest::ErrorHandle err;
  cwb_Handle req = 0, fmt = 0, rows = 0, inds = 0;
  cwbDB_CreateCatalogRequestHandle(c.handle(), &req, err);
  // An empty library or file name leaves that filter unset on the request; the RDB directory call
  // below passes both empty.
  if (!library.empty()) cwbDB_SetLibraryNameA(req, library.c_str(), err);
  if (!file.empty()) cwbDB_SetFileNameA(req, file.c_str(), err);
  cwbDB_CreateDataFormatHandle(c.handle(), &fmt, err);
  cwbDB_CreateDataHandle(&rows, err);
  cwbDB_CreateDataHandle(&inds, err);
  cwbDB_ReturnDataFormat(req, fmt, err);
  cwbDB_ReturnData(req, rows, inds, fmt, err);
  *rc_out = retrieve(req, mask, err);
  // The list server warning is a result that a caller may expect, so it is left to the check on
  // rc_out. Any other nonzero code records a failure but does not stop, and the caller still gets
  // its rows and column count.
  if (*rc_out != 0 && *rc_out != CWB_RC_LIST_SERVER_WARNING) ADD_FAILURE() << err.All();
  cwbDB_GetColumnCount(fmt, columns_out, err);
  uint32_t size = 0, len = 0;
  cwbDB_GetRowSize(fmt, 1, &size, err);
  cwbDB_GetColumnLength(fmt, 1, 1, &len, err);
  std::vector<std::string> out;
  const std::string data = simtest::DataBytes(rows);
  // A row size still at 0 would never advance off, so the loop is skipped then. The upper bound
  // keeps a partial last row out.
  for (size_t off = 0; size > 0 && off + size <= data.size(); off += size) {
    // VARCHAR: a 2-byte length, then the text.
    const size_t n =
        (static_cast<unsigned char>(data[off]) << 8) | static_cast<unsigned char>(data[off + 1]);
    // The prefix is big-endian: bytes 00 05 give n = 5, and the text starts at off + 2. The column
    // length is taken to include the two prefix bytes, so the text is cut at len - 2.
    out.push_back(simtest::FromEbcdic(data.substr(off + 2, std::min<size_t>(n, len - 2))));
  }
  cwbDB_DeleteCatalogRequestHandle(req, err);
  cwbDB_DeleteDataFormatHandle(fmt, err);
  cwbDB_DeleteDataHandle(rows, err);
  cwbDB_DeleteDataHandle(inds, err);
  return out;
}

// Both table names share a prefix, so the pattern T_* has to find the two of them, while the exact
// name T_ONE has to keep column C of T_TWO out of the field list.
TEST_F(SqlTest, CatalogListsFilesAndFieldsOfALibrary) {
  Use("CT");
  ASSERT_EQ(conn().Exec("CREATE TABLE T_ONE (A INTEGER, B VARCHAR(5))"), 0u);
  ASSERT_EQ(conn().Exec("CREATE TABLE T_TWO (C INTEGER)"), 0u);
  uint32_t rc = 0, columns = 0;
  // FILE: the second column (file name) only.
  auto files = CatalogFirstColumn(conn(), cwbDB_RetrieveFileInformation, 0x02000000, lib_, "T_*",
                                  &rc, &columns);
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(columns, 1u);
  EXPECT_EQ(files, (std::vector<std::string>{"T_ONE", "T_TWO"}));
  // FIELD: the field names of one file, in order.
  auto fields = CatalogFirstColumn(conn(), cwbDB_RetrieveFieldInformation, 0x04000000, lib_,
                                   "T_ONE", &rc, &columns);
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(fields, (std::vector<std::string>{"A", "B"}));
}

TEST_F(SqlTest, StatementsPreparedIntoAPackageAreListed) {
  Use("PK");
  Request r(conn());
  cwbDB_SetPackageNameA(r.handle(), "MYPKG", 0);
  cwbDB_SetLibraryNameA(r.handle(), lib_.c_str(), 0);
  // Name, library and option are set on the request first, since the package is created from that
  // request and the named statement is then prepared through it.
  cwbDB_SetPrepareOption(r.handle(), 1, 0);
  ASSERT_EQ(cwbDB_CreatePackage(r.handle(), r.error()), 0u) << r.error().All();
  ASSERT_EQ(r.Prepare("SELECT 1 AS one", "STMT_A"), 0u) << r.error().All();
  uint32_t rc = 0, columns = 0;
  auto statements = CatalogFirstColumn(conn(), cwbDB_RetrievePackageStatementInformation,
                                       0x04000000, lib_, "", &rc, &columns);
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(statements, std::vector<std::string>{"STMT_A"});
  auto libraries = CatalogFirstColumn(conn(), cwbDB_RetrieveSQLPackageInformation, 0x01000000, lib_,
                                      "", &rc, &columns);
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(libraries, std::vector<std::string>{lib_});
}

TEST_F(SqlTest, KeysAndIndexesAreListed) {
  Use("KY");
  // The key order (B, A) is the reverse of the column order, so the expected lists below show that
  // columns come back by their place in the key.
  ASSERT_EQ(conn().Exec("CREATE TABLE T_P (A INTEGER NOT NULL, B INTEGER NOT NULL, "
                        "PRIMARY KEY (B, A))"),
            0u);
  ASSERT_EQ(conn().Exec("CREATE TABLE T_C (X INTEGER, Y INTEGER, "
                        "FOREIGN KEY (X, Y) REFERENCES T_P (B, A))"),
            0u);
  ASSERT_EQ(conn().Exec("CREATE INDEX T_C_IX ON T_C (Y DESC)"), 0u);
  uint32_t rc = 0, columns = 0;
  auto pk = CatalogFirstColumn(conn(), cwbDB_RetrievePrimaryKeyInformation, 0x04000000, lib_, "T_P",
                               &rc, &columns);
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(pk, (std::vector<std::string>{"B", "A"}));
  // The filter names the referencing table, and the column picked is that table's own: X and Y,
  // not the B and A they refer to.
  auto fk = CatalogFirstColumn(conn(), cwbDB_RetrieveForeignKeyInformation, 0x20000000, lib_, "T_C",
                               &rc, &columns);
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(fk, (std::vector<std::string>{"X", "Y"}));
  auto ix = CatalogFirstColumn(conn(), cwbDB_RetrieveIndexInformation, 0x04000000, lib_, "T_C", &rc,
                               &columns);
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(ix, (std::vector<std::string>{"T_C_IX"}));
  // For a table with a primary key the special columns are the key's columns, again in key order.
  auto special = CatalogFirstColumn(conn(), cwbDB_RetrieveSpecialColumnInformation, 0x01000000,
                                    lib_, "T_P", &rc, &columns);
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(special, (std::vector<std::string>{"B", "A"}));
  // T_P was created before T_C, so the expected list is in name order, not in order of creation.
  auto formats = CatalogFirstColumn(conn(), cwbDB_RetrieveRecordFormatInformation, 0x04000000, lib_,
                                    "T_*", &rc, &columns);
  EXPECT_EQ(rc, 0u);
  EXPECT_EQ(formats, (std::vector<std::string>{"T_C", "T_P"}));
  // The RDB directory: the host keeps none, a warning and no rows.
  auto rdb =
      CatalogFirstColumn(conn(), cwbDB_RetrieveRDBInformation, 0x01000000, "", "", &rc, &columns);
  EXPECT_EQ(rc, CWB_RC_LIST_SERVER_WARNING);
  EXPECT_TRUE(rdb.empty());
}

}  // namespace
