#include "result_format.h"

#include <cctype>

#include <algorithm>
#include <cstdint>

namespace dbxsql {
namespace {

// Decodes one UTF-8 sequence at s[i]; returns its length (1 for a bad byte,
// with *cp = U+FFFD).
size_t DecodeUtf8(std::string_view s, size_t i, uint32_t* cp) {
  const unsigned char c = static_cast<unsigned char>(s[i]);
  size_t n = 0;
  uint32_t v = 0;
  uint32_t min = 0;
  if (c < 0x80) {
    *cp = c;
    return 1;
  } else if ((c & 0xE0) == 0xC0) {
    n = 2, v = c & 0x1F, min = 0x80;
  } else if ((c & 0xF0) == 0xE0) {
    n = 3, v = c & 0x0F, min = 0x800;
  } else if ((c & 0xF8) == 0xF0) {
    n = 4, v = c & 0x07, min = 0x10000;
  } else {
    *cp = 0xFFFD;
    return 1;
  }
  if (i + n > s.size()) {
    *cp = 0xFFFD;
    return 1;
  }
  for (size_t k = 1; k < n; ++k) {
    const unsigned char d = static_cast<unsigned char>(s[i + k]);
    if ((d & 0xC0) != 0x80) {
      *cp = 0xFFFD;
      return 1;
    }
    v = (v << 6) | (d & 0x3F);
  }
  if (v < min || v > 0x10FFFF || (v >= 0xD800 && v <= 0xDFFF)) {
    *cp = 0xFFFD;
    return 1;
  }
  *cp = v;
  return n;
}

int CodePointWidth(uint32_t cp) {
  if ((cp >= 0x0300 && cp <= 0x036F) || (cp >= 0x1AB0 && cp <= 0x1AFF) ||
      (cp >= 0x1DC0 && cp <= 0x1DFF) || (cp >= 0x20D0 && cp <= 0x20FF) ||
      (cp >= 0xFE20 && cp <= 0xFE2F) || cp == 0x200B || cp == 0x200D) {
    return 0;
  }
  if ((cp >= 0x1100 && cp <= 0x115F) || (cp >= 0x2E80 && cp <= 0x303E) ||
      (cp >= 0x3041 && cp <= 0x33FF) || (cp >= 0x3400 && cp <= 0x4DBF) ||
      (cp >= 0x4E00 && cp <= 0x9FFF) || (cp >= 0xA000 && cp <= 0xA4CF) ||
      (cp >= 0xAC00 && cp <= 0xD7A3) || (cp >= 0xF900 && cp <= 0xFAFF) ||
      (cp >= 0xFE30 && cp <= 0xFE4F) || (cp >= 0xFF00 && cp <= 0xFF60) ||
      (cp >= 0xFFE0 && cp <= 0xFFE6) || (cp >= 0x1F300 && cp <= 0x1F64F) ||
      (cp >= 0x1F900 && cp <= 0x1F9FF) || (cp >= 0x20000 && cp <= 0x3FFFD)) {
    return 2;
  }
  return 1;
}

void AppendEscaped(std::string* out, unsigned char c) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  switch (c) {
    case '\n':
      *out += "\\n";
      return;
    case '\t':
      *out += "\\t";
      return;
    case '\r':
      *out += "\\r";
      return;
    default:
      *out += "\\x";
      out->push_back(kHex[c >> 4]);
      out->push_back(kHex[c & 0x0F]);
  }
}

void Pad(FILE* out, size_t n) {
  for (size_t i = 0; i < n; ++i) std::fputc(' ', out);
}

void Write(FILE* out, std::string_view s) { std::fwrite(s.data(), 1, s.size(), out); }

class TableWriter final : public ResultWriter {
 public:
  TableWriter(const FormatOptions& options, FILE* out, FILE* messages)
      : options_(options), out_(out), messages_(messages) {}

  void Begin(const std::vector<ColumnHeading>& columns, std::string_view title) override {
    columns_ = columns;
    title_ = std::string(title);
    widths_.clear();
    sample_.clear();
    fixed_ = false;
    in_result_ = true;
  }

