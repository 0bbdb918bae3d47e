// Shared fixture of the connection tests: a scripted Client Access, a
// connection held by one reference, and helpers to read its state.
#ifndef DBX_TESTS_UNIT_CONNECTION_CONNECTION_FIXTURE_H_
#define DBX_TESTS_UNIT_CONNECTION_CONNECTION_FIXTURE_H_

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "driver/connection.h"
#include "fake/fake_client_access.h"

namespace dbx::test {

// Holds one reference to an interfaced object and releases it at the end.
template <class T>
class Held {
 public:
  explicit Held(T* object = nullptr) : object_(object) {
    if (object_ != nullptr) object_->AddRef();
  }
  ~Held() { Reset(); }
  Held(const Held&) = delete;
  Held& operator=(const Held&) = delete;
  // Adopts an object that already carries the reference this holder owns.
  static Held Adopt(T* object) {
    Held held;
    held.object_ = object;
    return held;
  }
  Held(Held&& other) noexcept : object_(other.object_) { other.object_ = nullptr; }
  void Reset() {
    if (object_ != nullptr) object_->Release();
    object_ = nullptr;
  }
  T* get() const { return object_; }
  T* operator->() const { return object_; }

 private:
  T* object_ = nullptr;
};

class ConnectionTest : public ::testing::Test {
 protected:
  // Binds the driver to the fake as it stands (remove libraries or entries
  // first) and creates the connection.
  void Bind() {
    fake_.Bind();
    connection_ = std::make_unique<Held<TTarnSQLConnection>>(new TTarnSQLConnection(nullptr));
  }
  void SetUp() override {}
  void TearDown() override { connection_.reset(); }

  TTarnSQLConnection& conn() { return *connection_->get(); }

  SQLResult Connect(const char* server = "SYS1", const char* user = "USER1",
                    const char* password = "secret99") {
    return conn().connect(server, user, password);
  }

  SQLResult SetText(int32_t option, const char* text) {
    return conn().SetOption(option, reinterpret_cast<intptr_t>(text));
  }

  // The kept error text, read (and so emptied) through getErrorMessage.
  std::string TakeError() {
    int16_t length = -1;
    EXPECT_EQ(conn().getErrorMessageLen(&length), DBXERR_NONE);
    std::string text(static_cast<size_t>(length) + 1, '\x7f');
    EXPECT_EQ(conn().getErrorMessage(text.data()), DBXERR_NONE);
    EXPECT_EQ(text.back(), '\0');
    text.pop_back();
    return text;
  }

  // A text option read back with a generous buffer.
  std::string GetText(int32_t option) {
    char buffer[512] = {};
    int16_t length = 0;
    EXPECT_EQ(conn().GetOption(option, buffer, sizeof buffer - 1, &length), DBXERR_NONE);
    EXPECT_EQ(static_cast<size_t>(length), std::string(buffer).size() + 1);
    return buffer;
  }

  int32_t GetNumber(int32_t option) {
    int32_t value = 0x5a5a5a5a;
    EXPECT_EQ(conn().GetOption(option, &value, sizeof value, nullptr), DBXERR_NONE);
    return value;
  }

  FakeClientAccess fake_;
  std::unique_ptr<Held<TTarnSQLConnection>> connection_;
};

}  // namespace dbx::test

#endif  // DBX_TESTS_UNIT_CONNECTION_CONNECTION_FIXTURE_H_
