// Sign-on through the security object, in a process whose library path
// lacks libcwbco.so (CTest sets it up; elsewhere the tests skip).
#include <dlfcn.h>
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <utility>

#include "integration/connection/driver_host.h"

namespace dbx::testing {
namespace {

using ::testing::HasSubstr;
using ::testing::Not;

class SecurityObjectSignOnTest : public SimConnectionTest {
 protected:
  void SetUp() override {
    // CTest runs these with a library path that lacks libcwbco.so; run
    // anywhere else the system objects are there and the tests do not apply.
    if (void* cwbco = dlopen("libcwbco.so", RTLD_NOW | RTLD_LOCAL); cwbco != nullptr) {
      dlclose(cwbco);
      GTEST_SKIP() << "needs a library path without libcwbco.so";
    }
    SimConnectionTest::SetUp();
  }
};

TEST_F(SecurityObjectSignOnTest, SignsOnWithoutSystemObjects) {
  Ref<ISQLConnection> connection;
  NewConnection(connection);
  Connect(connection);
  EXPECT_EQ(TextOption(connection.get(), 11), sim_->system);
  EXPECT_NE(TextOption(connection.get(), 8), "");
  EXPECT_EQ(connection->disconnect(), DBXERR_NONE);
}

TEST_F(SecurityObjectSignOnTest, WrongPasswordIsRefusedByTheSecurityObject) {
  // The default user (whose password the system also keeps for default
  // sign-on) and a second profile; each signs on again with its own password.
  for (const auto& [user, password] :
       {std::pair(sim_->user, sim_->password), std::pair(sim_->user2, sim_->password2)}) {
    SCOPED_TRACE(user);
    Ref<ISQLConnection> connection;
    NewConnection(connection);
    const std::string wrong = password + "x";
    ASSERT_EQ(connection->connect(sim_->system.c_str(), user.c_str(), wrong.c_str()),
              DBXERR_DRIVERERROR);
    const std::string error = ErrorText(connection.get());
    EXPECT_THAT(error, HasSubstr("cwbSY_LogonUserA returned error code"));
    EXPECT_THAT(error, Not(HasSubstr(wrong)));
    EXPECT_EQ(connection->disconnect(), DBXERR_NONE);
    EXPECT_EQ(connection->connect(sim_->system.c_str(), user.c_str(), password.c_str()),
              DBXERR_NONE)
        << ErrorText(connection.get());
    EXPECT_EQ(connection->disconnect(), DBXERR_NONE);
  }
}

}  // namespace
}  // namespace dbx::testing