  void Row(std::vector<Cell> cells) override {
    std::vector<Cell> shown = Shown(std::move(cells));
    if (options_.expanded) {
      PrintRecord(shown);
      return;
    }
    if (fixed_) {
      PrintRow(shown);
      return;
    }
    sample_.push_back(std::move(shown));
    if (sample_.size() >= options_.width_sample) Fix();
  }

  void End(uint64_t rows, bool interrupted) override {
    if (options_.expanded) {
      if (records_ == 0 && !title_.empty()) std::fprintf(out_, "%s:\n", title_.c_str());
    } else if (!fixed_) {
      Fix();
    }
    records_ = 0;
    std::fprintf(out_, "(%llu row%s%s)\n\n", static_cast<unsigned long long>(rows),
                 rows == 1 ? "" : "s", interrupted ? ", interrupted" : "");
    std::fflush(out_);
    in_result_ = false;
  }

  void Completed(std::string_view what) override {
    Write(out_, what);
    Write(out_, " done.\n\n");
    std::fflush(out_);
  }

  void RowsAffected(int64_t rows) override {
    if (rows < 0) {
      Write(out_, "Done.\n\n");
    } else {
      std::fprintf(out_, "%lld row%s affected.\n\n", static_cast<long long>(rows),
                   rows == 1 ? "" : "s");
    }
    std::fflush(out_);
  }

  [[nodiscard]] bool InResult() const override { return in_result_; }

 private:
  // The cells as the table shows them: NULL as its marker, control
  // characters escaped, wide values cut.
  std::vector<Cell> Shown(std::vector<Cell> cells) const {
    for (Cell& c : cells) {
      if (c.kind == Cell::Kind::kNull) {
        c.text = options_.null_text;
      } else if (c.kind == Cell::Kind::kError) {
        c.text = "#ERROR";
      } else {
        c.text = TableText(c.text, options_.max_width, options_.utf8);
      }
    }
    return cells;
  }

  void Fix() {
    widths_.assign(columns_.size(), 0);
    // A heading stands over its values: right-aligned over a column of numbers.
    numeric_.assign(columns_.size(), false);
    std::vector<bool> text(columns_.size(), false);
    for (const auto& row : sample_) {
      for (size_t i = 0; i < row.size() && i < columns_.size(); ++i) {
        if (row[i].kind == Cell::Kind::kNumber) numeric_[i] = true;
        if (row[i].kind == Cell::Kind::kText) text[i] = true;
      }
    }
    for (size_t i = 0; i < columns_.size(); ++i) numeric_[i] = numeric_[i] && !text[i];
    for (size_t i = 0; i < columns_.size(); ++i) {
      widths_[i] = DisplayWidth(TableText(columns_[i].name, options_.max_width, options_.utf8),
                                options_.utf8);
    }
    for (const auto& row : sample_) {
      for (size_t i = 0; i < row.size() && i < widths_.size(); ++i) {
        widths_[i] = std::max(widths_[i], DisplayWidth(row[i].text, options_.utf8));
      }
    }
    fixed_ = true;
    if (!title_.empty()) {
      Write(out_, title_);
      Write(out_, ":\n");
    }
    if (options_.header) {
      std::vector<Cell> head;
      for (size_t i = 0; i < columns_.size(); ++i) {
        std::string name = TableText(columns_[i].name, options_.max_width, options_.utf8);
        head.push_back(numeric_[i] ? Cell::Number(std::move(name)) : Cell::Text(std::move(name)));
      }
      PrintRow(head);
      std::string rule;
      for (size_t i = 0; i < widths_.size(); ++i) {
        if (i > 0) rule += "-+-";
        rule.append(widths_[i], '-');
      }
      Write(out_, rule);
      std::fputc('\n', out_);
    }
    for (const auto& row : sample_) PrintRow(row);
    sample_.clear();
  }

