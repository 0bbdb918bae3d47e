// Fetches a 1,000,000-row, 10-column table through the simulator's C API
// (prepare, open, block fetch into data handles) and the same query through
// plain libpq (PQexec, every value touched), and reports the ratio of the two
// times measured in this run.
//
// Rows: DBX_BENCH_ROWS (default 1000000). The system is made with
// scripts/sim-fixture in a temporary directory and removed at the end.
#include <benchmark/benchmark.h>
#include <libpq-fe.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

#include "cwb/cwb.h"

namespace {

std::string g_dir, g_user, g_password, g_system;
long g_rows = 1000000;
double g_sim_seconds = 0, g_pq_seconds = 0;  // summed over the iterations
int g_sim_runs = 0, g_pq_runs = 0;

constexpr const char* kQuery =
    "SELECT ID, BIG, AMOUNT, RATE, NAME, CODE, DAY, STAMP, SMALL, QTY FROM BENCH ORDER BY ID";

bool Run(const std::string& cmd) { return std::system(cmd.c_str()) == 0; }

void Check(uint32_t rc, const char* what) {
  if (rc != 0 && rc != CWB_RC_SQL_PARAMETER_WARNING && rc != CWB_RC_SQL_WARNING) {
    std::fprintf(stderr, "%s failed: %u\n", what, rc);
    std::exit(1);
  }
}

struct SimConnection {
  cwb_Handle sys = 0, conn = 0;
  SimConnection() {
    Check(cwbCO_CreateSystemA(g_system.c_str(), &sys, 0), "create system");
    cwbCO_SetUserIDExA(sys, g_user.c_str(), 0);
    cwbCO_SetPasswordA(sys, g_password.c_str(), 0);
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
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(g_rows) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

void BM_LibpqFetch(benchmark::State& state) {
  const std::string conninfo =
      "host=" + g_dir + "/run dbname=ibmi user=" + "dbxtest" + " passfile=" + g_dir + "/pgpass";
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
      for (int f = 0; f < nf; ++f)
        checksum += static_cast<unsigned char>(PQgetvalue(r, i, f)[0]) + PQgetlength(r, i, f);
    }
    PQclear(r);
    benchmark::DoNotOptimize(checksum);
    if (n != g_rows) state.SkipWithError("wrong row count");
    g_pq_seconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    ++g_pq_runs;
  }
  PQfinish(conn);
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(g_rows) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

BENCHMARK(BM_LibpqFetch)->Unit(benchmark::kMillisecond)->Iterations(3);
BENCHMARK(BM_SimulatorFetch)->Unit(benchmark::kMillisecond)->Iterations(3);

}  // namespace

int main(int argc, char** argv) {
  if (const char* r = std::getenv("DBX_BENCH_ROWS")) g_rows = std::atol(r);
  g_dir = "/tmp/dbxsim-bench-" + std::to_string(getpid());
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
  {
    SimConnection c;
    c.Exec(
        "CREATE TABLE BENCH (ID INTEGER NOT NULL, BIG BIGINT, AMOUNT DECIMAL(11, 2), "
        "RATE DOUBLE, NAME VARCHAR(20), CODE CHAR(10), DAY DATE, STAMP TIMESTAMP, "
        "SMALL SMALLINT, QTY INTEGER)");
    const std::string fill =
        "INSERT INTO BENCH SELECT g, g * 1000, g / 100.0, g / 7.0, 'name ' || g, "
        "'C' || (g % 1000), DATE '2020-01-01' + (g % 3000), "
        "TIMESTAMP '2020-01-01 00:00:00' + g * INTERVAL '1 second', g % 30000, g % 97 "
        "FROM generate_series(1, " +
        std::to_string(g_rows) + ") AS g";
    c.Exec(fill.c_str());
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
  Run(std::string(DBX_SCRIPTS_DIR) + "/sim-fixture cleanup " + g_dir + " >/dev/null");
  return 0;
}
