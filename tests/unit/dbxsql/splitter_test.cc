#include "splitter.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "param_name.h"

namespace dbxsql {
namespace {

struct SplitCase {
  const char* name;
  std::string input;
  std::vector<std::string> statements;  // "\\..." for commands, "!" prefix: incomplete
};

std::vector<std::string> Split(const std::string& input, bool char_by_char) {
  StatementSplitter s;
  if (char_by_char) {
    for (char c : input) s.Feed(std::string(1, c));
  } else {
    s.Feed(input);
  }
  s.Finish();
  std::vector<std::string> out;
  Statement st;
  while (s.Next(&st)) out.push_back((st.complete ? "" : "!") + st.text);
  return out;
}

class SplitterTest : public ::testing::TestWithParam<std::tuple<SplitCase, bool>> {};

TEST_P(SplitterTest, SplitsAsExpected) {
  const auto& [c, char_by_char] = GetParam();
  EXPECT_EQ(Split(c.input, char_by_char), c.statements) << c.name;
}

const SplitCase kCases[] = {
    {"two statements", "select 1; select 2;", {"select 1", "select 2"}},
    {"last without terminator", "select 1;\nselect 2", {"select 1", "select 2"}},
    {"semicolon in literal", "insert into t values ('a;b');", {"insert into t values ('a;b')"}},
    {"doubled quote in literal",
     "select 'it''s; here' from t; x",
     {"select 'it''s; here' from t", "x"}},
    {"semicolon in quoted name", "select \"a;b\" from t;", {"select \"a;b\" from t"}},
    {"line comment", "select 1 -- a; b\n, 2;", {"select 1 -- a; b\n, 2"}},
    {"block comment keeps package comment",
     "select 1 /* pkg=l.p; */ from t;",
     {"select 1 /* pkg=l.p; */ from t"}},
    {"only comments give nothing", "-- nothing here;\n/* nor ; here */\n", {}},
    {"empty statements skipped", ";;  ;\n", {}},
    {"dollar quoted body",
     "create function f() as $$ begin; end $$; select 1;",
     {"create function f() as $$ begin; end $$", "select 1"}},
    {"tagged dollar quote", "do $x$ a; $$ b; $x$;", {"do $x$ a; $$ b; $x$"}},
    {"dollar inside a name is no quote", "select a$b; select 2;", {"select a$b", "select 2"}},
    {"command ends at line end", "\\d\nselect 1;", {"\\d", "select 1"}},
    {"command after a statement",
     "select 1; \\tables S%\nselect 2;",
     {"select 1", "\\tables S%", "select 2"}},
    {"command strips terminator", "\\commit;\n", {"\\commit"}},
    {"command inside a statement runs first",
     "select\n  \\x;\n1;",
     {"\\x", "select\n1"}},
    {"backslash in a literal's line is text", "select 'a\n\\x';", {"select 'a\n\\x'"}},
    {"backslash after text on a line is SQL", "select 1,\n 2 \\x;", {"select 1,\n 2 \\x"}},
    {"unterminated literal is incomplete", "select 'abc", {"!select 'abc"}},
    {"unterminated comment is incomplete", "select 1 /* abc", {"!select 1 /* abc"}},
    {"minus at the very end", "select 5 -", {"select 5 -"}},
    {"blanks trimmed", "  \n select 1  \n ;", {"select 1"}},
};

INSTANTIATE_TEST_SUITE_P(Cases, SplitterTest,
                         ::testing::Combine(::testing::ValuesIn(kCases), ::testing::Bool()),
                         ::dbxtest::CaseName());

TEST(SplitterLines, StatementLineNumbers) {
  StatementSplitter s;
  s.Feed("select 1;\n\n  select\n 2;\n\\d\nselect 3");
  s.Finish();
  Statement st;
  std::vector<size_t> lines;
  while (s.Next(&st)) lines.push_back(st.line);
  EXPECT_EQ(lines, (std::vector<size_t>{1, 3, 5, 6}));
}

TEST(SplitterPrompt, PendingAndStateFollowTheInput) {
  StatementSplitter s;
  s.Feed("select 'a\n");
  EXPECT_TRUE(s.Pending());
  EXPECT_EQ(s.state(), StatementSplitter::State::kLiteral);
  s.Feed("b';\n");
  Statement st;
  ASSERT_TRUE(s.Next(&st));
  EXPECT_EQ(st.text, "select 'a\nb'");
  EXPECT_FALSE(s.Pending());
  s.Feed("select 1\n");
  EXPECT_TRUE(s.Pending());
  s.Reset();
  EXPECT_FALSE(s.Pending());
  EXPECT_FALSE(s.Next(&st));
}

TEST(SplitterTerminator, ChangedTerminatorLetsSemicolonsThrough) {
  StatementSplitter s;
  ASSERT_TRUE(s.SetTerminator("//"));
  s.Feed("create procedure p begin a; b; end //\nselect 1/2 //");
  s.Finish();
  Statement st;
  std::vector<std::string> out;
  while (s.Next(&st)) out.push_back(st.text);
  EXPECT_EQ(out, (std::vector<std::string>{"create procedure p begin a; b; end", "select 1/2"}));
  EXPECT_FALSE(s.SetTerminator(""));
  EXPECT_FALSE(s.SetTerminator("a b"));
  EXPECT_FALSE(s.SetTerminator("'"));
  EXPECT_EQ(s.terminator(), "//");
}

}  // namespace
}  // namespace dbxsql