  // Expanded display: a rule naming the record, then one line per column.
  void PrintRecord(const std::vector<Cell>& row) {
    if (records_ == 0) {
      if (!title_.empty()) std::fprintf(out_, "%s:\n", title_.c_str());
      name_width_ = 0;
      for (const auto& c : columns_) {
        name_width_ = std::max(name_width_, DisplayWidth(TableText(c.name, options_.max_width,
                                                                   options_.utf8),
                                                         options_.utf8));
      }
    }
    std::string rule = "-[ RECORD " + std::to_string(++records_) + " ]";
    if (rule.size() < name_width_ + 3) rule.append(name_width_ + 3 - rule.size(), '-');
    Write(out_, rule);
    std::fputc('\n', out_);
    for (size_t i = 0; i < columns_.size(); ++i) {
      const std::string name = TableText(columns_[i].name, options_.max_width, options_.utf8);
      Write(out_, name);
      Pad(out_, name_width_ - DisplayWidth(name, options_.utf8));
      Write(out_, " | ");
      if (i < row.size()) Write(out_, row[i].text);
      std::fputc('\n', out_);
    }
  }

  void PrintRow(const std::vector<Cell>& row) {
    for (size_t i = 0; i < widths_.size(); ++i) {
      if (i > 0) Write(out_, " | ");
      std::string text = i < row.size() ? row[i].text : std::string();
      size_t w = DisplayWidth(text, options_.utf8);
      if (w > widths_[i]) {
        // Rows after the width sample may be wider than the column.
        text = TableText(text, widths_[i], options_.utf8);
        w = DisplayWidth(text, options_.utf8);
      }
      const bool right = i < row.size() && row[i].kind == Cell::Kind::kNumber;
      const bool last = i + 1 == widths_.size();
      if (right) Pad(out_, widths_[i] - w);
      Write(out_, text);
      if (!right && !last) Pad(out_, widths_[i] - w);
    }
    std::fputc('\n', out_);
  }

  FormatOptions options_;
  FILE* out_;
  FILE* messages_;
  std::vector<ColumnHeading> columns_;
  std::string title_;
  std::vector<size_t> widths_;
  std::vector<bool> numeric_;
  std::vector<std::vector<Cell>> sample_;
  bool fixed_ = false;
  uint64_t records_ = 0;  // expanded: records shown of this result
  size_t name_width_ = 0;
  bool in_result_ = false;
};

// CSV (RFC 4180), or with tabs between fields: TSV, where a tab, line end or
// backslash inside a value is written \t, \n, \r, \\ and NULL is \N.
class CsvWriter final : public ResultWriter {
 public:
  CsvWriter(const FormatOptions& options, FILE* out, FILE* messages)
      : options_(options), out_(out), messages_(messages),
        tabs_(options.format == OutputFormat::kTsv) {}

  void Begin(const std::vector<ColumnHeading>& columns, std::string_view) override {
    // Result sets after the first are set apart by an empty line.
    if (results_++ > 0) std::fputc('\n', out_);
    in_result_ = true;
    if (!options_.header) return;
    std::string line;
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) line.push_back(tabs_ ? '\t' : ',');
      line += Field(Cell::Text(columns[i].name));
    }
    line.push_back('\n');
    Write(out_, line);
  }

  void Row(std::vector<Cell> cells) override {
    std::string line;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) line.push_back(tabs_ ? '\t' : ',');
      if (cells[i].kind == Cell::Kind::kError) {
        line += "#ERROR";
      } else {
        line += Field(cells[i]);
      }
    }
    line.push_back('\n');
    Write(out_, line);
  }

  void Completed(std::string_view what) override {
    std::fprintf(messages_, "%.*s done.\n", static_cast<int>(what.size()), what.data());
  }

  void End(uint64_t, bool) override {
    std::fflush(out_);
    in_result_ = false;
  }

  void RowsAffected(int64_t rows) override {
    if (rows >= 0) {
      std::fprintf(messages_, "%lld row%s affected.\n", static_cast<long long>(rows),
                   rows == 1 ? "" : "s");
    }
  }

  [[nodiscard]] bool InResult() const override { return in_result_; }

 private:
  std::string Field(const Cell& cell) const {
    if (!tabs_) return CsvField(cell);
    if (cell.kind == Cell::Kind::kNull) return "\\N";
    std::string out;
    for (char c : cell.text) {
      switch (c) {
        case '\t': out += "\\t"; break;
        case '\n': out += "\\n"; break;
        case '\r': out += "\\r"; break;
        case '\\': out += "\\\\"; break;
        default: out.push_back(c);
      }
    }
    return out;
  }

  FormatOptions options_;
  FILE* out_;
  FILE* messages_;
  bool tabs_;
  int results_ = 0;
  bool in_result_ = false;
};

