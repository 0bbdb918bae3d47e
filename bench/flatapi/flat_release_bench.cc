// What releasing costs a flat caller that made many commands: ConFree of a
// connection with N commands, each executed once (so each also names a
// cursor handle), for N = 10000 and 20000; the time should double with N.
// And CmdFree of one command after its query, the way a long-running caller
// keeps its memory bounded.
//
// The system is made with scripts/sim-fixture in a temporary directory and
// removed at the end.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "bench_system.h"
#include "dbexptarn/dbxflat.h"

namespace {

dbx::bench::BenchSystem g_sim;

constexpr const char* kQuery = "SELECT ID FROM ONE";

void Die(const std::string& what) {
  std::fprintf(stderr, "%s\n", what.c_str());
  std::exit(1);
}

std::string FlatError(int32_t connection) {
  char text[2048];
  (void)ConGetConnError(connection, text, sizeof text - 1);
  return text;
}

int32_t FlatConnection() {
  int32_t connection = -1;
  if (ConAlloc(&connection) != DBXERR_NONE) Die("ConAlloc failed");
  if (ConConnect(connection, g_sim.system.c_str(), g_sim.user.c_str(), g_sim.password.c_str()) !=
      DBXERR_NONE) {
    Die("ConConnect failed: " + FlatError(connection));
  }
  return connection;
}

// A command of `connection` that ran `sql` and read its rows to the end.
int32_t RunOnce(int32_t connection, const char* sql) {
  int32_t command = -1, cursor = -1;
  if (ConGetCommand(connection, &command) != DBXERR_NONE ||
      CmdPrepare(command, sql, 0, nullptr) != DBXERR_NONE ||
      CmdExecute(command, &cursor) != DBXERR_NONE) {
    Die(std::string(sql) + ": " + FlatError(connection));
  }
  while (CurNext(cursor) == DBXERR_NONE) {
  }
  return command;
}

void BM_ConFreeWithCommands(benchmark::State& state) {
  const auto commands = static_cast<int>(state.range(0));
  for (auto _ : state) {
    state.PauseTiming();
    const int32_t connection = FlatConnection();
    for (int i = 0; i < commands; ++i) (void)RunOnce(connection, kQuery);
    state.ResumeTiming();
    (void)ConFree(connection);
  }
  state.counters["commands"] = commands;
}

void BM_QueryAndCmdFree(benchmark::State& state) {
  const int32_t connection = FlatConnection();
  for (auto _ : state) (void)CmdFree(RunOnce(connection, kQuery));
  (void)ConFree(connection);
}

BENCHMARK(BM_ConFreeWithCommands)
    ->Arg(10000)
    ->Arg(20000)
    ->Iterations(1)
    ->Repetitions(3)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime();
BENCHMARK(BM_QueryAndCmdFree)->Unit(benchmark::kMicrosecond)->UseRealTime();

}  // namespace

int main(int argc, char** argv) {
  if (!dbx::bench::SetUpSystem("dbxsim-releasebench", &g_sim)) return 1;
  {
    const int32_t connection = FlatConnection();
    for (const char* sql : {"CREATE TABLE ONE (ID INTEGER)", "INSERT INTO ONE VALUES (1)"}) {
      (void)CmdFree(RunOnce(connection, sql));
    }
    (void)ConFree(connection);
  }
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  dbx::bench::CleanUpSystem(g_sim);
  return 0;
}
