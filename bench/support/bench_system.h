// Support for the benchmarks that run against a private simulated system:
// the system itself (made with scripts/sim-fixture in a temporary directory
// and removed at the end), the driver loaded by file name as a host loads it,
// statements run through the interfaces, and libpq reading the same tables.
#ifndef DBX_BENCH_SUPPORT_BENCH_SYSTEM_H_
#define DBX_BENCH_SUPPORT_BENCH_SYSTEM_H_

#include <benchmark/benchmark.h>
#include <libpq-fe.h>

#include <cstdint>
#include <functional>
#include <string>

#include "dbexptarn/dbxinterfaces.h"

namespace dbx::bench {

// Where the private system is and how to sign on to it.
struct BenchSystem {
  std::string dir, system, user, password;
};

// The row count of this run: DBX_BENCH_ROWS, or `default_rows`.
[[nodiscard]] long BenchRows(long default_rows);

// Makes the system in /tmp/<prefix>-<pid>, reads its sign-on and points the
// simulated libraries at it (CWBSIM_SYSTEMS). False, with a message on
// stderr, when the system could not be made.
[[nodiscard]] bool SetUpSystem(const std::string& prefix, BenchSystem* system);

// Stops and removes the system.
void CleanUpSystem(const BenchSystem& system);

// The driver finds the simulated libraries through the library path, which
// the loader reads when the process starts: when `library_dir` is not on it,
// the process runs itself again with it added and this returns only if that
// failed (false). True when the path already holds it.
[[nodiscard]] bool EnsureLibraryPath(const char* library_dir, char** argv);

// The driver in `library_file`, loaded and bound through getSQLDriverTARN;
// null when either fails.
[[nodiscard]] ISQLDriver* LoadDriver(const char* library_file);

// Opens a connection through the driver in `library_file` and signs on to
// `system`. False, with a message on stderr, when any step fails; what was
// had by then is in `*driver` and `*connection` (null otherwise) for the
// caller to release.
[[nodiscard]] bool ConnectThroughDriver(const char* library_file, const BenchSystem& system,
                                        ISQLDriver** driver, ISQLConnection** connection);

// The counter "rows/s": `rows` rows read or written in each iteration.
inline void CountRows(benchmark::State& state, long rows) {
  state.counters["rows/s"] = benchmark::Counter(static_cast<double>(rows) * state.iterations(),
                                                benchmark::Counter::kIsRate);
}

// The command's kept error text.
[[nodiscard]] std::string ErrorText(ISQLCommand* command);

// Runs `sql` through a command of its own; the process ends with the error
// text when it fails (a benchmark without its table measures nothing).
void ExecOrExit(ISQLConnection* connection, const std::string& sql);

// The wide table BENCH of ten columns (integers, decimal, double, texts,
// date and timestamp), its fill of `rows` rows, and the query reading it.
inline constexpr const char* kWideTableDdl =
    "CREATE TABLE BENCH (ID INTEGER NOT NULL, BIG BIGINT, AMOUNT DECIMAL(11, 2), "
    "RATE DOUBLE, NAME VARCHAR(20), CODE CHAR(10), DAY DATE, STAMP TIMESTAMP, "
    "SMALL SMALLINT, QTY INTEGER)";
[[nodiscard]] std::string WideTableFill(long rows);
inline constexpr const char* kWideTableQuery =
    "SELECT ID, BIG, AMOUNT, RATE, NAME, CODE, DAY, STAMP, SMALL, QTY FROM BENCH ORDER BY ID";

// A libpq connection to the system's engine, on the test library's search
// path; null with `*error` set when it fails.
[[nodiscard]] PGconn* LibpqConnect(const BenchSystem& system, std::string* error);

// Runs `query` through PQexec and touches every value; the row count, and a
// checksum the caller keeps from being optimised away.
struct LibpqRead {
  long rows = 0;
  uint64_t checksum = 0;
};
[[nodiscard]] LibpqRead LibpqReadAll(PGconn* connection, const char* query);

// The query of kWideTableQuery as libpq reads it.
inline constexpr const char* kWideTableLibpqQuery =
    "SELECT id, big, amount, rate, name, code, day, stamp, small, qty FROM bench ORDER BY id";

// The libpq side of a fetch comparison: each iteration of `state` reads
// kWideTableLibpqQuery whole (an error when it gives other than `rows` rows)
// and hands the seconds it took to `took`; the counter rows/s at the end.
void LibpqFetchWideTable(benchmark::State& state, const BenchSystem& system, long rows,
                         const std::function<void(double)>& took);

}  // namespace dbx::bench

#endif  // DBX_BENCH_SUPPORT_BENCH_SYSTEM_H_
