// The library list a connection builds at connect, read from the simulated
// host. The list is internal state (the catalog queries read it), so these
// tests link the driver's objects and bind the simulated libraries through
// the system loader, as the library's start does.
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "binding/client_access.h"
#include "driver/connection.h"
#include "fixtures/sim_fixture.h"

namespace dbx::testing {
namespace {

using Strings = std::vector<std::string>;

class SimLibraryListTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { ClientAccess::LoadClientAccess(); }
  static void TearDownTestSuite() { ClientAccess::UnloadClientAccess(); }

  void SetUp() override {
    sim_ = &SimSystem();
    if (!sim_->available) GTEST_SKIP() << "the simulated system is not set up";
    ASSERT_FALSE(ClientAccess::BindingFailed()) << ClientAccess::BindingReport();
    connection_ = new TTarnSQLConnection(nullptr);
    connection_->AddRef();
  }
  void TearDown() override {
    if (connection_ == nullptr) return;
    EXPECT_EQ(connection_->disconnect(), DBXERR_NONE);
    connection_->Release();
  }

  void ConnectWith(const char* parameters) {
    ASSERT_EQ(connection_->SetOption(31, reinterpret_cast<intptr_t>(parameters)), DBXERR_NONE);
    ASSERT_EQ(
        connection_->connect(sim_->system.c_str(), sim_->user.c_str(), sim_->password.c_str()),
        DBXERR_NONE)
        << connection_->ErrorMessage();
  }

  const SimSystemInfo* sim_ = nullptr;
  TTarnSQLConnection* connection_ = nullptr;
};

// The host's library list: the system part, then the user's libraries
// (the current library and the user part, in the order the host keeps them).
TEST_F(SimLibraryListTest, SystemNamingWithoutLibsGivesTheUsersLibraryList) {
  ConnectWith("SYSNAMING=TRUE");
  const Strings& libraries = connection_->Libraries();
  ASSERT_EQ(libraries.size(), 7u) << ::testing::PrintToString(libraries);
  EXPECT_EQ(Strings(libraries.begin(), libraries.begin() + 4),
            (Strings{"QSYS", "QSYS2", "QHLPSYS", "QUSRSYS"}));
  EXPECT_THAT(Strings(libraries.begin() + 4, libraries.end()),
              ::testing::UnorderedElementsAre(sim_->user, "QGPL", "QTEMP"));
}

TEST_F(SimLibraryListTest, UserPartAfterAGivenLibrary) {
  ConnectWith("LIBS=MYLIB,*USRLIBL");
  const Strings& libraries = connection_->Libraries();
  ASSERT_EQ(libraries.size(), 4u) << ::testing::PrintToString(libraries);
  EXPECT_EQ(libraries.front(), "MYLIB");
  EXPECT_THAT(Strings(libraries.begin() + 1, libraries.end()),
              ::testing::UnorderedElementsAre(sim_->user, "QGPL", "QTEMP"));
}

TEST_F(SimLibraryListTest, SqlNamingKeepsTheGivenList) {
  ConnectWith("LIBS=QGPL,MYLIB");
  EXPECT_EQ(connection_->Libraries(), (Strings{"QGPL", "MYLIB"}));
}

}  // namespace
}  // namespace dbx::testing