// Markdown (a pipe table) or HTML (a <table>): for pasting into documents.
class MarkupWriter final : public ResultWriter {
 public:
  MarkupWriter(const FormatOptions& options, FILE* out)
      : options_(options), out_(out), html_(options.format == OutputFormat::kHtml) {}

  void Begin(const std::vector<ColumnHeading>& columns, std::string_view title) override {
    in_result_ = true;
    std::string s;
    if (html_) {
      s = "<table>\n";
      if (!title.empty()) s += "  <caption>" + Html(title) + "</caption>\n";
      if (options_.header) {
        s += "  <tr>";
        for (const auto& c : columns) s += "<th>" + Html(c.name) + "</th>";
        s += "</tr>\n";
      }
    } else {
      if (!title.empty()) s = "**" + Markdown(title) + "**\n\n";
      s += "|";
      for (const auto& c : columns) s += " " + (options_.header ? Markdown(c.name) : "") + " |";
      s += "\n|";
      for (size_t i = 0; i < columns.size(); ++i) s += " --- |";
      s += "\n";
    }
    Write(out_, s);
  }

  void Row(std::vector<Cell> cells) override {
    std::string s = html_ ? "  <tr>" : "|";
    for (size_t i = 0; i < cells.size(); ++i) {
      const Cell& c = cells[i];
      const std::string text = c.kind == Cell::Kind::kNull    ? options_.null_text
                               : c.kind == Cell::Kind::kError ? std::string("#ERROR")
                                                              : c.text;
      if (html_) {
        s += c.kind == Cell::Kind::kNumber ? "<td align=\"right\">" : "<td>";
        s += Html(text) + "</td>";
      } else {
        s += " " + Markdown(text) + " |";
      }
    }
    s += html_ ? "</tr>\n" : "\n";
    Write(out_, s);
  }

  void End(uint64_t rows, bool interrupted) override {
    if (html_) {
      Write(out_, "</table>\n");
      std::fprintf(out_, "<p>(%llu row%s%s)</p>\n", static_cast<unsigned long long>(rows),
                   rows == 1 ? "" : "s", interrupted ? ", interrupted" : "");
    } else {
      std::fprintf(out_, "\n(%llu row%s%s)\n\n", static_cast<unsigned long long>(rows),
                   rows == 1 ? "" : "s", interrupted ? ", interrupted" : "");
    }
    std::fflush(out_);
    in_result_ = false;
  }

  void RowsAffected(int64_t rows) override {
    const std::string text = rows < 0 ? "Done." : std::to_string(rows) + (rows == 1 ? " row" : " rows") + " affected.";
    std::fprintf(out_, html_ ? "<p>%s</p>\n" : "%s\n\n", text.c_str());
    std::fflush(out_);
  }

  void Completed(std::string_view what) override {
    const std::string text = std::string(what) + " done.";
    std::fprintf(out_, html_ ? "<p>%s</p>\n" : "%s\n\n", text.c_str());
    std::fflush(out_);
  }

  [[nodiscard]] bool InResult() const override { return in_result_; }

