// The driver's flattening against the simulated server's tokenizer: the
// server reads the same tokens (outside comments) in a flattened text as in
// the text the caller wrote, so that flattening never moves text into or out
// of a comment, a literal or a quoted name, and both agree on where a
// comment ends.
#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

#include "simulator/common/sql_tokens.h"
#include "statements/command_text.h"
#include "param_name.h"

namespace dbx {
namespace {

// The tokens as the server reads them ("kind:text" each), or "error".
std::vector<std::string> ServerTokens(std::string_view sql) {
  std::vector<cwbsim::Token> tokens;
  cwbsim::TokenizeError error;
  if (!cwbsim::Tokenize(sql, &tokens, &error)) return {"error"};
  std::vector<std::string> out;
  for (const cwbsim::Token& t : tokens) {
    out.push_back(std::to_string(static_cast<int>(t.kind)) + ":" + std::string(t.prefix) +
                  std::string(t.text));
  }
  return out;
}

class FlattenAgreementTest : public ::testing::TestWithParam<std::string_view> {};

TEST_P(FlattenAgreementTest, ServerReadsTheSameTokens) {
  const std::string_view text = GetParam();
  EXPECT_EQ(ServerTokens(FlattenSqlText(text)), ServerTokens(text));
}

INSTANTIATE_TEST_SUITE_P(
    Texts, FlattenAgreementTest,
    ::testing::Values("DELETE FROM T -- c\r\r\nWHERE ID = 1", "DELETE FROM T -- c\rWHERE ID = 1",
                      "DELETE FROM T -- c\nWHERE ID = 1", "DELETE FROM T -- c\r\nWHERE ID = 1",
                      "DELETE FROM T -- c\n\rWHERE ID = 1", "SELECT 1 -- c\r'a\r\nb'\r\n",
                      "SELECT 1 -- it's\r'a\r\nb' FROM T\r\nX", "SELECT -- x\r\"A\r\nB\"\r\nFROM T",
                      "VALUES('--')\r\nX", "SELECT \"--\"\r\nFROM T", "SELECT /* -- */ 1\r\nFROM T",
                      "SELECT /* it's */ 'a\r\nb'\r\n", "SELECT 1 -- /*\r\nFROM T */\r\nX",
                      "SELECT 'a\r\nb\r\nFROM T", "SELECT 1 /* a\r\nb", "SELECT 1 -- end\r",
                      "INSERT INTO T VALUES ('it''s\r\n', X'0D0A')\r\n-- done\r\r\n",
                      "SELECT 1--\r\r\r\nFROM T--\n--\r\nWHERE 1 = 1"),
                         ::dbxtest::CaseName());

TEST(FlattenAgreement, CommentEndedByCrCrLfLeavesTheWhereClause) {
  const std::vector<std::string> tokens =
      ServerTokens(FlattenSqlText("DELETE FROM T -- c\r\r\nWHERE ID = 1"));
  ASSERT_EQ(tokens.size(), 7u);
  EXPECT_EQ(tokens[3].substr(tokens[3].find(':') + 1), "WHERE");
}

}  // namespace
}  // namespace dbx
