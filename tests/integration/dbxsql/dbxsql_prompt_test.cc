// dbxsql at its prompt, on a pseudo-terminal as a person uses it.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <thread>

#include "dbxsql_test_support.h"

namespace dbx::testing {
namespace {

class DbxsqlPrompt : public DbxsqlTest {
 protected:
  void TearDown() override {
    if (!home_.empty()) {
      std::remove((home_ + "/.dbxsql_history").c_str());
      rmdir(home_.c_str());
    }
    DbxsqlTest::TearDown();
  }
  std::string home_;
  std::map<std::string, std::string> Env() {
    // A private history file for every test.
    // A home of the test's own: the prompt keeps its history there.
    home_ = ::testing::TempDir() + "dbxsql-home-" + lib_;
    mkdir(home_.c_str(), 0700);
    auto env = BaseEnv();
    env["HOME"] = home_;
    env["TERM"] = "dumb";
    return env;
  }
};

TEST_F(DbxsqlPrompt, PasswordPromptDoesNotEchoAndSessionRuns) {
  const SimSystemInfo& sys = SimSystem();
  PtyProcess p(kDbxsql, {"--system", sys.system, "--user", sys.user}, Env());
  ASSERT_TRUE(p.Expect("Password for " + sys.user + " on " + sys.system + ": ")) << p.transcript();
  p.Send(sys.password + "\n");
  ASSERT_TRUE(p.Expect(sys.system + "> ")) << p.transcript();
  EXPECT_EQ(p.transcript().find(sys.password), std::string::npos) << "the password was echoed";
  p.Send("\\version\n");
  EXPECT_TRUE(p.Expect("server functional level")) << p.transcript();
  ASSERT_TRUE(p.Expect(sys.system + "> ")) << p.transcript();
  p.Send("\\quit\n");
  EXPECT_EQ(p.Wait(), 0) << p.transcript();
}

TEST_F(DbxsqlPrompt, StatementsOverSeveralLinesErrorsAndDescribe) {
  const std::string prompt = SimSystem().system + "> ";
  PtyProcess p(kDbxsql, {"--system", SimSystem().system}, Env());
  // Keys are typed once the prompt is there: the line editor drops what was
  // typed ahead while it set up the terminal.
  ASSERT_TRUE(p.Expect(prompt)) << p.transcript();
  p.Send("create table " + lib_ + ".T (A integer, B char(3));\n");
  ASSERT_TRUE(p.Expect("rows affected.")) << p.transcript();
  ASSERT_TRUE(p.Expect(prompt)) << p.transcript();
  p.Send("insert into " + lib_ + ".T\n");
  ASSERT_TRUE(p.Expect(" -> ")) << p.transcript();  // the statement goes on
  p.Send("values (7, 'x;y');\n");
  ASSERT_TRUE(p.Expect("1 row affected.")) << p.transcript();
  ASSERT_TRUE(p.Expect(prompt)) << p.transcript();
  p.Send("select nonsense from " + lib_ + ".T;\n");
  ASSERT_TRUE(p.Expect("error: prepare failed with result 256")) << p.transcript();
  ASSERT_TRUE(p.Expect(prompt)) << p.transcript();
  // The session goes on after the error.
  p.Send("select A, B from " + lib_ + ".T;\n");
  ASSERT_TRUE(p.Expect("7 | x;y")) << p.transcript();
  ASSERT_TRUE(p.Expect(prompt)) << p.transcript();
  p.Send("\\d\n");
  ASSERT_TRUE(p.Expect("fldZSTRING (1) / fldstFIXED (31)")) << p.transcript();
  ASSERT_TRUE(p.Expect(prompt)) << p.transcript();
  // Ctrl-D leaves; a failed statement at the prompt does not fail the run.
  // It is typed a moment after the prompt, as a person would: a key typed at
  // the very instant the line editor takes the terminal can go astray.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  p.Send("\x04");
  EXPECT_EQ(p.Wait(), 0) << p.transcript();
}

TEST_F(DbxsqlPrompt, TransactionsAreSeenByASecondConnectionOnlyOnceCommitted) {
  const std::string prompt = SimSystem().system + "> ";
  const std::string open_prompt = SimSystem().system + "*> ";
  ASSERT_EQ(Sql("create table " + lib_ + ".T (A integer); insert into " + lib_ +
                ".T values (1);")
                .status,
            0);
  auto seen = [&] {
    return Dbxsql({"--format", "csv", "--no-header", "-c", "select A from " + lib_ + ".T"}).out;
  };
  PtyProcess p(kDbxsql, {"--system", SimSystem().system}, Env());
  ASSERT_TRUE(p.Expect(prompt)) << p.transcript();
  p.Send("\\begin\n");
  ASSERT_TRUE(p.Expect("Transaction started.")) << p.transcript();
  ASSERT_TRUE(p.Expect(open_prompt)) << p.transcript();
  p.Send("update " + lib_ + ".T set A = 2;\n");
  ASSERT_TRUE(p.Expect("1 row affected.")) << p.transcript();
  ASSERT_TRUE(p.Expect(open_prompt)) << p.transcript();
  EXPECT_EQ(seen(), "1\n");
  p.Send("\\rollback\n");
  ASSERT_TRUE(p.Expect("Rolled back.")) << p.transcript();
  ASSERT_TRUE(p.Expect(prompt)) << p.transcript();
  EXPECT_EQ(seen(), "1\n");

  p.Send("\\begin\n");
  ASSERT_TRUE(p.Expect(open_prompt)) << p.transcript();
  p.Send("update " + lib_ + ".T set A = 3;\n");
  ASSERT_TRUE(p.Expect(open_prompt)) << p.transcript();
  EXPECT_EQ(seen(), "1\n");
  p.Send("\\commit\n");
  ASSERT_TRUE(p.Expect("Committed.")) << p.transcript();
  ASSERT_TRUE(p.Expect(prompt)) << p.transcript();
  EXPECT_EQ(seen(), "3\n");
  p.Send("\\quit\n");
  EXPECT_EQ(p.Wait(), 0) << p.transcript();
}

}  // namespace
}  // namespace dbx::testing
