// Unqualified names: under SQL naming they resolve in the default schema
// (the default library the connection names, SET SCHEMA, else the user
// profile's own); under system naming through the job's library list, the
// libraries LIBS names included.
#include <gmock/gmock.h>

#include <string>

#include "query_host.h"

namespace dbx::query_test {
namespace {

class NamesTest : public QueryTest {
 protected:
  void SetUp() override {
    QueryTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Exec("CREATE TABLE " + Table("T") + " (K INTEGER)");
    Exec("INSERT INTO " + Table("T") + " VALUES (1), (2), (3)");
  }

  // The count of T through `connection`, unqualified, or the error text.
  static std::string CountOfT(ISQLConnection* connection) {
    Ref<ISQLCommand> command;
    if (connection->getSQLCommand(command.Out()) != DBXERR_NONE) return "<no command>";
    Ref<ISQLCursor> cursor;
    if (command->prepare("SELECT COUNT(*) FROM T", 0) != DBXERR_NONE ||
        command->execute(cursor.Out()) != DBXERR_NONE || !cursor ||
        cursor->next() != DBXERR_NONE) {
      return ErrorText(command.get());
    }
    return ReadAs(cursor.get(), 1, fldINT32);
  }
};

TEST_F(NamesTest, TheSameUnqualifiedQueryUnderBothNamings) {
  // System naming: the library LIBS names is on the job's library list.
  Ref<ISQLConnection> system;
  Connect(system, "LIBS=" + library_ + ";SYSNAMING");
  if (HasFatalFailure()) return;
  EXPECT_EQ(CountOfT(system.get()), "0:3");
  // Libraries after *LIBL go to the end of the list; a library that does not
  // exist is left out and does not fail the connect.
  Ref<ISQLConnection> after;
  Connect(after, "LIBS=*LIBL," + library_ + ",NOSUCHLIB;SYSNAMING");
  if (HasFatalFailure()) return;
  EXPECT_EQ(CountOfT(after.get()), "0:3");

  // SQL naming: the default library (option 3, the role name) ...
  Ref<ISQLConnection> sql;
  ASSERT_EQ(LoadedDriver()->getSQLConnection(sql.Out()), DBXERR_NONE);
  ASSERT_EQ(sql->SetOption(3, reinterpret_cast<intptr_t>(library_.c_str())), DBXERR_NONE);
  const auto& system_info = dbx::testing::SimSystem();
  ASSERT_EQ(sql->connect(system_info.system.c_str(), system_info.user.c_str(),
                         system_info.password.c_str()),
            DBXERR_NONE)
      << ErrorText(sql.get());
  EXPECT_EQ(CountOfT(sql.get()), "0:3");

  // ... without one the user profile's schema, which has no T; SET SCHEMA
  // changes the default schema.
  Ref<ISQLConnection> plain;
  Connect(plain, "LIBS=" + library_);
  if (HasFatalFailure()) return;
  std::string user = system_info.user;
  for (char& c : user) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_THAT(CountOfT(plain.get()),
              ::testing::HasSubstr("T in " + user + " type *FILE not found."));
  Ref<ISQLCommand> command;
  ASSERT_EQ(plain->getSQLCommand(command.Out()), DBXERR_NONE);
  Ref<ISQLCursor> none;
  ASSERT_EQ(command->executeImmediate(("SET SCHEMA " + library_).c_str(), none.Out()), DBXERR_NONE)
      << ErrorText(command.get());
  EXPECT_EQ(CountOfT(plain.get()), "0:3");

  for (Ref<ISQLConnection>* c : {&system, &after, &sql, &plain}) (void)(*c)->disconnect();
}

}  // namespace
}  // namespace dbx::query_test
