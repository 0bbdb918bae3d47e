// The simulated libraries run no thread of their own: the block the host
// reads ahead while the client works is an asynchronous query on the job's
// engine session, answered by the engine's process. Here, in a process of its
// own, a host loads the libraries by name as the driver does, reads from a
// cursor with a read-ahead under way, and unloads them: the thread count
// never moves, deleting a connection ends its engine session even with a
// read-ahead pending, and unloading leaves the core (with the engine's
// client library and the thread-local blocks of its dependencies) in place,
// so nothing a leak checker walks at exit has been unmapped.
#include <dirent.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <string>

#include "cwb/cwb.h"
#include "sim_fixture.h"

namespace {

int Count(const char* dir, bool sockets_only) {
  int n = 0;
  DIR* d = opendir(dir);
  if (d == nullptr) return -1;
  while (dirent* e = readdir(d)) {
    if (e->d_name[0] == '.') continue;
    if (sockets_only) {
      struct stat st {};
      if (stat((std::string(dir) + "/" + e->d_name).c_str(), &st) != 0 || !S_ISSOCK(st.st_mode)) {
        continue;
      }
    }
    ++n;
  }
  closedir(d);
  return n;
}
int Threads() { return Count("/proc/self/task", false); }
int Sockets() { return Count("/proc/self/fd", true); }

bool IsLoaded(const char* file) {
  void* h = dlopen(file, RTLD_LAZY | RTLD_NOLOAD);
  if (h == nullptr) return false;
  dlclose(h);
  return true;
}

// The entries this test calls, bound by name.
struct Entries {
  void* sv = nullptr;
  void* co = nullptr;
  void* db = nullptr;
  decltype(&cwbCO_CreateSystemA) create_system;
  decltype(&cwbCO_SetUserIDExA) set_user;
  decltype(&cwbCO_SetPasswordA) set_password;
  decltype(&cwbCO_SetPromptMode) set_prompt;
  decltype(&cwbCO_Connect) connect;
  decltype(&cwbCO_DeleteSystem) delete_system;
  decltype(&cwbDB_CreateConnectionHandleEx) create_connection;
  decltype(&cwbDB_StartServer) start;
  decltype(&cwbDB_DeleteConnectionHandle) delete_connection;
  decltype(&cwbDB_CreateSQLRequestHandle) create_request;
  decltype(&cwbDB_SetStatementText) set_text;
  decltype(&cwbDB_SetBlockCount) set_block_count;
  decltype(&cwbDB_Prepare) prepare;
  decltype(&cwbDB_Open) open;
  decltype(&cwbDB_Fetch) fetch;

  bool Load() {
    const std::string dir = CWBSIM_LIBRARY_DIR;
    sv = dlopen((dir + "/libcwbsv.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    co = dlopen((dir + "/libcwbco.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    db = dlopen((dir + "/libcwbdb.so").c_str(), RTLD_NOW | RTLD_LOCAL);
    if (sv == nullptr || co == nullptr || db == nullptr) return false;
    bool ok = true;
    auto bind = [&](auto& f, void* lib, const char* name) {
      f = reinterpret_cast<std::remove_reference_t<decltype(f)>>(dlsym(lib, name));
      ok &= f != nullptr;
    };
    bind(create_system, co, "cwbCO_CreateSystemA");
    bind(set_user, co, "cwbCO_SetUserIDExA");
    bind(set_password, co, "cwbCO_SetPasswordA");
    bind(set_prompt, co, "cwbCO_SetPromptMode");
    bind(connect, co, "cwbCO_Connect");
    bind(delete_system, co, "cwbCO_DeleteSystem");
    bind(create_connection, db, "cwbDB_CreateConnectionHandleEx");
    bind(start, db, "cwbDB_StartServer");
    bind(delete_connection, db, "cwbDB_DeleteConnectionHandle");
    bind(create_request, db, "cwbDB_CreateSQLRequestHandle");
    bind(set_text, db, "cwbDB_SetStatementText");
    bind(set_block_count, db, "cwbDB_SetBlockCount");
    bind(prepare, db, "cwbDB_Prepare");
    bind(open, db, "cwbDB_Open");
    bind(fetch, db, "cwbDB_Fetch");
    return ok;
  }
  void Unload() {
    for (void* lib : {db, co, sv}) {
      if (lib != nullptr) dlclose(lib);
    }
    db = co = sv = nullptr;
  }

  // A started connection whose cursor has delivered one block and reads the
  // next one ahead; *sys and *conn receive the handles.
  void OpenReading(cwb_Handle* sys, cwb_Handle* conn) {
    const auto& sim = dbx::testing::SimSystem();
    ASSERT_EQ(create_system(sim.system.c_str(), sys, 0), 0u);
    set_user(*sys, sim.user.c_str(), 0);
    set_password(*sys, sim.password.c_str(), 0);
    set_prompt(*sys, CWB_PROMPT_NEVER, 0);
    ASSERT_EQ(connect(*sys, CWB_SERVICE_DATABASE, 0), 0u);
    ASSERT_EQ(create_connection(*sys, conn, 0), 0u);
    ASSERT_EQ(start(*conn, 0), 0u);
    cwb_Handle req = 0;
    ASSERT_EQ(create_request(*conn, &req, 0), 0u);
    set_text(req, "SELECT g FROM generate_series(1, 100000) g", 0);
    set_block_count(req, 100, 0);
    ASSERT_EQ(prepare(req, 0), 0u);
    ASSERT_EQ(open(req, CWB_OPEN_READ, 0), 0u);
    ASSERT_EQ(fetch(req, 0), 0u);  // the next block is now asked for
  }
};

TEST(Unload, NoThreadAndSessionsEndWithTheirConnections) {
  if (!dbx::testing::SimSystem().available) GTEST_SKIP() << "no simulated system";
  const int threads = Threads();
  const int sockets = Sockets();
  Entries e;
  ASSERT_TRUE(e.Load()) << dlerror();

  cwb_Handle sys = 0, conn = 0;
  e.OpenReading(&sys, &conn);
  if (HasFatalFailure()) return;
  EXPECT_EQ(Threads(), threads) << "the read-ahead needs no thread";
  EXPECT_GT(Sockets(), sockets);
  // Deleting the connection ends its engine session, read-ahead and all.
  EXPECT_EQ(e.delete_connection(conn, 0), 0u);
  EXPECT_EQ(e.delete_system(sys, 0), 0u);
  EXPECT_EQ(Sockets(), sockets);

  // A host that unloads without deleting what it made.
  e.OpenReading(&sys, &conn);
  if (HasFatalFailure()) return;
  e.Unload();
  EXPECT_EQ(Threads(), threads);
  // The core stays, and with it the engine's client library and the
  // thread-local blocks of its dependencies.
  EXPECT_TRUE(IsLoaded("libcwbsim_core.so"));
  EXPECT_TRUE(IsLoaded("libpq.so.5"));

  // Loaded again, the libraries work as before.
  ASSERT_TRUE(e.Load()) << dlerror();
  e.OpenReading(&sys, &conn);
  if (HasFatalFailure()) return;
  EXPECT_EQ(e.delete_connection(conn, 0), 0u);
  EXPECT_EQ(e.delete_system(sys, 0), 0u);
  e.Unload();
  EXPECT_EQ(Threads(), threads);
}

}  // namespace
