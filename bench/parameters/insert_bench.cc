// Single-row INSERTs with parameter markers through the driver, as a
// dbExpress host runs them (prepare once; per row one setParameter a marker
// and execute), against the same INSERT through libpq (PQprepare once, one
// PQexecPrepared a row), and the ratio of the two times in this run.
//
// Rows: DBX_BENCH_ROWS (default 100000). A private simulated system is made
// with scripts/sim-fixture in a temporary directory and removed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <string>

#include "bench_system.h"

namespace {

using dbx::bench::ErrorText;

dbx::bench::BenchSystem g_sim;
long g_rows = 100000;
double g_driver_seconds = 0, g_pq_seconds = 0;
dbx::ISQLConnection* g_connection = nullptr;

void Exec(const std::string& sql) { dbx::bench::ExecOrExit(g_connection, sql); }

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
  dbx::bench::CountRows(state, g_rows);
}

void BM_LibpqInsert(benchmark::State& state) {
  std::string error;
  PGconn* conn = dbx::bench::LibpqConnect(g_sim, &error);
  if (conn == nullptr) {
    state.SkipWithError(error.c_str());
    return;
  }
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
  dbx::bench::CountRows(state, g_rows);
}

BENCHMARK(BM_LibpqInsert)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverInsert)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (!dbx::bench::EnsureLibraryPath(DBX_LIBRARY_DIR, argv)) return 1;
  g_rows = dbx::bench::BenchRows(g_rows);
  if (!dbx::bench::SetUpSystem("dbxsim-pbench", &g_sim)) return 1;

  int status = 1;
  dbx::ISQLDriver* driver = nullptr;
  if (dbx::bench::ConnectThroughDriver(DBX_DRIVER_LIBRARY, g_sim, &driver, &g_connection)) {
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
  dbx::bench::CleanUpSystem(g_sim);
  return status;
}
