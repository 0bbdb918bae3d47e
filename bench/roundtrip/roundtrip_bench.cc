// What a statement costs when it moves almost no data: the server round
// trips. Each pair measures the driver (through the system's host server
// process, as every client runs) against plain libpq on the same engine:
//   OneRow      prepare, execute, next, one getter, close of a one-row query
//               against PQexecParams of the same query;
//   Reexecute   execute, next, getter, close of a query prepared once,
//               against PQexecPrepared;
//   Connect     getSQLConnection, connect, disconnect, release against
//               PQconnectdb and PQfinish.
// Run with --benchmark_repetitions=N --benchmark_enable_random_interleaving
// so that the two sides of a pair alternate under the same load.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "bench_system.h"

namespace {

using dbx::bench::ErrorText;

dbx::bench::BenchSystem g_sim;
dbx::ISQLDriver* g_driver = nullptr;
dbx::ISQLConnection* g_connection = nullptr;

constexpr const char* kQuery = "SELECT NAME FROM RT WHERE ID = 7";

// Reads the one row of an executed query; false when it is not there.
bool ReadOneRow(dbx::ISQLCursor* cursor) {
  char name[32];
  int32_t blank = 0;
  const bool ok = cursor->next() == DBXERR_NONE && cursor->getString(1, name, &blank) == 0;
  benchmark::DoNotOptimize(name);
  cursor->Release();
  return ok;
}

void BM_DriverOneRow(benchmark::State& state) {
  for (auto _ : state) {
    dbx::ISQLCommand* command = nullptr;
    g_connection->getSQLCommand(&command);
    dbx::ISQLCursor* cursor = nullptr;
    if (command->prepare(kQuery, 0) != DBXERR_NONE || command->execute(&cursor) != DBXERR_NONE ||
        !ReadOneRow(cursor)) {
      state.SkipWithError(ErrorText(command).c_str());
      command->Release();
      return;
    }
    command->Release();
  }
}

void BM_DriverReexecute(benchmark::State& state) {
  dbx::ISQLCommand* command = nullptr;
  g_connection->getSQLCommand(&command);
  if (command->prepare(kQuery, 0) != DBXERR_NONE) {
    state.SkipWithError(ErrorText(command).c_str());
    command->Release();
    return;
  }
  for (auto _ : state) {
    dbx::ISQLCursor* cursor = nullptr;
    if (command->execute(&cursor) != DBXERR_NONE || !ReadOneRow(cursor)) {
      state.SkipWithError(ErrorText(command).c_str());
      break;
    }
  }
  command->Release();
}

void BM_DriverConnect(benchmark::State& state) {
  for (auto _ : state) {
    dbx::ISQLConnection* connection = nullptr;
    g_driver->getSQLConnection(&connection);
    if (connection->connect(g_sim.system.c_str(), g_sim.user.c_str(), g_sim.password.c_str()) !=
        DBXERR_NONE) {
      state.SkipWithError("connect failed");
      connection->Release();
      return;
    }
    connection->disconnect();
    connection->Release();
  }
}

PGconn* Libpq(benchmark::State& state) {
  std::string error;
  PGconn* conn = dbx::bench::LibpqConnect(g_sim, &error);
  if (conn == nullptr) state.SkipWithError(error.c_str());
  return conn;
}

bool OneRow(benchmark::State& state, PGresult* r) {
  const bool ok = PQresultStatus(r) == PGRES_TUPLES_OK && PQntuples(r) == 1;
  if (ok) benchmark::DoNotOptimize(PQgetvalue(r, 0, 0));
  if (!ok) state.SkipWithError(PQresultErrorMessage(r));
  PQclear(r);
  return ok;
}

void BM_LibpqOneRow(benchmark::State& state) {
  PGconn* conn = Libpq(state);
  if (conn == nullptr) return;
  const char* id = "7";
  for (auto _ : state) {
    if (!OneRow(state, PQexecParams(conn, "SELECT name FROM rt WHERE id = $1", 1, nullptr, &id,
                                    nullptr, nullptr, 0))) {
      break;
    }
  }
  PQfinish(conn);
}

void BM_LibpqReexecute(benchmark::State& state) {
  PGconn* conn = Libpq(state);
  if (conn == nullptr) return;
  PQclear(PQprepare(conn, "q", "SELECT name FROM rt WHERE id = $1", 1, nullptr));
  const char* id = "7";
  for (auto _ : state) {
    if (!OneRow(state, PQexecPrepared(conn, "q", 1, &id, nullptr, nullptr, 0))) break;
  }
  PQfinish(conn);
}

void BM_LibpqConnect(benchmark::State& state) {
  for (auto _ : state) {
    PGconn* conn = Libpq(state);
    if (conn == nullptr) return;
    PQfinish(conn);
  }
}

BENCHMARK(BM_LibpqOneRow)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DriverOneRow)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LibpqReexecute)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_DriverReexecute)->Unit(benchmark::kMicrosecond)->UseRealTime();
BENCHMARK(BM_LibpqConnect)->Unit(benchmark::kMillisecond)->UseRealTime();
BENCHMARK(BM_DriverConnect)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!dbx::bench::EnsureLibraryPath(DBX_LIBRARY_DIR, argv)) return 1;
  if (!dbx::bench::SetUpSystem("dbxsim-rtbench", &g_sim)) return 1;
  int status = 1;
  if (dbx::bench::ConnectThroughDriver(DBX_DRIVER_LIBRARY, g_sim, &g_driver, &g_connection)) {
    dbx::bench::ExecOrExit(g_connection,
                           "CREATE TABLE RT (ID INTEGER NOT NULL PRIMARY KEY, NAME VARCHAR(20))");
    dbx::bench::ExecOrExit(g_connection, "INSERT INTO RT VALUES (7, 'seven'), (8, 'eight')");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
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
