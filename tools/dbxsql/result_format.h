// Writers that present result sets: aligned tables for people, CSV and JSON
// for scripts.
//
// A writer receives text already in the output's character set (UTF-8 for
// JSON) and never fails: values it cannot show literally are escaped.
#ifndef DBXSQL_RESULT_FORMAT_H_
#define DBXSQL_RESULT_FORMAT_H_

#include <cstdint>
#include <cstdio>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace dbxsql {

// One value of a row, as text.
struct Cell {
  enum class Kind : uint8_t {
    kNull,    // SQL NULL
    kText,    // character data, dates, bytes in hexadecimal
    kNumber,  // integers, floating point and decimals: right-aligned, unquoted in JSON
    kError,   // the value could not be read; text says why
  };
  Kind kind = Kind::kNull;
  std::string text;

  static Cell Null() { return {}; }
  static Cell Text(std::string t) { return {Kind::kText, std::move(t)}; }
  static Cell Number(std::string t) { return {Kind::kNumber, std::move(t)}; }
  static Cell Error(std::string t) { return {Kind::kError, std::move(t)}; }
};

struct ColumnHeading {
  std::string name;
  std::string type_name;  // shown by JSON; may be empty
};

enum class OutputFormat { kTable, kCsv, kJson, kTsv, kMarkdown, kHtml };

// The format's name ("table", "csv", ...), and the format of a name in any
// case; nullopt for a name that is none.
[[nodiscard]] const char* FormatName(OutputFormat format);
[[nodiscard]] std::optional<OutputFormat> FormatNamed(std::string_view name);

struct FormatOptions {
  OutputFormat format = OutputFormat::kTable;
  size_t max_width = 40;           // table: wider values are cut (0 = never)
  std::string null_text = "NULL";  // table: how NULL appears
  bool utf8 = true;                // the output's character set is UTF-8
  bool header = true;              // table and CSV: print the column names
  size_t width_sample = 1000;      // table: rows read before the widths are fixed
  bool expanded = false;           // table: each row as lines of name | value (\x)
};

class ResultWriter {
 public:
  virtual ~ResultWriter() = default;

  // Starts a result set. `title` (may be empty) names it, e.g. "Output parameters".
  virtual void Begin(const std::vector<ColumnHeading>& columns, std::string_view title) = 0;
  // One row, one cell per column.
  virtual void Row(std::vector<Cell> cells) = 0;
  // Ends the result set; `interrupted` when rows were left unread.
  virtual void End(uint64_t rows, bool interrupted) = 0;
  // A statement without a result set; rows is -1 when the count is unknown.
  virtual void RowsAffected(int64_t rows) = 0;
  // A statement that counts no rows (CREATE TABLE, SET SCHEMA): what it did.
  virtual void Completed(std::string_view what) = 0;
  // True when Begin has been called without End.
  [[nodiscard]] virtual bool InResult() const = 0;
};

// A writer of the given format on `out`. Messages that are not data (the row
// count of a table, "3 rows affected" in CSV) go to `messages`.
[[nodiscard]] std::unique_ptr<ResultWriter> MakeWriter(const FormatOptions& options, FILE* out,
                                                       FILE* messages);

// Columns a text takes on a terminal: UTF-8 decoded when `utf8`, wide East
// Asian characters count 2, combining marks 0; otherwise one per byte.
[[nodiscard]] size_t DisplayWidth(std::string_view text, bool utf8);

// A cell as it appears in a table: control characters escaped (\n, \t, \r,
// \xNN), then cut to `max_width` columns with a mark ("…" in UTF-8, "~"
// otherwise) as its last column. max_width 0 never cuts.
[[nodiscard]] std::string TableText(std::string_view text, size_t max_width, bool utf8);

// A field as CSV writes it (RFC 4180): quoted when it holds a separator,
// quote, line break or a blank at either end; NULL is an empty unquoted field,
// an empty text a pair of quotes.
[[nodiscard]] std::string CsvField(const Cell& cell);

// A JSON string literal of text, escaping quotes, backslashes and control
// characters; bytes that are not valid UTF-8 become U+FFFD.
[[nodiscard]] std::string JsonString(std::string_view text);

}  // namespace dbxsql

#endif  // DBXSQL_RESULT_FORMAT_H_
