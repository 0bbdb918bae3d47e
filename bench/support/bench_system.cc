#include "bench_system.h"

#include <dlfcn.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>

namespace dbx::bench {
namespace {

bool RunFixture(const char* verb, const std::string& dir) {
  setenv("CWBSIM_HOSTD", DBX_HOSTD_PATH, 0);  // the system's host server is this build's
  const std::string command =
      std::string(DBX_SCRIPTS_DIR) + "/sim-fixture " + verb + " " + dir + " >/dev/null";
  return std::system(command.c_str()) == 0;
}

}  // namespace

long BenchRows(long default_rows) {
  const char* rows = std::getenv("DBX_BENCH_ROWS");
  return rows != nullptr ? std::atol(rows) : default_rows;
}

bool SetUpSystem(const std::string& prefix, BenchSystem* system) {
  system->dir = "/tmp/" + prefix + "-" + std::to_string(getpid());
  if (!RunFixture("setup", system->dir)) {
    std::fprintf(stderr, "cannot create the simulated system in %s\n", system->dir.c_str());
    return false;
  }
  std::ifstream env(system->dir + "/fixture.env");
  for (std::string line; std::getline(env, line);) {
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    const std::string key = line.substr(0, eq), value = line.substr(eq + 1);
    if (key == "SYSTEM") system->system = value;
    if (key == "USER") system->user = value;
    if (key == "PASSWORD") system->password = value;
  }
  setenv("CWBSIM_SYSTEMS", (system->dir + "/systems.conf").c_str(), 1);
  return true;
}

void CleanUpSystem(const BenchSystem& system) { (void)RunFixture("cleanup", system.dir); }

bool EnsureLibraryPath(const char* library_dir, char** argv) {
  const char* path = std::getenv("LD_LIBRARY_PATH");
  if (path != nullptr && std::strstr(path, library_dir) != nullptr) return true;
  std::string value = library_dir;
  if (path != nullptr && *path != '\0') value += std::string(":") + path;
  setenv("LD_LIBRARY_PATH", value.c_str(), 1);
  execv("/proc/self/exe", argv);
  std::perror("execv");
  return false;
}

ISQLDriver* LoadDriver(const char* library_file) {
  void* library = dlopen(library_file, RTLD_NOW | RTLD_LOCAL);
  if (library == nullptr) return nullptr;
  using Entry = SQLResult(DBXAPI*)(const char*, const char*, ISQLDriver**);
  auto entry = reinterpret_cast<Entry>(dlsym(library, "getSQLDriverTARN"));
  ISQLDriver* driver = nullptr;
  if (entry == nullptr || entry("", "", &driver) != DBXERR_NONE) return nullptr;
  return driver;
}

bool ConnectThroughDriver(const char* library_file, const BenchSystem& system, ISQLDriver** driver,
                          ISQLConnection** connection) {
  *connection = nullptr;
  *driver = LoadDriver(library_file);
  if (*driver == nullptr || (*driver)->getSQLConnection(connection) != DBXERR_NONE ||
      (*connection)->connect(system.system.c_str(), system.user.c_str(), system.password.c_str()) !=
          DBXERR_NONE) {
    std::fprintf(stderr, "cannot connect through the driver\n");
    return false;
  }
  return true;
}

std::string ErrorText(ISQLCommand* command) {
  int16_t length = 0;
  command->getErrorMessageLen(&length);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  command->getErrorMessage(text.data());
  return text;
}

void ExecOrExit(ISQLConnection* connection, const std::string& sql) {
  ISQLCommand* command = nullptr;
  connection->getSQLCommand(&command);
  ISQLCursor* cursor = nullptr;
  if (command->executeImmediate(sql.c_str(), &cursor) != DBXERR_NONE) {
    std::fprintf(stderr, "%s failed: %s\n", sql.c_str(), ErrorText(command).c_str());
    std::exit(1);
  }
  if (cursor != nullptr) cursor->Release();
  command->close();
  command->Release();
}

std::string WideTableFill(long rows) {
  return "INSERT INTO BENCH SELECT g, g * 1000, g / 100.0, g / 7.0, 'name ' || g, "
         "'C' || (g % 1000), DATE '2020-01-01' + (g % 3000), "
         "TIMESTAMP '2020-01-01 00:00:00' + g * INTERVAL '1 second', g % 30000, g % 97 "
         "FROM generate_series(1, " +
         std::to_string(rows) + ") AS g";
}

PGconn* LibpqConnect(const BenchSystem& system, std::string* error) {
  const std::string conninfo =
      "host=" + system.dir + "/run dbname=ibmi user=dbxtest passfile=" + system.dir + "/pgpass";
  PGconn* connection = PQconnectdb(conninfo.c_str());
  if (PQstatus(connection) != CONNECTION_OK) {
    *error = PQerrorMessage(connection);
    PQfinish(connection);
    return nullptr;
  }
  PQclear(PQexec(connection, "SET search_path TO dbxtest"));
  return connection;
}

LibpqRead LibpqReadAll(PGconn* connection, const char* query) {
  PGresult* result = PQexec(connection, query);
  const int rows = PQntuples(result), fields = PQnfields(result);
  LibpqRead read;
  for (int i = 0; i < rows; ++i) {
    for (int f = 0; f < fields; ++f) {
      read.checksum +=
          static_cast<unsigned char>(PQgetvalue(result, i, f)[0]) + PQgetlength(result, i, f);
    }
  }
  PQclear(result);
  read.rows = rows;
  return read;
}

void LibpqFetchWideTable(benchmark::State& state, const BenchSystem& system, long rows,
                         const std::function<void(double)>& took) {
  std::string error;
  PGconn* connection = LibpqConnect(system, &error);
  if (connection == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    const LibpqRead read = LibpqReadAll(connection, kWideTableLibpqQuery);
    benchmark::DoNotOptimize(read.checksum);
    if (read.rows != rows) state.SkipWithError("wrong row count");
    took(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
  }
  PQfinish(connection);
  CountRows(state, rows);
}

}  // namespace dbx::bench
