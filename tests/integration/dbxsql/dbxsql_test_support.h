// Shared pieces of the dbxsql tests: the program, the system, and a library
// of the test's own.
#ifndef DBX_TESTS_INTEGRATION_DBXSQL_TEST_SUPPORT_H_
#define DBX_TESTS_INTEGRATION_DBXSQL_TEST_SUPPORT_H_

#include <gtest/gtest.h>
#include <unistd.h>

#include <map>
#include <string>
#include <vector>

#include "run_process.h"
#include "sim_fixture.h"

namespace dbx::testing {

inline const std::string kDbxsql = DBXSQL_BINARY;

// The environment of every dbxsql the tests start: the simulated Client
// Access libraries on the loader's path, a UTF-8 terminal, no password.
inline std::map<std::string, std::string> BaseEnv() {
  return {{"LD_LIBRARY_PATH", DBXSQL_LIBRARY_DIR}, {"LC_ALL", "C.UTF-8"}, {"DBXSQL_PASSWORD", ""}};
}

// Each test works in a library of its own, so tests may run in parallel.
class DbxsqlTest : public ::testing::Test {
 protected:
  void SetUp() override {
    const SimSystemInfo& sys = SimSystem();
    if (!sys.available) GTEST_SKIP() << "the simulated system is not set up";
    const auto* info = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string("Q") + info->name();
    for (char& c : name) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    lib_ = name.substr(0, 6) + std::to_string(getpid() % 10000);
    const ProcessResult r = Sql("create schema " + lib_ + ";");
    ASSERT_EQ(r.status, 0) << r.err;
  }
  void TearDown() override {
    if (!lib_.empty()) (void)Sql("drop schema " + lib_ + " cascade;");
  }

  // dbxsql with the default sign-on of the system and the given arguments.
  ProcessResult Dbxsql(std::vector<std::string> args, const std::string& input = "") {
    std::vector<std::string> all = {"--system", SimSystem().system, "--quiet"};
    all.insert(all.end(), args.begin(), args.end());
    return RunProcess(kDbxsql, all, input, BaseEnv());
  }
  ProcessResult Sql(const std::string& script) { return Dbxsql({"-c", script}); }

  std::string lib_;
};

}  // namespace dbx::testing

#endif  // DBX_TESTS_INTEGRATION_DBXSQL_TEST_SUPPORT_H_
