#include "command_words.h"

#include <gtest/gtest.h>

namespace dbxsql {
namespace {

TEST(CommandWords, QuotedWordsKeepBlanksAndQuotes) {
  EXPECT_EQ(SplitWords("  SAMPLE.%  \"My Lib\".T 'a b' "),
            (std::vector<std::string>{"SAMPLE.%", "\"My Lib\".T", "'a b'"}));
  EXPECT_EQ(SplitWords("'it''s', 2 ,,x", true),
            (std::vector<std::string>{"'it''s'", "2", "", "x"}));
  EXPECT_TRUE(SplitWords("   ").empty());
}

TEST(CommandWords, Literals) {
  std::string v;
  ASSERT_TRUE(UnquoteLiteral("'it''s'", &v));
  EXPECT_EQ(v, "it's");
  ASSERT_TRUE(UnquoteLiteral("''", &v));
  EXPECT_EQ(v, "");
  EXPECT_FALSE(UnquoteLiteral("'a'b'", &v));
  EXPECT_FALSE(UnquoteLiteral("abc", &v));
  EXPECT_FALSE(UnquoteLiteral("'", &v));
  EXPECT_EQ(Upper("ab_c9"), "AB_C9");
}

}  // namespace
}  // namespace dbxsql