 private:
  static std::string Html(std::string_view text) {
    std::string out;
    for (char c : text) {
      switch (c) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        case '"': out += "&quot;"; break;
        case '\n': out += "<br>"; break;
        default: out.push_back(c);
      }
    }
    return out;
  }
  // A cell of a pipe table: pipes and backslashes escaped, line ends as <br>.
  static std::string Markdown(std::string_view text) {
    std::string out;
    for (char c : text) {
      if (c == '|' || c == '\\') {
        out.push_back('\\');
        out.push_back(c);
      } else if (c == '\n') {
        out += "<br>";
      } else if (c == '\r') {
        // dropped: the line end is its \n
      } else {
        out.push_back(c);
      }
    }
    return out;
  }

  FormatOptions options_;
  FILE* out_;
  bool html_;
  bool in_result_ = false;
};

// One JSON object per line: {"columns":[...],"rows":[[...],...],"row_count":n}
// for a result set, {"rows_affected":n} for any other statement.
class JsonWriter final : public ResultWriter {
 public:
  explicit JsonWriter(FILE* out) : out_(out) {}

  void Begin(const std::vector<ColumnHeading>& columns, std::string_view title) override {
    std::string s = "{";
    if (!title.empty()) s += "\"title\":" + JsonString(title) + ",";
    s += "\"columns\":[";
    for (size_t i = 0; i < columns.size(); ++i) {
      if (i > 0) s.push_back(',');
      s += "{\"name\":" + JsonString(columns[i].name) +
           ",\"type\":" + JsonString(columns[i].type_name) + "}";
    }
    s += "],\"rows\":[";
    Write(out_, s);
    first_row_ = true;
    in_result_ = true;
  }

  void Row(std::vector<Cell> cells) override {
    std::string s = first_row_ ? "[" : ",[";
    first_row_ = false;
    for (size_t i = 0; i < cells.size(); ++i) {
      if (i > 0) s.push_back(',');
      const Cell& c = cells[i];
      switch (c.kind) {
        case Cell::Kind::kNull:
          s += "null";
          break;
        case Cell::Kind::kNumber:
          s += JsonNumber(c.text);
          break;
        case Cell::Kind::kText:
          s += JsonString(c.text);
          break;
        case Cell::Kind::kError:
          s += "{\"error\":" + JsonString(c.text) + "}";
          break;
      }
    }
    s.push_back(']');
    Write(out_, s);
  }

  void End(uint64_t rows, bool interrupted) override {
    std::fprintf(out_, "],\"row_count\":%llu%s}\n", static_cast<unsigned long long>(rows),
                 interrupted ? ",\"interrupted\":true" : "");
    std::fflush(out_);
    in_result_ = false;
  }

  void RowsAffected(int64_t rows) override {
    std::fprintf(out_, "{\"rows_affected\":%lld}\n", static_cast<long long>(rows));
    std::fflush(out_);
  }

  void Completed(std::string_view what) override {
    Write(out_, "{\"completed\":" + JsonString(what) + "}\n");
    std::fflush(out_);
  }

  [[nodiscard]] bool InResult() const override { return in_result_; }

 private:
  // Numbers go out as JSON numbers when they are written as JSON allows;
  // NaN, Infinity and anything unexpected as strings.
  static std::string JsonNumber(const std::string& t) {
    size_t i = 0;
    if (i < t.size() && t[i] == '-') ++i;
    const size_t int_start = i;
    while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
    const size_t int_len = i - int_start;
    bool ok = int_len > 0 && !(int_len > 1 && t[int_start] == '0');
    if (ok && i < t.size() && t[i] == '.') {
      ++i;
      const size_t f = i;
      while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
      ok = i > f;
    }
    if (ok && i < t.size() && (t[i] == 'e' || t[i] == 'E')) {
      ++i;
      if (i < t.size() && (t[i] == '+' || t[i] == '-')) ++i;
      const size_t e = i;
      while (i < t.size() && t[i] >= '0' && t[i] <= '9') ++i;
      ok = i > e;
    }
    return (ok && i == t.size()) ? t : JsonString(t);
  }

  FILE* out_;
  bool first_row_ = true;
  bool in_result_ = false;
};

}  // namespace

