// The runtime's part of the host catalog: one profile cannot record DB2 types
// for another profile's table (they decide how its columns are described).
#include <gtest/gtest.h>
#include <libpq-fe.h>

#include "api_support.h"

namespace {

using dbx::testing::SimSystem;

// Runs engine SQL as `user`; the error text, empty on success.
std::string AsUser(const std::string& user, const std::string& password, const std::string& sql) {
  std::string role = user;
  for (char& c : role) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string conninfo =
      "host=" + SimSystem().directory + "/run dbname=ibmi user=" + role + " password=" + password;
  PGconn* c = PQconnectdb(conninfo.c_str());
  if (PQstatus(c) != CONNECTION_OK) {
    std::string e = PQerrorMessage(c);
    PQfinish(c);
    return e;
  }
  PGresult* r = PQexec(c, sql.c_str());
  const ExecStatusType st = PQresultStatus(r);
  std::string error = st == PGRES_COMMAND_OK || st == PGRES_TUPLES_OK ? "" : PQerrorMessage(c);
  PQclear(r);
  PQfinish(c);
  return error;
}

TEST(HostCatalog, OnlyATablesOwnerRecordsItsTypes) {
  SIM_REQUIRE_SYSTEM();
  std::string name = "hc_" + simtest::TestLibrary("T");
  for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  const std::string table = "dbxtest." + name;
  ASSERT_EQ(AsUser(SimSystem().user, SimSystem().password,
                   "DROP TABLE IF EXISTS " + table + "; CREATE TABLE " + table + " (a integer)"),
            "");
  // The table's OID is found without rights on its library.
  const std::string record =
      "INSERT INTO cwbsim.declared_columns SELECT oid, 1, 'CHAR', 1, 0, 0, 37 FROM pg_class "
      "WHERE relname = '" +
      name + "'";
  EXPECT_NE(AsUser(SimSystem().user2, SimSystem().password2, record).find("row-level security"),
            std::string::npos);
  EXPECT_EQ(AsUser(SimSystem().user, SimSystem().password, record), "");
  EXPECT_EQ(AsUser(SimSystem().user, SimSystem().password, "DROP TABLE " + table), "");
}

}  // namespace
