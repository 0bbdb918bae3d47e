#include "result_format.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

namespace dbxsql {
namespace {

// Runs a writer over temporary streams (binary, so line ends stay as
// written on every platform) and returns what it wrote.
class Capture {
 public:
  Capture() : out_(std::tmpfile()), msg_(std::tmpfile()) {}
  ~Capture() {
    if (out_ != nullptr) std::fclose(out_);
    if (msg_ != nullptr) std::fclose(msg_);
  }
  FILE* out() { return out_; }
  FILE* messages() { return msg_; }
  std::string Out() { return Contents(out_); }
  std::string Messages() { return Contents(msg_); }

 private:
  static std::string Contents(FILE* f) {
    std::string text;
    if (f == nullptr) return text;
    std::fflush(f);
    std::rewind(f);
    char buf[4096];
    for (size_t n; (n = std::fread(buf, 1, sizeof buf, f)) > 0;) text.append(buf, n);
    std::fseek(f, 0, SEEK_END);
    return text;
  }
  FILE* out_;
  FILE* msg_;
};

const std::vector<ColumnHeading> kColumns = {{"ID", "INTEGER"}, {"NAME", "VARCHAR(20)"}};

std::string Render(const FormatOptions& options, const std::vector<std::vector<Cell>>& rows,
                   std::string* messages = nullptr) {
  Capture c;
  auto w = MakeWriter(options, c.out(), c.messages());
  w->Begin(kColumns, "");
  for (const auto& r : rows) w->Row(r);
  w->End(rows.size(), false);
  w->RowsAffected(3);
  if (messages != nullptr) *messages = c.Messages();
  return c.Out();
}

const std::vector<std::vector<Cell>> kRows = {
    {Cell::Number("1"), Cell::Text("Ann")},
    {Cell::Number("-20"), Cell::Null()},
    {Cell::Number("300"), Cell::Text("")},
};

TEST(TableFormat, AlignsNumbersRightAndShowsNull) {
  FormatOptions o;
  EXPECT_EQ(Render(o, kRows),
            " ID | NAME\n"
            "----+-----\n"
            "  1 | Ann\n"
            "-20 | NULL\n"
            "300 | \n"
            "(3 rows)\n\n"
            "3 rows affected.\n\n");
}

TEST(TableFormat, CutsWideValuesWithAMarkAndEscapesControls) {
  FormatOptions o;
  o.max_width = 6;
  o.null_text = "<null>";
  const std::string out = Render(o, {{Cell::Number("1"), Cell::Text("abcdefghij")},
                                     {Cell::Number("2"), Cell::Text("a\tb\nc")}});
  EXPECT_NE(out.find("abcde\xE2\x80\xA6"), std::string::npos) << out;
  EXPECT_NE(out.find("a\\tb\\\xE2\x80\xA6"), std::string::npos) << out;
  o.utf8 = false;
  const std::string plain = Render(o, {{Cell::Number("1"), Cell::Text("abcdefghij")}});
  EXPECT_NE(plain.find("abcde~"), std::string::npos) << plain;
}

TEST(TableFormat, RowsAfterTheWidthSampleAreCutToTheColumn) {
  FormatOptions o;
  o.width_sample = 1;
  const std::string out =
      Render(o, {{Cell::Number("1"), Cell::Text("ab")}, {Cell::Number("2"), Cell::Text("abcdef")}});
  // The NAME column is as wide as its heading: four columns, the mark included.
  EXPECT_NE(out.find(" 2 | abc\xE2\x80\xA6\n"), std::string::npos) << out;
}

TEST(TableFormat, WideCharactersTakeTwoColumns) {
  FormatOptions o;
  const std::string out = Render(o, {{Cell::Number("1"), Cell::Text("\xE6\x97\xA5\xE6\x9C\xAC")}});
  // "日本" is four columns wide, as wide as the heading NAME.
  EXPECT_NE(out.find("ID | NAME\n---+-----\n 1 | \xE6\x97\xA5\xE6\x9C\xAC\n"), std::string::npos)
      << out;
  EXPECT_EQ(DisplayWidth("\xE6\x97\xA5\xE6\x9C\xAC", true), 4u);
  EXPECT_EQ(DisplayWidth("e\xCC\x81", true), 1u);  // e + combining acute
  EXPECT_EQ(DisplayWidth("\xE6\x97\xA5", false), 3u);
}

TEST(CsvFormat, QuotesOnlyWhatNeedsItAndTellsNullFromEmpty) {
  FormatOptions o;
  o.format = OutputFormat::kCsv;
  std::string messages;
  EXPECT_EQ(Render(o,
                   {{Cell::Number("1"), Cell::Text("a,b")},
                    {Cell::Number("2"), Cell::Text("say \"hi\"")},
                    {Cell::Number("3"), Cell::Null()},
                    {Cell::Number("4"), Cell::Text("")},
                    {Cell::Number("5"), Cell::Text("two\nlines")},
                    {Cell::Number("6"), Cell::Text(" pad")}},
                   &messages),
            "ID,NAME\n1,\"a,b\"\n2,\"say \"\"hi\"\"\"\n3,\n4,\"\"\n5,\"two\nlines\"\n6,\" pad\"\n");
  EXPECT_EQ(messages, "3 rows affected.\n");
}

TEST(CsvFormat, SecondResultIsSetApart) {
  Capture c;
  FormatOptions o;
  o.format = OutputFormat::kCsv;
  auto w = MakeWriter(o, c.out(), c.messages());
  w->Begin(kColumns, "");
  w->End(0, false);
  w->Begin(kColumns, "Result set 2");
  w->End(0, false);
  EXPECT_EQ(c.Out(), "ID,NAME\n\nID,NAME\n");
}

TEST(JsonFormat, OneObjectPerResultWithTypedValues) {
  FormatOptions o;
  o.format = OutputFormat::kJson;
  EXPECT_EQ(Render(o, {{Cell::Number("1.50"), Cell::Text("q\"\\\x01\xC3\xA9")},
                       {Cell::Number("NaN"), Cell::Null()},
                       {Cell::Number("-0.5e-3"), Cell::Error("getBcd returned 7")}}),
            "{\"columns\":[{\"name\":\"ID\",\"type\":\"INTEGER\"},{\"name\":\"NAME\","
            "\"type\":\"VARCHAR(20)\"}],\"rows\":[[1.50,\"q\\\"\\\\\\u0001\xC3\xA9\"],"
            "[\"NaN\",null],[-0.5e-3,{\"error\":\"getBcd returned 7\"}]],\"row_count\":3}\n"
            "{\"rows_affected\":3}\n");
}

TEST(JsonFormat, InvalidUtf8BecomesReplacementCharacter) {
  EXPECT_EQ(JsonString("a\xFF"
                       "b"),
            "\"a\xEF\xBF\xBD"
            "b\"");
  EXPECT_EQ(JsonString("\xC3"), "\"\xEF\xBF\xBD\"");
  EXPECT_EQ(JsonString("\xED\xA0\x80"), "\"\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\"");  // surrogate
}

TEST(JsonFormat, NumbersThatJsonCannotSpellAreStrings) {
  FormatOptions o;
  o.format = OutputFormat::kJson;
  Capture c;
  auto w = MakeWriter(o, c.out(), c.messages());
  w->Begin({{"N", "DOUBLE"}}, "");
  for (const char* t : {"007", "1.", "Infinity", "-", "12"}) w->Row({Cell::Number(t)});
  w->End(5, true);
  EXPECT_EQ(c.Out(),
            "{\"columns\":[{\"name\":\"N\",\"type\":\"DOUBLE\"}],\"rows\":[[\"007\"],[\"1.\"],"
            "[\"Infinity\"],[\"-\"],[12]],\"row_count\":5,\"interrupted\":true}\n");
}

TEST(OtherFormats, TsvMarkdownAndHtmlEscapeWhatTheirSyntaxUses) {
  const std::vector<std::vector<Cell>> rows = {
      {Cell::Number("1"), Cell::Text("a\tb|c<d>&\\")},
      {Cell::Number("2"), Cell::Null()},
  };
  FormatOptions o;
  o.format = OutputFormat::kTsv;
  std::string messages;
  EXPECT_EQ(Render(o, rows, &messages), "ID\tNAME\n1\ta\\tb|c<d>&\\\\\n2\t\\N\n");
  EXPECT_EQ(messages, "3 rows affected.\n");
  o.format = OutputFormat::kMarkdown;
  EXPECT_EQ(Render(o, rows),
            "| ID | NAME |\n| --- | --- |\n| 1 | a\tb\\|c<d>&\\\\ |\n| 2 | NULL |\n\n(2 rows)\n\n"
            "3 rows affected.\n\n");
  o.format = OutputFormat::kHtml;
  EXPECT_EQ(Render(o, rows),
            "<table>\n  <tr><th>ID</th><th>NAME</th></tr>\n"
            "  <tr><td align=\"right\">1</td><td>a\tb|c&lt;d&gt;&amp;\\</td></tr>\n"
            "  <tr><td align=\"right\">2</td><td>NULL</td></tr>\n</table>\n<p>(2 rows)</p>\n"
            "<p>3 rows affected.</p>\n");
}

TEST(OtherFormats, NamesInAnyCase) {
  for (const char* name : {"table", "CSV", "tsv", "Json", "markdown", "md", "HTML"}) {
    EXPECT_TRUE(FormatNamed(name).has_value()) << name;
  }
  EXPECT_FALSE(FormatNamed("xml").has_value());
  EXPECT_STREQ(FormatName(*FormatNamed("md")), "markdown");
}

TEST(TableFormat, ExpandedShowsEachRowAsLinesAndCompletedStatementsInWords) {
  FormatOptions o;
  o.expanded = true;
  Capture c;
  auto w = MakeWriter(o, c.out(), c.messages());
  w->Begin(kColumns, "Result set 1");
  w->Row({Cell::Number("1"), Cell::Text("Ann")});
  w->Row({Cell::Number("2"), Cell::Null()});
  w->End(2, false);
  w->Completed("CREATE TABLE");
  EXPECT_EQ(c.Out(),
            "Result set 1:\n-[ RECORD 1 ]\nID   | 1\nNAME | Ann\n-[ RECORD 2 ]\nID   | 2\n"
            "NAME | NULL\n(2 rows)\n\nCREATE TABLE done.\n\n");
}

}  // namespace
}  // namespace dbxsql
