// A whole fetch of a large table through the driver, as a dbExpress host
// does it (prepare, execute, next, one getter per column and row), against
// the same query through plain libpq (PQexec, every value touched), and the
// ratio of the two times measured in this run. The driver reads through the
// system's host server process, as every client does, and once more with the
// host inside the benchmark's own process (CWBSIM_IN_PROCESS), to show what
// the process boundary costs.
//
// Rows: DBX_BENCH_ROWS (default 1000000). A private simulated system is made
// with scripts/sim-fixture in a temporary directory and removed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_system.h"

namespace {

using dbx::bench::ErrorText;

dbx::bench::BenchSystem g_sim;
long g_rows = 1000000;
double g_driver_seconds = 0, g_driver_block_seconds = 0, g_in_process_seconds = 0,
       g_pq_seconds = 0;
dbx::ISQLConnection* g_connection = nullptr;
dbx::ISQLConnection* g_in_process = nullptr;  // the host inside this process

constexpr const char* kQuery = dbx::bench::kWideTableQuery;

void BM_DriverFetch(benchmark::State& state) {
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    dbx::ISQLCommand* command = nullptr;
    (state.range(1) != 0 ? g_in_process : g_connection)->getSQLCommand(&command);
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
    (state.range(1) != 0  ? g_in_process_seconds
     : state.range(0) > 0 ? g_driver_block_seconds
                          : g_driver_seconds) = seconds;
  }
  dbx::bench::CountRows(state, g_rows);
}

void BM_LibpqFetch(benchmark::State& state) {
  dbx::bench::LibpqFetchWideTable(state, g_sim, g_rows,
                                  [](double seconds) { g_pq_seconds = seconds; });
}

BENCHMARK(BM_LibpqFetch)->Unit(benchmark::kMillisecond)->Iterations(3);
// Arguments: the block count (option 0; 0 keeps the client's default), and 1
// for the host inside this process.
BENCHMARK(BM_DriverFetch)
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3)
    ->Args({0, 0})
    ->Args({4096, 0})
    ->Args({0, 1});

}  // namespace

int main(int argc, char** argv) {
  if (!dbx::bench::EnsureLibraryPath(DBX_LIBRARY_DIR, argv)) return 1;
  g_rows = dbx::bench::BenchRows(g_rows);
  if (!dbx::bench::SetUpSystem("dbxsim-dbench", &g_sim)) return 1;

  int status = 1;
  dbx::ISQLDriver* driver = nullptr;
  dbx::ISQLDriver* in_process_driver = nullptr;
  bool connected = dbx::bench::ConnectThroughDriver(DBX_DRIVER_LIBRARY, g_sim, &driver, &g_connection);
  if (connected) {
    setenv("CWBSIM_IN_PROCESS", "1", 1);
    connected = dbx::bench::ConnectThroughDriver(DBX_DRIVER_LIBRARY, g_sim, &in_process_driver,
                                                 &g_in_process);
    unsetenv("CWBSIM_IN_PROCESS");
  }
  if (connected) {
    dbx::bench::ExecOrExit(g_connection, dbx::bench::kWideTableDdl);
    dbx::bench::ExecOrExit(g_connection, dbx::bench::WideTableFill(g_rows));
    dbx::bench::ExecOrExit(g_connection, "ANALYZE BENCH");
    benchmark::Initialize(&argc, argv);
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    if (g_pq_seconds > 0) {
      std::printf(
          "driver / libpq time ratio for %ld rows x 10 columns: %.2f (%.3f s / %.3f s);"
          " with a block count of 4096: %.2f (%.3f s); host in process: %.2f (%.3f s)\n",
          g_rows, g_driver_seconds / g_pq_seconds, g_driver_seconds, g_pq_seconds,
          g_driver_block_seconds / g_pq_seconds, g_driver_block_seconds,
          g_in_process_seconds / g_pq_seconds, g_in_process_seconds);
    }
    status = 0;
  }
  if (g_connection != nullptr) {
    g_connection->disconnect();
    g_connection->Release();
  }
  if (g_in_process != nullptr) {
    g_in_process->disconnect();
    g_in_process->Release();
  }
  if (driver != nullptr) driver->Release();
  if (in_process_driver != nullptr) in_process_driver->Release();
  dbx::bench::CleanUpSystem(g_sim);
  return status;
}
