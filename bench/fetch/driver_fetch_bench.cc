// A whole fetch of a large table through the driver, as a dbExpress host
// does it (prepare, execute, next, one getter per column and row), against
// the same query through plain libpq (PQexec, every value touched), and the
// ratio of the two times measured in this run.
//
// Rows: DBX_BENCH_ROWS (default 1000000). A private simulated system is made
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
long g_rows = 1000000;
double g_driver_seconds = 0, g_driver_block_seconds = 0, g_pq_seconds = 0;
dbx::ISQLConnection* g_connection = nullptr;

constexpr const char* kQuery =
    "SELECT ID, BIG, AMOUNT, RATE, NAME, CODE, DAY, STAMP, SMALL, QTY FROM BENCH ORDER BY ID";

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

void BM_DriverFetch(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    dbx::ISQLCommand* command = nullptr;
    g_connection->getSQLCommand(&command);
    if (state.range(0) > 0) command->SetOption(0, state.range(0));
    dbx::ISQLCursor* cursor = nullptr;
    if (command->prepare(kQuery, 0) != DBXERR_NONE || command->execute(&cursor) != DBXERR_NONE) {
      state.SkipWithError(ErrorText(command).c_str());
      command->Release();
      return;
    }
    long total = 0;
    uint64_t checksum = 0;
    int32_t blank = 0;
    int32_t i32 = 0;
    int16_t i16 = 0;
    double f = 0;
    TBcd bcd;
    TSQLTimeStamp ts;
    char text[32];
    while (cursor->next() == DBXERR_NONE) {
      cursor->getLong(1, &i32, &blank);
      checksum += static_cast<uint32_t>(i32);
      cursor->getBcd(2, &bcd, &blank);
      checksum += bcd.Fraction[9];
      cursor->getBcd(3, &bcd, &blank);
      checksum += bcd.Fraction[5];
      cursor->getDouble(4, &f, &blank);
      checksum += static_cast<uint64_t>(f);
      cursor->getString(5, text, &blank);
      checksum += static_cast<uint8_t>(text[5]);
      cursor->getString(6, text, &blank);
      checksum += static_cast<uint8_t>(text[1]);
      cursor->getDate(7, &i32, &blank);
      checksum += static_cast<uint32_t>(i32);
      cursor->getTimeStamp(8, &ts, &blank);
      checksum += ts.Second;
      cursor->getShort(9, &i16, &blank);
      checksum += static_cast<uint16_t>(i16);
      cursor->getLong(10, &i32, &blank);
      checksum += static_cast<uint32_t>(i32);
      ++total;
    }
    cursor->Release();
    command->Release();
    benchmark::DoNotOptimize(checksum);
    if (total != g_rows) state.SkipWithError("wrong row count");
    const double seconds =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    (state.range(0) > 0 ? g_driver_block_seconds : g_driver_seconds) = seconds;
  }
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(g_rows) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

void BM_LibpqFetch(benchmark::State& state) {
  const std::string conninfo =
      "host=" + g_dir + "/run dbname=ibmi user=dbxtest passfile=" + g_dir + "/pgpass";
  PGconn* conn = PQconnectdb(conninfo.c_str());
  if (PQstatus(conn) != CONNECTION_OK) {
    state.SkipWithError(PQerrorMessage(conn));
    PQfinish(conn);
    return;
  }
  PQclear(PQexec(conn, "SET search_path TO dbxtest"));
  const std::string q =
      "SELECT id, big, amount, rate, name, code, day, stamp, small, qty FROM bench ORDER BY id";
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    PGresult* r = PQexec(conn, q.c_str());
    const int n = PQntuples(r), nf = PQnfields(r);
    uint64_t checksum = 0;
    for (int i = 0; i < n; ++i) {
      for (int c = 0; c < nf; ++c) {
        checksum += static_cast<unsigned char>(PQgetvalue(r, i, c)[0]) + PQgetlength(r, i, c);
      }
    }
    PQclear(r);
    benchmark::DoNotOptimize(checksum);
    if (n != g_rows) state.SkipWithError("wrong row count");
    g_pq_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  PQfinish(conn);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(g_rows) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LibpqFetch)->Unit(benchmark::kMillisecond)->Iterations(3);
// Argument: the block count (option 0); 0 keeps the client's default.
BENCHMARK(BM_DriverFetch)->Unit(benchmark::kMillisecond)->Iterations(3)->Arg(0)->Arg(4096);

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
  g_dir = "/tmp/dbxsim-dbench-" + std::to_string(getpid());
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
        "CREATE TABLE BENCH (ID INTEGER NOT NULL, BIG BIGINT, AMOUNT DECIMAL(11, 2), "
        "RATE DOUBLE, NAME VARCHAR(20), CODE CHAR(10), DAY DATE, STAMP TIMESTAMP, "
        "SMALL SMALLINT, QTY INTEGER)");
    Exec(
        "INSERT INTO BENCH SELECT g, g * 1000, g / 100.0, g / 7.0, 'name ' || g, "
        "'C' || (g % 1000), DATE '2020-01-01' + (g % 3000), "
        "TIMESTAMP '2020-01-01 00:00:00' + g * INTERVAL '1 second', g % 30000, g % 97 "
        "FROM generate_series(1, " +
        std::to_string(g_rows) + ") AS g");
    Exec("ANALYZE BENCH");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_pq_seconds > 0) {
      std::printf(
          "driver / libpq time ratio for %ld rows x 10 columns: %.2f (%.3f s / %.3f s);"
          " with a block count of 4096: %.2f (%.3f s)\n",
          g_rows, g_driver_seconds / g_pq_seconds, g_driver_seconds, g_pq_seconds,
          g_driver_block_seconds / g_pq_seconds, g_driver_block_seconds);
    }
    g_connection->disconnect();
    g_connection->Release();
    driver->Release();
    status = 0;
  }
  Run(std::string(DBX_SCRIPTS_DIR) + "/sim-fixture cleanup " + g_dir + " >/dev/null");
  return status;
}
