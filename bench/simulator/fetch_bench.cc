// Fetches a 1,000,000-row, 10-column table through the simulator's C API
// (prepare, open, block fetch into data handles) and the same query through
// plain libpq (PQexec, every value touched), and reports the ratio of the two
// times measured in this run.
//
// Rows: DBX_BENCH_ROWS (default 1000000). The system is made with
// scripts/sim-fixture in a temporary directory and removed at the end.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_system.h"
#include "cwb/cwb.h"

namespace {

dbx::bench::BenchSystem g_sim;
long g_rows = 1000000;
double g_sim_seconds = 0, g_pq_seconds = 0;  // summed over the iterations
int g_sim_runs = 0, g_pq_runs = 0;

constexpr const char* kQuery = dbx::bench::kWideTableQuery;

void Check(uint32_t rc, const char* what) {
  if (rc != 0 && rc != CWB_RC_SQL_PARAMETER_WARNING && rc != CWB_RC_SQL_WARNING) {
    std::fprintf(stderr, "%s failed: %u\n", what, rc);
    std::exit(1);
  }
}

struct SimConnection {
  cwb_Handle sys = 0, conn = 0;
  SimConnection() {
    Check(cwbCO_CreateSystemA(g_sim.system.c_str(), &sys, 0), "create system");
    cwbCO_SetUserIDExA(sys, g_sim.user.c_str(), 0);
    cwbCO_SetPasswordA(sys, g_sim.password.c_str(), 0);
    Check(cwbCO_Connect(sys, CWB_SERVICE_DATABASE, 0), "connect");
    Check(cwbDB_CreateConnectionHandleEx(sys, &conn, 0), "connection");
    Check(cwbDB_StartServer(conn, 0), "start server");
  }
  ~SimConnection() {
    cwbDB_DeleteConnectionHandle(conn, 0);
    cwbCO_DeleteSystem(sys, 0);
  }
  void Exec(const char* sql) {
    cwb_Handle req = 0;
    cwbDB_CreateSQLRequestHandle(conn, &req, 0);
    cwbDB_SetStatementNameA(req, "X", 0);
    cwbDB_SetStatementText(req, sql, 0);
    Check(cwbDB_PrepareDescribe(req, 0), sql);
    Check(cwbDB_Execute(req, 0), sql);
    cwbDB_DeleteSQLRequestHandle(req, 0);
  }
};

void BM_SimulatorFetch(benchmark::State& state) {
  SimConnection c;
  for (auto _ : state) {
    const auto start = std::chrono::steady_clock::now();
    cwb_Handle req = 0, fmt = 0, rows = 0, inds = 0;
    cwbDB_CreateSQLRequestHandle(c.conn, &req, 0);
    cwbDB_CreateDataFormatHandle(c.conn, &fmt, 0);
    cwbDB_CreateDataHandle(&rows, 0);
    cwbDB_CreateDataHandle(&inds, 0);
    cwbDB_SetStatementNameA(req, "Q", 0);
    cwbDB_SetStatementText(req, kQuery, 0);
    cwbDB_SetBlockCount(req, 4096, 0);
    cwbDB_ReturnDataFormat(req, fmt, 0);
    Check(cwbDB_PrepareDescribe(req, 0), "prepare");
    cwbDB_SetCursorNameA(req, "C", 0);
    Check(cwbDB_Open(req, CWB_OPEN_READ, 0), "open");
    uint32_t row_size = 0;
    cwbDB_GetRowSize(fmt, 1, &row_size, 0);
    long total = 0;
    uint64_t checksum = 0;
    for (;;) {
      cwbDB_ReturnData(req, rows, inds, fmt, 0);
      const uint32_t rc = cwbDB_Fetch(req, 0);
      Check(rc, "fetch");
      unsigned char* p = nullptr;
      uint32_t len = 0;
      cwbDB_GetDataPointer(rows, &p, 0);
      cwbDB_GetDataLength(rows, &len, 0);
      const uint32_t n = row_size ? len / row_size : 0;
      for (uint32_t i = 0; i < n; ++i) checksum += p[i * row_size + 3];
      total += n;
      if (rc != 0) break;
    }
    cwbDB_Close(req, 0);
    cwbDB_DeleteSQLRequestHandle(req, 0);
    cwbDB_DeleteDataFormatHandle(fmt, 0);
    cwbDB_DeleteDataHandle(rows, 0);
    cwbDB_DeleteDataHandle(inds, 0);
    benchmark::DoNotOptimize(checksum);
    if (total != g_rows) state.SkipWithError("wrong row count");
    g_sim_seconds +=
        std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++g_sim_runs;
  }
  dbx::bench::CountRows(state, g_rows);
}

void BM_LibpqFetch(benchmark::State& state) {
  dbx::bench::LibpqFetchWideTable(state, g_sim, g_rows, [](double seconds) {
    g_pq_seconds += seconds;
    ++g_pq_runs;
  });
}

BENCHMARK(BM_LibpqFetch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SimulatorFetch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  g_rows = dbx::bench::BenchRows(g_rows);
  if (!dbx::bench::SetUpSystem("dbxsim-bench", &g_sim)) return 1;
  {
    SimConnection c;
    c.Exec(dbx::bench::kWideTableDdl);
    c.Exec(dbx::bench::WideTableFill(g_rows).c_str());
    c.Exec("ANALYZE BENCH");
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (g_pq_runs > 0 && g_sim_runs > 0) {
    const double sim = g_sim_seconds / g_sim_runs, pq = g_pq_seconds / g_pq_runs;
    std::printf("simulator / libpq time ratio for %ld rows x 10 columns: %.2f (%.3f s / %.3f s)\n",
                g_rows, sim / pq, sim, pq);
  }
  dbx::bench::CleanUpSystem(g_sim);
  return 0;
}