const char* FormatName(OutputFormat format) {
  switch (format) {
    case OutputFormat::kTable: return "table";
    case OutputFormat::kCsv: return "csv";
    case OutputFormat::kJson: return "json";
    case OutputFormat::kTsv: return "tsv";
    case OutputFormat::kMarkdown: return "markdown";
    case OutputFormat::kHtml: return "html";
  }
  return "table";
}

std::optional<OutputFormat> FormatNamed(std::string_view name) {
  std::string lower(name);
  for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  for (OutputFormat f : {OutputFormat::kTable, OutputFormat::kCsv, OutputFormat::kJson,
                         OutputFormat::kTsv, OutputFormat::kMarkdown, OutputFormat::kHtml}) {
    if (lower == FormatName(f)) return f;
  }
  if (lower == "md") return OutputFormat::kMarkdown;
  return std::nullopt;
}

std::unique_ptr<ResultWriter> MakeWriter(const FormatOptions& options, FILE* out, FILE* messages) {
  switch (options.format) {
    case OutputFormat::kCsv:
    case OutputFormat::kTsv:
      return std::make_unique<CsvWriter>(options, out, messages);
    case OutputFormat::kMarkdown:
    case OutputFormat::kHtml:
      return std::make_unique<MarkupWriter>(options, out);
    case OutputFormat::kJson:
      return std::make_unique<JsonWriter>(out);
    case OutputFormat::kTable:
      break;
  }
  return std::make_unique<TableWriter>(options, out, messages);
}

size_t DisplayWidth(std::string_view text, bool utf8) {
  if (!utf8) return text.size();
  size_t width = 0;
  for (size_t i = 0; i < text.size();) {
    uint32_t cp = 0;
    i += DecodeUtf8(text, i, &cp);
    width += static_cast<size_t>(CodePointWidth(cp));
  }
  return width;
}

std::string TableText(std::string_view text, size_t max_width, bool utf8) {
  std::string escaped;
  escaped.reserve(text.size());
  for (char ch : text) {
    const unsigned char c = static_cast<unsigned char>(ch);
    if (c < 0x20 || c == 0x7F) {
      AppendEscaped(&escaped, c);
    } else {
      escaped.push_back(ch);
    }
  }
  if (max_width == 0 || DisplayWidth(escaped, utf8) <= max_width) return escaped;
  // Keep whole characters up to max_width - 1 columns, then the mark.
  const std::string_view mark = utf8 ? "\xE2\x80\xA6" : "~";
  std::string out;
  size_t width = 0;
  for (size_t i = 0; i < escaped.size();) {
    uint32_t cp = static_cast<unsigned char>(escaped[i]);
    const size_t n = utf8 ? DecodeUtf8(escaped, i, &cp) : 1;
    const size_t w = utf8 ? static_cast<size_t>(CodePointWidth(cp)) : 1;
    if (width + w > max_width - 1) break;
    out.append(escaped, i, n);
    width += w;
    i += n;
  }
  out += mark;
  return out;
}

std::string CsvField(const Cell& cell) {
  if (cell.kind == Cell::Kind::kNull) return {};
  const std::string& t = cell.text;
  const bool quote = t.empty() || t.find_first_of(",\"\r\n") != std::string::npos ||
                     t.front() == ' ' || t.back() == ' ' || t.front() == '\t' || t.back() == '\t';
  if (!quote) return t;
  std::string out = "\"";
  for (char c : t) {
    if (c == '"') out.push_back('"');
    out.push_back(c);
  }
  out.push_back('"');
  return out;
}

std::string JsonString(std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  std::string out = "\"";
  for (size_t i = 0; i < text.size();) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c >= 0x80) {
      uint32_t cp = 0;
      const size_t n = DecodeUtf8(text, i, &cp);
      if (cp == 0xFFFD && n == 1) {
        out += "\xEF\xBF\xBD";
      } else {
        out.append(text, i, n);
      }
      i += n;
      continue;
    }
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out.push_back(kHex[c >> 4]);
          out.push_back(kHex[c & 0x0F]);
        } else {
          out.push_back(static_cast<char>(c));
        }
    }
    ++i;
  }
  out.push_back('"');
  return out;
}

}  // namespace dbxsql
