#include "args.h"

#include <gtest/gtest.h>
#include "param_name.h"

namespace dbxsql {
namespace {

ParseResult Parse(std::vector<std::string> a) { return ParseArguments(a); }

TEST(Arguments, ConnectionAndSources) {
  const ParseResult r = Parse({"-s", "SYS1", "--user=bob", "-p", "LIBS=SAMPLE,QGPL", "--params",
                               "SYSNAMING", "-o", "32=30", "-c", "select 1", "-f", "x.sql",
                               "select 2;", "--format", "JSON", "-it", "-e"});
  ASSERT_EQ(r.error, "");
  const Arguments& a = r.arguments;
  EXPECT_EQ(a.system, "SYS1");
  EXPECT_EQ(a.user, "bob");
  EXPECT_EQ(a.params, "LIBS=SAMPLE,QGPL;SYSNAMING");
  ASSERT_EQ(a.options.size(), 1u);
  EXPECT_EQ(a.options[0], (std::pair<int32_t, std::string>{32, "30"}));
  ASSERT_EQ(a.sources.size(), 3u);
  EXPECT_EQ(a.sources[0].kind, Source::Kind::kText);
  EXPECT_EQ(a.sources[1].kind, Source::Kind::kFile);
  EXPECT_EQ(a.sources[1].value, "x.sql");
  EXPECT_EQ(a.sources[2].value, "select 2;");
  EXPECT_EQ(a.format.format, OutputFormat::kJson);
}

TEST(Arguments, DefaultsAndDashes) {
  const ParseResult r = Parse({"-", "--", "-c"});
  ASSERT_EQ(r.error, "");
  EXPECT_EQ(r.arguments.system, "*");
  EXPECT_TRUE(r.arguments.user.empty());
  ASSERT_EQ(r.arguments.sources.size(), 2u);
  EXPECT_EQ(r.arguments.sources[0].kind, Source::Kind::kFile);  // "-" is standard input
  EXPECT_EQ(r.arguments.sources[1].value, "-c");                // after "--" plain text
  EXPECT_EQ(r.arguments.format.max_width, 40u);
}

TEST(Arguments, PasswordsAreNeverTakenFromTheCommandLine) {
  for (const char* flag : {"--password", "--password=secret", "-P"}) {
    const ParseResult r = Parse({flag, "secret"});
    EXPECT_NE(r.error.find("DBXSQL_PASSWORD"), std::string::npos) << flag;
  }
}

struct BadCase {
  std::vector<std::string> args;
  const char* expect;
};

class BadArguments : public ::testing::TestWithParam<BadCase> {};

TEST_P(BadArguments, SayWhatIsWrong) {
  const ParseResult r = Parse(GetParam().args);
  EXPECT_NE(r.error.find(GetParam().expect), std::string::npos) << r.error;
}

INSTANTIATE_TEST_SUITE_P(Cases, BadArguments,
                         ::testing::Values(BadCase{{"-s"}, "needs a value"},
                                           BadCase{{"--format", "xml"}, "csv"},
                                           BadCase{{"-o", "abc"}, "N=VALUE"},
                                           BadCase{{"-o", "-1=2"}, "N=VALUE"},
                                           BadCase{{"--max-width", "-3"}, "max-width"},
                                           BadCase{{"--client-codepage", "0"}, "code page"},
                                           BadCase{{"--bogus"}, "unknown option"},
                                           BadCase{{"--quiet=yes"}, "takes no value"},
                                           BadCase{{"-s", "  "}, "system name"}),
                         ::dbxtest::CaseName());

TEST(Arguments, ClientCodePageFollowsServerCharSet) {
  EXPECT_EQ(ClientCodePageFromParams("LIBS=A;SERVERCHARSET=37,850"), 850u);
  EXPECT_EQ(ClientCodePageFromParams("servercharset= 500 , 1208 ;X"), 1208u);
  EXPECT_EQ(ClientCodePageFromParams("SERVERCHARSET=37"), std::nullopt);
  EXPECT_EQ(ClientCodePageFromParams("SERVERCHARSET =37,850"), std::nullopt);  // key with a blank
  EXPECT_EQ(ClientCodePageFromParams("SERVERCHARSET=37,1252;SERVERCHARSET=37,850"), 850u);
  EXPECT_EQ(ClientCodePageFromParams("LIBS=A/SERVERCHARSET=37,819"), 819u);
}

}  // namespace
}  // namespace dbxsql
