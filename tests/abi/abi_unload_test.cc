// Library start and stop as a host sees them: loading the driver binds the
// Client Access libraries, and nothing pins the driver, so unloading it runs
// its stop. (Whether a Client Access library then leaves memory is the
// platform loader's decision: glibc keeps any library whose C++ unique
// symbols were bound, so that is not checked here.) Runs in a process of its
// own, since any other load of the driver would keep it in memory.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cstdint>

#include "dbexptarn/dbxtypes.h"

namespace dbx::abi {
namespace {

constexpr bool kExpectBound = DBX_ABI_EXPECT_BOUND != 0;
constexpr const char* kDatabaseLibrary = "libcwbdb.so";

bool IsLoaded(const char* file) {
  void* handle = dlopen(file, RTLD_LAZY | RTLD_NOLOAD);
  if (handle == nullptr) return false;
  dlclose(handle);
  return true;
}

TEST(LibraryLifetimeTest, LoadingBindsClientAccessAndUnloadingLeavesNothingPinned) {
  ASSERT_FALSE(IsLoaded(DBX_DRIVER_LIBRARY));
  ASSERT_FALSE(IsLoaded(kDatabaseLibrary));

  void* driver = dlopen(DBX_DRIVER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  ASSERT_NE(driver, nullptr) << dlerror();
  auto con_init = reinterpret_cast<int32_t(DBXAPI*)(intptr_t, intptr_t)>(dlsym(driver, "ConInit"));
  ASSERT_NE(con_init, nullptr);
  EXPECT_EQ(con_init(0, 0), kExpectBound ? DBXERR_NONE : DBXERR_INVALIDHNDL);
  EXPECT_EQ(IsLoaded(kDatabaseLibrary), kExpectBound) << "the start binds Client Access";

  ASSERT_EQ(dlclose(driver), 0);
  EXPECT_FALSE(IsLoaded(DBX_DRIVER_LIBRARY)) << "nothing may pin the driver in memory";
}

}  // namespace
}  // namespace dbx::abi
