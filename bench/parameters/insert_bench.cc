// Single-row INSERTs with parameter markers through the driver, as a
// dbExpress host runs them (prepare once; per row one setParameter a marker
// and execute), against the same INSERT through libpq (PQprepare once, one
// PQexecPrepared a row), and the ratio of the two times in this run. The
// argument is the commit interval: 0 runs under auto-commit, N > 0 under
// commitment control (read committed) with a commit every N rows (libpq:
// BEGIN and COMMIT around every N rows).
//
// Rows: DBX_BENCH_ROWS (default 100000). A private simulated system is made
// with scripts/sim-fixture in a temporary directory and removed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <map>
#include <string>

#include "bench_system.h"

namespace {

using dbx::bench::ErrorText;

dbx::bench::BenchSystem g_sim;
long g_rows = 100000;
// Seconds of the last run of each side, by commit interval.
std::map<long, double> g_driver_seconds, g_pq_seconds;
dbx::ISQLConnection* g_connection = nullptr;
dbx::ISQLDriver* g_driver = nullptr;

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

// A connection under commitment control, read committed (null on failure).
dbx::ISQLConnection* TransactionalConnection() {
  dbx::ISQLConnection* connection = nullptr;
  g_driver->getSQLConnection(&connection);
  connection->SetOption(0, 0);  // auto-commit off
  connection->SetOption(6, 0);  // read committed
  if (connection->connect(g_sim.system.c_str(), g_sim.user.c_str(), g_sim.password.c_str()) !=
      DBXERR_NONE) {
    connection->Release();
    return nullptr;
  }
  return connection;
}

void BM_DriverInsert(benchmark::State& state) {
  const long every = state.range(0);
  dbx::ISQLConnection* connection = g_connection;
  if (every > 0 && (connection = TransactionalConnection()) == nullptr) {
    state.SkipWithError("connect failed");
    return;
  }
  uint32_t transaction[4] = {1, 0, 0, 0};
  for (auto _ : state) {
    Exec("DELETE FROM BENCH");
    const auto start = std::chrono::steady_clock::now();
    dbx::ISQLCommand* command = nullptr;
    connection->getSQLCommand(&command);
    if (command->prepare("INSERT INTO BENCH VALUES (?, ?, ?, ?, ?)", 5) != DBXERR_NONE) {
      state.SkipWithError(ErrorText(command).c_str());
      command->Release();
      return;
    }
    char name[32];
    if (every > 0) connection->beginTransaction(reinterpret_cast<intptr_t>(transaction));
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
      if (every > 0 && (i % every == 0 || i == g_rows)) {
        if (connection->commit(reinterpret_cast<intptr_t>(transaction)) != DBXERR_NONE) {
          state.SkipWithError("commit failed");
          break;
        }
        ++transaction[0];
        if (i < g_rows) connection->beginTransaction(reinterpret_cast<intptr_t>(transaction));
      }
    }
    command->Release();
    g_driver_seconds[every] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  if (connection != g_connection) {
    connection->disconnect();
    connection->Release();
  }
  dbx::bench::CountRows(state, g_rows);
}

// A libpq session with the benchmark's INSERT prepared as "ins"; null (and
// the benchmark skipped) when the engine cannot be reached.
PGconn* LibpqWithInsert(benchmark::State& state) {
  std::string error;
  PGconn* conn = dbx::bench::LibpqConnect(g_sim, &error);
  if (conn == nullptr) {
    state.SkipWithError(error.c_str());
    return nullptr;
  }
  PQclear(PQprepare(conn, "ins", "INSERT INTO bench VALUES ($1, $2, $3, $4, $5)", 5, nullptr));
  return conn;
}

// Row i's five values as the engine's text.
struct RowText {
  char id[24], name[32], amount[48], day[32], stamp[96];
  const char* values[5] = {id, name, amount, day, stamp};  // point into this row
  RowText() = default;
  RowText(const RowText&) = delete;
  RowText& operator=(const RowText&) = delete;
  void Fill(long i) {
    std::snprintf(id, sizeof id, "%ld", i);
    std::snprintf(name, sizeof name, "name %ld", i);
    std::snprintf(amount, sizeof amount, "%ld.%02ld", i / 100, i % 100);
    std::snprintf(day, sizeof day, "2020-01-%02ld", 1 + i % 28);
    std::snprintf(stamp, sizeof stamp, "2020-01-01 %02ld:%02ld:%02ld.%03ld", i % 24, i % 60,
                  i % 60, i % 1000);
  }
};

void BM_LibpqInsert(benchmark::State& state) {
  PGconn* conn = LibpqWithInsert(state);
  if (conn == nullptr) return;
  const long every = state.range(0);
  for (auto _ : state) {
    PQclear(PQexec(conn, "DELETE FROM bench"));
    const auto start = std::chrono::steady_clock::now();
    RowText row;
    if (every > 0) PQclear(PQexec(conn, "BEGIN ISOLATION LEVEL READ COMMITTED"));
    for (long i = 1; i <= g_rows; ++i) {
      row.Fill(i);
      PGresult* r = PQexecPrepared(conn, "ins", 5, row.values, nullptr, nullptr, 0);
      if (PQresultStatus(r) != PGRES_COMMAND_OK) {
        state.SkipWithError(PQresultErrorMessage(r));
        PQclear(r);
        break;
      }
      PQclear(r);
      if (every > 0 && (i % every == 0 || i == g_rows)) {
        PQclear(PQexec(conn, "COMMIT"));
        if (i < g_rows) PQclear(PQexec(conn, "BEGIN ISOLATION LEVEL READ COMMITTED"));
      }
    }
    g_pq_seconds[every] =
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  }
  PQfinish(conn);
  dbx::bench::CountRows(state, g_rows);
}

// The same rows in transactions of 1,000 with each INSERT under a savepoint
// of its own, as a host that undoes only the failing statement of a unit of
// work must run it on this engine: the savepoint released, a new one set and
// the row inserted in one pipeline a row. What this costs against
// BM_LibpqInsert/1000 is the engine's price of statement atomicity; the rest
// of the driver's difference is the host server's process hop.
void BM_LibpqInsertUnderSavepoints(benchmark::State& state) {
  PGconn* conn = LibpqWithInsert(state);
  if (conn == nullptr) return;
  constexpr long kEvery = 1000;
  for (auto _ : state) {
    PQclear(PQexec(conn, "DELETE FROM bench"));
        RowText row;
    PQclear(PQexec(conn, "BEGIN ISOLATION LEVEL READ COMMITTED"));
    bool savepoint = false, failed = false;
    for (long i = 1; i <= g_rows && !failed; ++i) {
      row.Fill(i);
      PQenterPipelineMode(conn);
      int sent = 0;
      if (savepoint) {
        PQsendQueryParams(conn, "RELEASE SAVEPOINT s", 0, nullptr, nullptr, nullptr, nullptr, 0);
        ++sent;
      }
      PQsendQueryParams(conn, "SAVEPOINT s", 0, nullptr, nullptr, nullptr, nullptr, 0);
      PQsendQueryPrepared(conn, "ins", 5, row.values, nullptr, nullptr, 0);
      sent += 2;
      PQpipelineSync(conn);
      for (int k = 0; k < sent; ++k) {
        while (PGresult* r = PQgetResult(conn)) {
          if (PQresultStatus(r) != PGRES_COMMAND_OK && !failed) {
            state.SkipWithError(PQresultErrorMessage(r));
            failed = true;
          }
          PQclear(r);
        }
      }
      PQclear(PQgetResult(conn));  // the sync
      PQexitPipelineMode(conn);
      savepoint = true;
      if (i % kEvery == 0 || i == g_rows) {
        PQclear(PQexec(conn, "COMMIT"));
        savepoint = false;
        if (i < g_rows) PQclear(PQexec(conn, "BEGIN ISOLATION LEVEL READ COMMITTED"));
      }
    }
  }
  PQfinish(conn);
  dbx::bench::CountRows(state, g_rows);
}

BENCHMARK(BM_LibpqInsert)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_LibpqInsertUnderSavepoints)->Unit(benchmark::kMillisecond)->Iterations(1);
BENCHMARK(BM_DriverInsert)->Arg(0)->Arg(1000)->Unit(benchmark::kMillisecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  if (!dbx::bench::EnsureLibraryPath(DBX_LIBRARY_DIR, argv)) return 1;
  g_rows = dbx::bench::BenchRows(g_rows);
  if (!dbx::bench::SetUpSystem("dbxsim-pbench", &g_sim)) return 1;

  int status = 1;
  if (dbx::bench::ConnectThroughDriver(DBX_DRIVER_LIBRARY, g_sim, &g_driver, &g_connection)) {
    Exec(
        "CREATE TABLE BENCH (ID INTEGER NOT NULL, NAME VARCHAR(20), AMOUNT DECIMAL(11, 2), "
        "DAY DATE, STAMP TIMESTAMP)");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    for (const auto& [every, driver_seconds] : g_driver_seconds) {
      const double pq_seconds = g_pq_seconds[every];
      if (driver_seconds <= 0 || pq_seconds <= 0) continue;
      std::printf("rows %ld, %s: driver %.3f s, libpq %.3f s, driver / libpq %.2f\n", g_rows,
                  every > 0 ? ("a commit every " + std::to_string(every) + " rows").c_str()
                            : "auto-commit",
                  driver_seconds, pq_seconds, driver_seconds / pq_seconds);
    }
    status = 0;
  }
  if (g_connection != nullptr) {
    g_connection->disconnect();
    g_connection->Release();
  }
  if (g_driver != nullptr) g_driver->Release();
  dbx::bench::CleanUpSystem(g_sim);
  return status;
}
