// The driver library loaded by file name, as a dbExpress host loads it: its
// exports are taken by name and the driver is used through the numbered
// slots of its interface tables, not through the implementation's headers.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "abi_symbols.h"
#include "dbexptarn/dbxinterfaces.h"

namespace dbx::abi {
namespace {

constexpr bool kExpectBound = DBX_ABI_EXPECT_BOUND != 0;

using GetDriverProc = SQLResult(DBXAPI*)(const char*, const char*, void**);
using ConInitProc = int32_t(DBXAPI*)(intptr_t, intptr_t);

// The slot `slot` of the interface table of `object`, as a function whose
// first argument is the object.
template <typename Function>
Function Slot(void* object, int slot) {
  void** table = *static_cast<void***>(object);
  return reinterpret_cast<Function>(table[slot]);
}

using QueryInterfaceSlot = int32_t(DBXAPI*)(void*, const DbxGuid*, void**);
using CountSlot = uint32_t(DBXAPI*)(void*);
using OutObjectSlot = SQLResult(DBXAPI*)(void*, void**);
using SetOptionSlot = SQLResult(DBXAPI*)(void*, int32_t, intptr_t);
using GetOptionSlot = SQLResult(DBXAPI*)(void*, int32_t, void*, int16_t, int16_t*);
using ErrorLengthSlot = SQLResult(DBXAPI*)(void*, int16_t*);

class LoadedDriverTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { library_ = dlopen(DBX_DRIVER_LIBRARY, RTLD_NOW | RTLD_LOCAL); }
  static void TearDownTestSuite() {
    if (library_ != nullptr) dlclose(library_);
    library_ = nullptr;
  }
  void SetUp() override { ASSERT_NE(library_, nullptr) << dlerror(); }

  template <typename Function>
  static Function Export(const char* name) {
    return reinterpret_cast<Function>(dlsym(library_, name));
  }

  static void* library_;
};
void* LoadedDriverTest::library_ = nullptr;

TEST_F(LoadedDriverTest, EveryExportResolvesByName) {
  EXPECT_NE(Export<void*>("getSQLDriverTARN"), nullptr);
  for (const std::string& name : FlatHeaderNames()) {
    EXPECT_NE(Export<void*>(name.c_str()), nullptr) << name;
  }
}

TEST_F(LoadedDriverTest, ConInitAnswersWhatTheBindingFound) {
  auto con_init = Export<ConInitProc>("ConInit");
  ASSERT_NE(con_init, nullptr);
  EXPECT_EQ(con_init(0, 0), kExpectBound ? DBXERR_NONE : DBXERR_INVALIDHNDL);
}

TEST_F(LoadedDriverTest, DriverThroughItsSlots) {
  auto get_driver = Export<GetDriverProc>("getSQLDriverTARN");
  ASSERT_NE(get_driver, nullptr);
  void* const untouched = reinterpret_cast<void*>(0xdb);
  void* driver = untouched;
  const SQLResult result = get_driver("libdb2.so", "", &driver);
  if (!kExpectBound) {
    EXPECT_EQ(result, DBXERR_INVALIDHNDL);
    EXPECT_EQ(driver, untouched);
    GTEST_SKIP() << "the simulated Client Access libraries are not part of this build";
  }
  ASSERT_EQ(result, DBXERR_NONE);
  ASSERT_NE(driver, nullptr);

  // Slots 0-2: identity and counting.
  void* same = nullptr;
  EXPECT_EQ(Slot<QueryInterfaceSlot>(driver, 0)(driver, &IID_ISQLDriver, &same), kS_OK);
  EXPECT_EQ(same, driver);
  EXPECT_EQ(Slot<QueryInterfaceSlot>(driver, 0)(driver, &IID_ISQLCursor, &same), kE_NOINTERFACE);
  EXPECT_EQ(same, nullptr);
  EXPECT_EQ(Slot<CountSlot>(driver, 1)(driver), 3u);
  EXPECT_EQ(Slot<CountSlot>(driver, 2)(driver), 2u);
  EXPECT_EQ(Slot<CountSlot>(driver, 2)(driver), 1u);

  // Slots 4 and 5: options.
  EXPECT_EQ(Slot<SetOptionSlot>(driver, 4)(driver, 3, 0), DBXERR_NONE);
  EXPECT_EQ(Slot<SetOptionSlot>(driver, 4)(driver, 1, 0), DBXERR_NOTSUPPORTED);
  int32_t value = 7;
  int16_t length = 9;
  EXPECT_EQ(Slot<GetOptionSlot>(driver, 5)(driver, 3, &value, 4, &length), DBXERR_NONE);
  EXPECT_EQ(value, 7);
  EXPECT_EQ(length, 9);
  EXPECT_EQ(Slot<GetOptionSlot>(driver, 5)(driver, 0, &value, 4, &length), DBXERR_NOTSUPPORTED);

  // Slot 3: a connection, used through its own slots and released.
  void* connection = nullptr;
  ASSERT_EQ(Slot<OutObjectSlot>(driver, 3)(driver, &connection), DBXERR_NONE);
  ASSERT_NE(connection, nullptr);
  EXPECT_EQ(Slot<QueryInterfaceSlot>(connection, 0)(connection, &IID_ISQLConnection, &same), kS_OK);
  EXPECT_EQ(same, connection);
  EXPECT_EQ(Slot<CountSlot>(connection, 2)(connection), 1u);
  int16_t error_length = -1;
  EXPECT_EQ(Slot<ErrorLengthSlot>(connection, 13)(connection, &error_length), DBXERR_NONE);
  EXPECT_EQ(error_length, 0) << "a new connection keeps no error text";

  // Slots 5 and 6 of the connection: a command and a metadata object, each
  // checked through its identity and its error-length slot (14 and 12).
  void* command = nullptr;
  ASSERT_EQ(Slot<OutObjectSlot>(connection, 5)(connection, &command), DBXERR_NONE);
  ASSERT_NE(command, nullptr);
  EXPECT_EQ(Slot<QueryInterfaceSlot>(command, 0)(command, &IID_ISQLCommand, &same), kS_OK);
  EXPECT_EQ(Slot<CountSlot>(command, 2)(command), 1u);
  error_length = -1;
  EXPECT_EQ(Slot<ErrorLengthSlot>(command, 14)(command, &error_length), DBXERR_NONE);
  EXPECT_EQ(error_length, 0);
  EXPECT_EQ(Slot<CountSlot>(command, 2)(command), 0u);

  void* metadata = nullptr;
  ASSERT_EQ(Slot<OutObjectSlot>(connection, 6)(connection, &metadata), DBXERR_NONE);
  ASSERT_NE(metadata, nullptr);
  EXPECT_EQ(Slot<QueryInterfaceSlot>(metadata, 0)(metadata, &IID_ISQLMetaData, &same), kS_OK);
  EXPECT_EQ(Slot<CountSlot>(metadata, 2)(metadata), 1u);
  error_length = -1;
  EXPECT_EQ(Slot<ErrorLengthSlot>(metadata, 12)(metadata, &error_length), DBXERR_NONE);
  EXPECT_EQ(error_length, 0);
  EXPECT_EQ(Slot<CountSlot>(metadata, 2)(metadata), 0u);

  EXPECT_EQ(Slot<CountSlot>(connection, 2)(connection), 0u);

  EXPECT_EQ(Slot<CountSlot>(driver, 2)(driver), 0u);
}

}  // namespace
}  // namespace dbx::abi
