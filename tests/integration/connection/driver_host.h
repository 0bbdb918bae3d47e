// A minimal dbExpress host for the integration tests: loads the built driver
// by file name, takes getSQLDriverTARN and works only through the interfaces
// (the reference, the loaded driver and the error text: fixtures/driver_ref.h).
#ifndef DBX_TESTS_INTEGRATION_CONNECTION_DRIVER_HOST_H_
#define DBX_TESTS_INTEGRATION_CONNECTION_DRIVER_HOST_H_

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dbexptarn/dbxinterfaces.h"
#include "fixtures/driver_ref.h"
#include "fixtures/sim_fixture.h"

namespace dbx::testing {

inline std::string TextOption(ISQLConnection* connection, int32_t option) {
  char buffer[1024] = {};
  int16_t length = 0;
  if (connection->GetOption(option, buffer, sizeof buffer - 1, &length) != DBXERR_NONE) {
    return "<refused>";
  }
  return buffer;
}

inline SQLResult SetText(ISQLConnection* connection, int32_t option, const char* text) {
  return connection->SetOption(option, reinterpret_cast<intptr_t>(text));
}

// Fixture: the simulated system and the driver, skipping when either is
// missing (the fixture did not run, or the driver did not bind).
class SimConnectionTest : public ::testing::Test {
 protected:
  void SetUp() override {
    sim_ = &SimSystem();
    if (!sim_->available) GTEST_SKIP() << "the simulated system is not set up";
    ASSERT_NE(LoadedDriver(), nullptr) << "the driver did not load or bind";
  }

  // A new, unconnected connection.
  void NewConnection(Ref<ISQLConnection>& connection) {
    ASSERT_EQ(LoadedDriver()->getSQLConnection(connection.Out()), DBXERR_NONE);
  }

  // Connects as the fixture's default user; fails the test otherwise.
  void Connect(Ref<ISQLConnection>& connection) {
    ASSERT_EQ(connection->connect(sim_->system.c_str(), sim_->user.c_str(), sim_->password.c_str()),
              DBXERR_NONE)
        << ErrorText(connection.get());
  }

  const SimSystemInfo* sim_ = nullptr;
};

}  // namespace dbx::testing

#endif  // DBX_TESTS_INTEGRATION_CONNECTION_DRIVER_HOST_H_
