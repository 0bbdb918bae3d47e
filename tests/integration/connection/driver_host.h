// A minimal dbExpress host for the integration tests: loads the built driver
// by file name, takes getSQLDriverTARN and works only through the interfaces.
#ifndef DBX_TESTS_INTEGRATION_CONNECTION_DRIVER_HOST_H_
#define DBX_TESTS_INTEGRATION_CONNECTION_DRIVER_HOST_H_

#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "dbexptarn/dbxinterfaces.h"
#include "fixtures/sim_fixture.h"

namespace dbx::testing {

// One reference to an interface, released at the end.
template <class I>
class Ref {
 public:
  Ref() = default;
  ~Ref() { Reset(); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  I** Out() {
    Reset();
    return &object_;
  }
  void Reset() {
    if (object_ != nullptr) object_->Release();
    object_ = nullptr;
  }
  I* operator->() const { return object_; }
  I* get() const { return object_; }
  explicit operator bool() const { return object_ != nullptr; }

 private:
  I* object_ = nullptr;
};

// The driver library, loaded once per process.
inline ISQLDriver* LoadedDriver() {
  static ISQLDriver* driver = [] {
    void* library = dlopen(DBX_DRIVER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
    if (library == nullptr) return static_cast<ISQLDriver*>(nullptr);
    using Entry = SQLResult(DBXAPI*)(const char*, const char*, ISQLDriver**);
    auto entry = reinterpret_cast<Entry>(dlsym(library, "getSQLDriverTARN"));
    ISQLDriver* d = nullptr;
    if (entry == nullptr || entry("", "", &d) != DBXERR_NONE)
      return static_cast<ISQLDriver*>(nullptr);
    return d;
  }();
  return driver;
}

// The kept error text of an object with getErrorMessageLen/getErrorMessage.
template <class I>
std::string ErrorText(I* object) {
  int16_t length = 0;
  if (object->getErrorMessageLen(&length) != DBXERR_NONE || length < 0) return "<no length>";
  std::string text(static_cast<size_t>(length) + 1, '\0');
  if (object->getErrorMessage(text.data()) != DBXERR_NONE) return "<no text>";
  text.resize(static_cast<size_t>(length));
  return text;
}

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
