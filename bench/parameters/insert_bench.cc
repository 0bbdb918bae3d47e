// Single-row INSERTs with parameter markers through the driver, as a
// dbExpress host runs them (prepare once; per row one setParameter a marker
// and execute), against the same INSERT through libpq (PQprepare once, one
// PQexecPrepared a row), and the ratio of the two times in this run.
//
// Rows: DBX_BENCH_ROWS (default 100000). A private simulated system is made
// with scripts/sim-fixture in a temporary directory and removed at the end.
#include <benchmark/benchmark.h>
#include <dlfcn.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <string>

#include "dbexptarn/dbxinterfaces.h"

namespace {

std::string g_dir, g_user, g_password, g_system;
long g_rows = 100000;
double g_driver_seconds = 0, g_pq_seconds = 0;
dbx::ISQLConnection* g_connection = nullptr;

bool Run(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

std::string ErrorText(dbx::ISQLCommand* command) {
  int16_t length = 0;
  command->getErrorMessageLen(&length);
  std::string text(static_cast<size_t>(length) + 1, '\0');
  command->getErrorMessage(text.data());
  return text;
}

void Exec(const std::string& sql) {
  dbx::ISQLCommand* command = nullptr;
  g_connection->getSQLCommand(&command);
  dbx::ISQLCursor* cursor = nullptr;
  if (command->executeImmediate(sql.c_str(), &cursor) != DBXERR_NONE) {
    std::fprintf(stderr, "%s failed: %s\n", sql.c_str(), ErrorText(command).c_str());
    std::exit(1);
  }
  if (cursor != nullptr) cursor->Release();
  command->close();
  command->Release();
}

TBcd Amount(long i) {
  // i / 100 with two places, as 11 digits.
  TBcd bcd{};
  bcd.Precision = 11;
  bcd.SignSpecialPlaces = 2;
  long v = i;
  for (int k = 10; k >= 0; --k, v /= 10) {
    const auto d = static_cast<uint8_t>(v % 10);
    bcd.Fraction[k / 2] |= (k % 2) ? d : static_cast<uint8_t>(d << 4);
  }
  return bcd;
}

void BM_DriverInsert(benchmark::State& state) {
  for (auto _ : state) {
    Exec("DELETE FROM BENCH");
    const auto start = std::chrono::steady_clock::now();
    dbx::ISQLCommand* command = nullptr;
    g_connection->getSQLCommand(&command);
    if (command->prepare("INSERT INTO BENCH VALUES (?, ?, ?, ?, ?)", 5) != DBXERR_NONE) {
      state.SkipWithError(ErrorText(command).c_str());
      command->Release();
      return;
    }
    char name[32];
    for (long i = 1; i <= g_rows; ++i) {
      int32_t id = static_cast<int32_t>(i);
      const int n = std::snprintf(name, sizeof name, "name %ld", i);
      TBcd amount = Amount(i);
      int32_t day = 737425 + static_cast<int32_t>(i % 3000);
      TSQLTimeStamp stamp{2020,
                          1,
                          1,
                          static_cast<uint16_t>(i % 24),
                          static_cast<uint16_t>(i % 60),
                          static_cast<uint16_t>(i % 60),
                          static_cast<uint32_t>(i % 1000)};
      SQLResult r = command->setParameter(1, 0, 1, fldINT32, 0, 0, 0, 4, &id, 0);
      r |= command->setParameter(2, 0, 1, fldZSTRING, 0, n, 0, 0, name, 0);
      r |= command->setParameter(3, 0, 1, fldBCD, 0, 0, 0, sizeof amount, &amount, 0);
      r |= command->setParameter(4, 0, 1, fldDATE, 0, 0, 0, 4, &day, 0);
      r |= command->setParameter(5, 0, 1, fldDATETIME, 0, 0, 0, sizeof stamp, &stamp, 0);
      dbx::ISQLCursor* cursor = nullptr;
      if (r != DBXERR_NONE || command->execute(&cursor) != DBXERR_NONE) {
        state.SkipWithError(ErrorText(command).c_str());
        break;
      }
    }
    command->Release();
    g_driver_seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(g_rows) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

void BM_LibpqInsert(benchmark::State& state) {
  const std::string conninfo =
      "host=" + g_dir + "/run dbname=ibmi user=dbxtest passfile=" + g_dir + "/pgpass";
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    state.SkipWithError(PQerrorMessage(conn));
    PQfinish(conn);
    return;
  }
  PQclear(PQexec(conn, "SET search_path TO dbxtest"));
  PQclear(PQprepare(conn, "ins", "INSERT INTO bench VALUES ($1, $2, $3, $4, $5)", 5, nullptr));
  for (auto _ : state) {
    PQclear(PQexec(conn, "DELETE FROM bench"));
    const auto start = std::chrono::steady_clock::now();
    char id[16], name[32], amount[32], day[16], stamp[40];
    const char* values[5] = {id, name, amount, day, stamp};
    for (long i = 1; i <= g_rows; ++i) {
      std::snprintf(id, sizeof id, "%ld", i);
      std::snprintf(name, sizeof name, "name %ld", i);
      std::snprintf(amount, sizeof amount, "%ld.%02ld", i / 100, i % 100);
      std::snprintf(day, sizeof day, "2020-01-%02ld", 1 + i % 28);
      std::snprintf(stamp, sizeof stamp, "2020-01-01 %02ld:%02ld:%02ld.%03ld", i % 24, i % 60,
                    i % 60, i % 1000);
      PGresult* r = PQexecPrepared(conn, "ins", 5, values, nullptr, nullptr, 0);
      if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        state.SkipWithError(PQresultErrorMessage(r));
        PQclear(r);
        break;
      }
      PQclear(r);
    }
    g_pq_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  PQfinish(conn);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(g_rows) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LibpqInsert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverInsert)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // The driver finds the simulated libraries through the library path, which
  // the loader reads when the process starts.
  const char* path = std::getenv("LD_LIBRARY_PATH");
  if (path == nullptr || std::strstr(path, DBX_LIBRARY_DIR) == nullptr) {
    std::string value = DBX_LIBRARY_DIR;
    if (path != nullptr && *path != '\0') value += std::string(":") + path;
    setenv("LD_LIBRARY_PATH", value.c_str(), 1);
    execv("/proc/self/exe", argv);
    std::perror("execv");
    return 1;
  }
  if (const char* r = std::getenv("DBX_BENCH_ROWS")) g_rows = std::atol(r);
  g_dir = "/tmp/dbxsim-pbench-" + std::to_string(getpid());
  if (!Run(std::string(DBX_SCRIPTS_DIR) + "/sim-fixture setup " + g_dir + " >/dev/null")) {
    std::fprintf(stderr, "cannot create the simulated system in %s\n", g_dir.c_str());
    return 1;
  }
  std::ifstream env(g_dir + "/fixture.env");
  for (std::string line; std::getline(env, line);) {
    const auto eq = line.find('=');
    const std::string k = line.substr(0, eq), v = line.substr(eq + 1);
    if (k == "SYSTEM") g_system = v;
    if (k == "USER") g_user = v;
    if (k == "PASSWORD") g_password = v;
  }
  setenv("CWBSIM_SYSTEMS", (g_dir + "/systems.conf").c_str(), 1);

  int status = 1;
  void* library = dlopen(DBX_DRIVER_LIBRARY, RTLD_NOW | RTLD_LOCAL);
  using Entry = SQLResult(DBXAPI*)(const char*, const char*, dbx::ISQLDriver**);
  auto entry =
      library != nullptr ? reinterpret_cast<Entry>(dlsym(library, "getSQLDriverTARN")) : nullptr;
  dbx::ISQLDriver* driver = nullptr;
  if (entry == nullptr || entry("", "", &driver) != DBXERR_NONE ||
      driver->getSQLConnection(&g_connection) != DBXERR_NONE ||
      g_connection->connect(g_system.c_str(), g_user.c_str(), g_password.c_str()) != DBXERR_NONE) {
    std::fprintf(stderr, "cannot connect through the driver\n");
  } else {
    Exec(
        "CREATE TABLE BENCH (ID INTEGER NOT NULL, NAME VARCHAR(20), AMOUNT DECIMAL(11, 2), "
        "DAY DATE, STAMP TIMESTAMP)");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_driver_seconds > 0 && g_pq_seconds > 0) {
      std::printf("rows %ld: driver %.3f s, libpq %.3f s, driver / libpq %.2f\n", g_rows,
                  g_driver_seconds, g_pq_seconds, g_driver_seconds / g_pq_seconds);
    }
    status = 0;
  }
  if (g_connection != nullptr) {
    g_connection->disconnect();
    g_connection->Release();
  }
  if (driver != nullptr) driver->Release();
  Run(std::string(DBX_SCRIPTS_DIR) + "/sim-fixture cleanup " + g_dir + " >/dev/null");
  return status;
}
