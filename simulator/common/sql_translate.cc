#include "simulator/common/sql_translate.h"

#include <algorithm>
#include <array>
#include <cstdlib>
#include <map>

#include "simulator/common/ccsid.h"
#include "simulator/common/host_names.h"
#include "simulator/common/sql_tokens.h"

namespace cwbsim {
namespace {

constexpr size_t kNone = static_cast<size_t>(-1);

struct Range {
  size_t begin, end;
  [[nodiscard]] bool empty() const { return begin >= end; }
};

bool IsSqlKeywordBeforeCall(const Token& t) {
  // Words after which NAME( is a function call rather than a column or
  // parameter followed by its type (CREATE PROCEDURE p (x CHAR(10))).
  static constexpr std::string_view kWords[] = {
      "SELECT", "WHERE", "AND", "OR", "NOT", "ON", "THEN", "ELSE", "WHEN", "BY", "DISTINCT",
      "ALL", "IN", "RETURN", "VALUES", "SET", "HAVING", "CASE", "IS", "LIKE", "BETWEEN",
      "EXISTS", "ANY", "SOME", "DEFAULT", "END", "FROM", "JOIN", "USING", "ROW", "ROWS",
      "ESCAPE", "OVER", "PARTITION", "FILTER"};
  for (std::string_view w : kWords) {
    if (t.Is(w)) return true;
  }
  return false;
}

class Translator {
 public:
  Translator(const std::vector<Token>& tokens, const TranslateOptions& options,
             TranslatedStatement* out, TranslateError* error)
      : t_(tokens), options_(options), out_(out), error_(error) {}

  bool Run();

 private:
  // ---- token helpers ----
  bool At(size_t i, std::string_view word) const { return i < n_ && t_[i].Is(word); }
  bool AtOp(size_t i, std::string_view op) const { return i < n_ && t_[i].IsOp(op); }
  size_t Close(size_t open) const { return open < n_ ? match_[open] : kNone; }

  std::vector<Range> SplitArgs(size_t open) const {
    std::vector<Range> args;
    const size_t close = Close(open);
    if (close == kNone || close == open + 1) return args;
    size_t start = open + 1;
    int depth = 0;
    for (size_t i = open + 1; i < close; ++i) {
      if (t_[i].IsOp("(")) ++depth;
      if (t_[i].IsOp(")")) --depth;
      if (depth == 0 && t_[i].IsOp(",")) {
        args.push_back({start, i});
        start = i + 1;
      }
    }
    args.push_back({start, close});
    return args;
  }

  // A system-naming qualifier: NAME/NAME written without blanks.
  bool IsSlashQualifier(size_t slash) const {
    return options_.system_naming && AtOp(slash, "/") && slash > 0 && t_[slash - 1].IsName() &&
           slash + 1 < n_ && t_[slash + 1].IsName() && !t_[slash].space_before &&
           !t_[slash + 1].space_before;
  }
  bool IsQualifierSeparator(size_t i) const { return AtOp(i, ".") || IsSlashQualifier(i); }

  static void Put(std::string& out, std::string_view text, bool space) {
    if (space && !out.empty() && out.back() != ' ') out += ' ';
    out += text;
  }

  // ---- emission ----
  void EmitRange(size_t b, size_t e, std::string& out);
  std::string EmitToString(Range r) {
    std::string s;
    EmitRange(r.begin, r.end, s);
    return s;
  }
  size_t EmitOne(size_t i, size_t e, std::string& out);
  void EmitName(size_t i, std::string& out);
  std::string PgNameOf(size_t i) const;
  size_t EmitFunction(size_t i, std::string& out);  // kNone when not rewritten
  size_t EmitCast(size_t i, std::string& out);
  size_t EmitRegister(size_t i, std::string& out);

  // ---- statements ----
  void Classify();
  void RemoveClauses();
  void MarkLiteralItems();
  void MarkLiteralItem(size_t b, size_t e);
  bool ParseType(size_t i, size_t e, Db2DeclaredType* type, size_t* next) const;
  bool ParseLength(size_t* i, size_t e, uint64_t* value) const;
  void EmitColumnDefinition(Range r, std::string& out);
  bool TranslateCreateTable(size_t table_pos, bool temporary);
  bool TranslateAlterTable();
  void RecordTable(size_t name_pos, size_t* next, std::string& out);
  bool TranslateSet();
  bool TranslateValues();

  std::vector<Token> t_;  // a copy: spacing is adjusted where tokens are dropped
  size_t n_ = 0;
  TranslateOptions options_;
  TranslatedStatement* out_;
  TranslateError* error_;
  std::vector<size_t> match_;
  std::vector<bool> skip_;
  std::vector<std::string> replace_;  // replacement text for a token, when set
  // Select-list items that are text constants: [begin] -> (end, length).
  std::map<size_t, std::pair<size_t, size_t>> literal_items_;
};

// ---- names ------------------------------------------------------------------

std::string Translator::PgNameOf(size_t i) const {
  const Token& t = t_[i];
  return HostToPgName(t.HostValue());
}

void Translator::EmitName(size_t i, std::string& out) {
  const Token& t = t_[i];
  const std::string host = t.HostValue();
  if (IsQualifierSeparator(i + 1) && (host == "QTEMP" || host == "SESSION") &&
      !(i > 0 && IsQualifierSeparator(i - 1))) {
    Put(out, "pg_temp", t.space_before);
    return;
  }
  const std::string pg = HostToPgName(host);
  if (t.kind == TokenKind::kIdent) {
    // Unquoted words stay unquoted (they may be keywords) unless the engine
    // would not read them as one name (DB2 allows # and @ in names).
    const bool plain =
        std::all_of(pg.begin(), pg.end(),
                    [](char c) {
                      return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' ||
                             c == '$' || static_cast<unsigned char>(c) >= 0x80;
                    }) &&
        pg[0] != '$';
    if (plain) {
      Put(out, pg, t.space_before);
      return;
    }
  }
  Put(out, QuotePgIdentifier(pg), t.space_before);
}

// ---- single tokens --------------------------------------------------------------

void Translator::EmitRange(size_t b, size_t e, std::string& out) {
  for (size_t i = b; i < e;) {
    if (skip_[i]) {
      ++i;
      continue;
    }
    if (auto it = literal_items_.find(i); it != literal_items_.end() && it->second.first <= e) {
      const auto [end, length] = it->second;
      literal_items_.erase(it);
      std::string expr;
      EmitRange(i, end, expr);
      if (!expr.empty() && expr.front() == ' ') expr.erase(0, 1);
      Put(out, "CAST(" + expr + " AS varchar(" + std::to_string(length) + "))",
          t_[i].space_before);
      i = end;
      continue;
    }
    i = EmitOne(i, e, out);
  }
}

// A result column that is a text constant, or a CASE choosing between text
// constants, is described by the engine as unbounded text (a 32739-byte
// VARCHAR in every row). DB2 describes it with the constant's length; the
// cast gives the engine that length.
void Translator::MarkLiteralItems() {
  int depth = 0;
  for (size_t i = 0; i < n_; ++i) {
    if (t_[i].IsOp("(")) ++depth;
    if (t_[i].IsOp(")")) --depth;
    if (depth != 0 || !t_[i].Is("SELECT")) continue;
    size_t k = i + 1;
    if (At(k, "DISTINCT") || At(k, "ALL")) ++k;
    size_t start = k;
    int d = 0;
    for (;; ++k) {
      const bool end = k >= n_ || (d == 0 && (t_[k].Is("FROM") || t_[k].Is("UNION") ||
                                             t_[k].Is("EXCEPT") || t_[k].Is("INTERSECT") ||
                                             t_[k].Is("ORDER") || t_[k].Is("FETCH") ||
                                             t_[k].Is("INTO") || t_[k].Is("FOR")));
      if (end || (d == 0 && t_[k].IsOp(","))) {
        MarkLiteralItem(start, k);
        start = k + 1;
        if (end) break;
        continue;
      }
      if (t_[k].IsOp("(")) ++d;
      if (t_[k].IsOp(")")) --d;
    }
  }
}

size_t Utf8Length(std::string_view s) {
  size_t n = 0;
  for (unsigned char c : s) n += (c & 0xC0) != 0x80;
  return n;
}

void Translator::MarkLiteralItem(size_t b, size_t e) {
  if (b >= e) return;
  size_t end = e;
  if (e - b >= 3 && t_[e - 2].Is("AS") && t_[e - 1].IsName()) {
    end = e - 2;
  } else if (e - b >= 2 && t_[e - 1].IsName() && !t_[e - 1].Is("END") &&
             (t_[e - 2].kind == TokenKind::kString || t_[e - 2].Is("END"))) {
    end = e - 1;  // an alias without AS
  }
  auto plain_string = [&](size_t k) {
    return k < end && t_[k].kind == TokenKind::kString &&
           (t_[k].prefix.empty() || t_[k].prefix == "G" || t_[k].prefix == "N" ||
            t_[k].prefix == "g" || t_[k].prefix == "n");
  };
  size_t length = 0;
  if (end == b + 1 && plain_string(b)) {
    length = Utf8Length(t_[b].HostValue());
  } else if (t_[b].Is("CASE") && t_[end - 1].Is("END")) {
    // Every THEN and ELSE of the outer CASE must give one text constant.
    int cases = 0, parens = 0;
    bool any = false;
    for (size_t k = b; k < end; ++k) {
      if (t_[k].IsOp("(")) ++parens;
      if (t_[k].IsOp(")")) --parens;
      if (t_[k].Is("CASE")) ++cases;
      if (t_[k].Is("END")) --cases;
      if (cases == 1 && parens == 0 && (t_[k].Is("THEN") || t_[k].Is("ELSE"))) {
        if (!plain_string(k + 1) ||
            !(At(k + 2, "WHEN") || At(k + 2, "ELSE") || At(k + 2, "END"))) {
          return;
        }
        length = std::max(length, Utf8Length(t_[k + 1].HostValue()));
        any = true;
      }
    }
    if (!any) return;
  } else {
    return;
  }
  literal_items_[b] = {end, std::max<size_t>(length, 1)};
}

size_t Translator::EmitOne(size_t i, size_t e, std::string& out) {
  const Token& t = t_[i];
  if (!replace_[i].empty()) {
    Put(out, replace_[i], t.space_before);
    return i + 1;
  }
  switch (t.kind) {
    case TokenKind::kMarker:
      Put(out, "$" + std::to_string(++out_->marker_count), t.space_before);
      return i + 1;
    case TokenKind::kString: {
      // Never let a literal touch a preceding word: E'..', U&'..' mean other
      // things to the engine than to the host.
      auto word_char = [](char c) {
        return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') ||
               c == '_' || c == '$' || c == '&' || c == '"' || static_cast<unsigned char>(c) >= 0x80;
      };
      const bool space = t.space_before || (!out.empty() && word_char(out.back()));
      std::string prefix(t.prefix);
      for (char& c : prefix) c = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
      if (prefix == "X" || prefix == "BX") {
        Put(out, "decode(" + std::string(t.text) + ", 'hex')", space);
      } else if (prefix.empty() || prefix == "G" || prefix == "N") {
        Put(out, t.text, space);
      } else {
        Put(out, std::string(t.prefix) + " " + std::string(t.text), space);
      }
      return i + 1;
    }
    case TokenKind::kNumber:
      Put(out, t.text, t.space_before);
      return i + 1;
    case TokenKind::kQuotedIdent:
      EmitName(i, out);
      return i + 1;
    case TokenKind::kOperator:
      if (IsSlashQualifier(i)) {
        out += '.';
        return i + 1;
      }
      Put(out, t.text, t.space_before);
      return i + 1;
    case TokenKind::kIdent:
      break;
  }
  const bool qualified = i > 0 && IsQualifierSeparator(i - 1);
  if (!qualified && !IsQualifierSeparator(i + 1)) {
    if (AtOp(i + 1, "(") && Close(i + 1) != kNone && Close(i + 1) < e) {
      const size_t next = t.Is("CAST") ? EmitCast(i, out) : EmitFunction(i, out);
      if (next != kNone) return next;
    } else {
      const size_t next = EmitRegister(i, out);
      if (next != kNone) return next;
      if (t.Is("CONCAT")) {
        Put(out, "||", true);
        return i + 1;
      }
    }
  }
  EmitName(i, out);
  return i + 1;
}

// CURRENT DATE and the other special registers.
size_t Translator::EmitRegister(size_t i, std::string& out) {
  const Token& t = t_[i];
  static constexpr std::pair<std::string_view, std::string_view> kRegisters[] = {
      {"DATE", "CURRENT_DATE"},
      {"TIME", "LOCALTIME"},
      {"TIMESTAMP", "LOCALTIMESTAMP"},
      {"SCHEMA", "cwbsim.host_name(current_schema)"},
      {"SQLID", "cwbsim.host_name(current_schema)"},
      {"SERVER", "cwbsim.current_server()"},
      {"USER", "cwbsim.host_name(current_user)"},
      {"PATH", "cwbsim.current_path()"},
  };
  if (t.Is("CURRENT") && i + 1 < n_ && t_[i + 1].kind == TokenKind::kIdent) {
    for (const auto& [word, text] : kRegisters) {
      if (t_[i + 1].Is(word)) {
        Put(out, text, t.space_before);
        return i + 2;
      }
    }
    return kNone;
  }
  static constexpr std::pair<std::string_view, std::string_view> kWords[] = {
      {"CURRENT_TIME", "LOCALTIME"},
      {"CURRENT_TIMESTAMP", "LOCALTIMESTAMP"},
      {"CURRENT_SCHEMA", "cwbsim.host_name(current_schema)"},
      {"CURRENT_USER", "cwbsim.host_name(current_user)"},
      {"USER", "cwbsim.host_name(current_user)"},
      {"SESSION_USER", "cwbsim.host_name(session_user)"},
      {"SYSTEM_USER", "cwbsim.host_name(session_user)"},
      {"CURRENT_SERVER", "cwbsim.current_server()"},
  };
  for (const auto& [word, text] : kWords) {
    if (t.Is(word)) {
      Put(out, text, t.space_before);
      return i + 1;
    }
  }
  return kNone;
}

// An integer literal argument (precision, scale, length), or -1.
long IntegerArg(const std::vector<Token>& t, Range r) {
  if (r.end != r.begin + 1 || r.begin >= t.size() || t[r.begin].kind != TokenKind::kNumber) {
    return -1;
  }
  const std::string text(t[r.begin].text);
  if (text.find_first_not_of("0123456789") != std::string::npos) return -1;
  return std::strtol(text.c_str(), nullptr, 10);
}

size_t Translator::EmitFunction(size_t i, std::string& out) {
  const Token& t = t_[i];
  const size_t open = i + 1;
  const size_t close = Close(open);
  const std::vector<Range> args = SplitArgs(open);
  const size_t argc = args.size();
  std::string word = t.HostValue();
  const bool space = t.space_before;
  auto arg = [&](size_t k) { return EmitToString(args[k]); };
  // A lone marker or integer keeps its own type (markers are described from
  // what the engine infers, so no arithmetic may hide them).
  auto simple = [&](size_t k) {
    const Range r = args[k];
    return r.end == r.begin + 1 &&
           (t_[r.begin].kind == TokenKind::kMarker || IntegerArg(t_, r) >= 0);
  };
  auto done = [&](const std::string& text) {
    Put(out, text, space);
    return close + 1;
  };

  // Type names used as functions only where a call can stand.
  static constexpr std::string_view kTypeFunctions[] = {
      "INTEGER", "INT", "SMALLINT", "BIGINT", "DECIMAL", "DEC", "NUMERIC", "NUM", "CHAR",
      "VARCHAR", "DOUBLE", "FLOAT", "DOUBLE_PRECISION", "REAL", "DATE", "TIME", "TIMESTAMP"};
  const bool type_function =
      std::find(std::begin(kTypeFunctions), std::end(kTypeFunctions), word) !=
      std::end(kTypeFunctions);
  if (type_function && i > 0) {
    const Token& prev = t_[i - 1];
    if (prev.kind == TokenKind::kQuotedIdent ||
        (prev.kind == TokenKind::kIdent && !IsSqlKeywordBeforeCall(prev))) {
      return kNone;
    }
  }

  if ((word == "INTEGER" || word == "INT" || word == "SMALLINT" || word == "BIGINT") &&
      argc == 1) {
    const std::string target = word == "INT" ? "integer" : HostToPgName(word);
    if (simple(0)) return done("CAST(" + arg(0) + " AS " + target + ")");
    return done("CAST(trunc(CAST((" + arg(0) + ") AS numeric)) AS " + target + ")");
  }
  if ((word == "DECIMAL" || word == "DEC" || word == "NUMERIC" || word == "NUM") && argc >= 1 &&
      argc <= 3) {
    const long p = argc >= 2 ? IntegerArg(t_, args[1]) : -1;
    const long s = argc >= 3 ? IntegerArg(t_, args[2]) : 0;
    if (argc >= 2 && (p < 1 || p > kMaxDecimalPrecision || s < 0 || s > p)) return kNone;
    if (argc == 1) return done("CAST((" + arg(0) + ") AS numeric)");
    const std::string type = "numeric(" + std::to_string(p) + "," + std::to_string(s) + ")";
    if (simple(0)) return done("CAST(" + arg(0) + " AS " + type + ")");
    return done("CAST(trunc(CAST((" + arg(0) + ") AS numeric), " + std::to_string(s) + ") AS " +
                type + ")");
  }
  if (word == "CHAR" || word == "VARCHAR") {
    if (argc == 1) return done("CAST((" + arg(0) + ") AS text)");
    if (argc == 2) {
      const long length = IntegerArg(t_, args[1]);
      if (length > 0) {
        return done("CAST((" + arg(0) + ") AS " + (word == "CHAR" ? "char(" : "varchar(") +
                    std::to_string(length) + "))");
      }
      // CHAR(date, ISO) and similar: the engine's ISO text.
      return done("CAST((" + arg(0) + ") AS text)");
    }
    return kNone;
  }
  if ((word == "DOUBLE" || word == "FLOAT" || word == "DOUBLE_PRECISION") && argc == 1) {
    return done("CAST((" + arg(0) + ") AS double precision)");
  }
  if (word == "REAL" && argc == 1) return done("CAST((" + arg(0) + ") AS real)");
  if (word == "DATE" && argc == 1) return done("CAST((" + arg(0) + ") AS date)");
  if (word == "TIME" && argc == 1) return done("CAST((" + arg(0) + ") AS time(0))");
  if (word == "TIMESTAMP" && argc == 1) return done("CAST((" + arg(0) + ") AS timestamp(6))");
  if (word == "TIMESTAMP" && argc == 2) {
    return done("(CAST((" + arg(0) + ") AS date) + CAST((" + arg(1) + ") AS time))");
  }
  if (word == "CONCAT" && argc == 2) return done("((" + arg(0) + ") || (" + arg(1) + "))");
  if (word == "POSSTR" && argc == 2) return done("strpos(" + arg(0) + ", " + arg(1) + ")");
  if (word == "LOCATE" && argc == 2) return done("strpos(" + arg(1) + ", " + arg(0) + ")");
  if (word == "LOCATE" && argc == 3) {
    return done("cwbsim.locate(" + arg(0) + ", " + arg(1) + ", " + arg(2) + ")");
  }
  if ((word == "VALUE" || word == "IFNULL" || word == "NVL") && argc >= 2) {
    std::string text = "coalesce(";
    for (size_t k = 0; k < argc; ++k) text += (k ? ", " : "") + arg(k);
    return done(text + ")");
  }
  if (word == "UCASE" && argc == 1) return done("upper(" + arg(0) + ")");
  if (word == "LCASE" && argc == 1) return done("lower(" + arg(0) + ")");
  if (word == "STRIP" && argc >= 1 && argc <= 3) {
    std::string fn = "btrim";
    if (argc >= 2) {
      const Range r = args[1];
      if (r.end != r.begin + 1) return kNone;
      const Token& how = t_[r.begin];
      if (how.Is("L") || how.Is("LEADING")) {
        fn = "ltrim";
      } else if (how.Is("T") || how.Is("TRAILING")) {
        fn = "rtrim";
      } else if (!how.Is("B") && !how.Is("BOTH")) {
        return kNone;
      }
    }
    return done(fn + "(" + arg(0) + (argc == 3 ? ", " + arg(2) : std::string()) + ")");
  }
  static constexpr std::string_view kParts[] = {"YEAR", "MONTH", "DAY", "HOUR", "MINUTE",
                                                "SECOND"};
  if (argc == 1 && std::find(std::begin(kParts), std::end(kParts), word) != std::end(kParts)) {
    return done("CAST(trunc(EXTRACT(" + word + " FROM (" + arg(0) + "))) AS integer)");
  }
  return kNone;
}

size_t Translator::EmitCast(size_t i, std::string& out) {
  const size_t open = i + 1;
  const size_t close = Close(open);
  // The AS that separates the operand from the type: the last one at depth 0.
  size_t as = kNone;
  int depth = 0;
  for (size_t k = open + 1; k < close; ++k) {
    if (t_[k].IsOp("(")) ++depth;
    if (t_[k].IsOp(")")) --depth;
    if (depth == 0 && t_[k].Is("AS")) as = k;
  }
  if (as == kNone) return kNone;
  Db2DeclaredType type;
  size_t next = 0;
  if (!ParseType(as + 1, close, &type, &next) || next != close) {
    std::string text = "CAST(" + EmitToString({open + 1, as}) + " AS " +
                       EmitToString({as + 1, close}) + ")";
    Put(out, text, t_[i].space_before);
    return close + 1;
  }
  const std::string operand = EmitToString({open + 1, as});
  const bool simple = as == open + 2 && (t_[open + 1].kind == TokenKind::kMarker ||
                                         IntegerArg(t_, {open + 1, as}) >= 0 ||
                                         t_[open + 1].Is("NULL"));
  const std::string pg = PgTypeFor(type);
  std::string text;
  // DB2 truncates when a number is cast to fewer digits; the engine rounds.
  if (!simple && (type.type == Db2Type::kSmallint || type.type == Db2Type::kInteger ||
                  type.type == Db2Type::kBigint)) {
    text = "CAST(trunc(CAST((" + operand + ") AS numeric)) AS " + pg + ")";
  } else if (!simple && (type.type == Db2Type::kDecimal || type.type == Db2Type::kNumeric)) {
    text = "CAST(trunc(CAST((" + operand + ") AS numeric), " + std::to_string(type.scale) +
           ") AS " + pg + ")";
  } else {
    text = "CAST(" + operand + " AS " + pg + ")";
  }
  Put(out, text, t_[i].space_before);
  return close + 1;
}

// ---- types ------------------------------------------------------------------------

bool Translator::ParseLength(size_t* i, size_t e, uint64_t* value) const {
  if (*i >= e || t_[*i].kind != TokenKind::kNumber) return false;
  const std::string text(t_[*i].text);
  if (text.find_first_not_of("0123456789") != std::string::npos || text.size() > 12) return false;
  uint64_t v = std::strtoull(text.c_str(), nullptr, 10);
  ++*i;
  if (*i < e && t_[*i].kind == TokenKind::kIdent && !t_[*i].space_before) {
    if (t_[*i].Is("K")) {
      v *= 1024;
    } else if (t_[*i].Is("M")) {
      v *= 1024 * 1024;
    } else if (t_[*i].Is("G")) {
      v *= 1024ull * 1024 * 1024;
    } else {
      return false;
    }
    ++*i;
  }
  *value = v;
  return true;
}

bool Translator::ParseType(size_t i, size_t e, Db2DeclaredType* type, size_t* next) const {
  if (i >= e || t_[i].kind != TokenKind::kIdent) return false;
  Db2DeclaredType d;
  uint64_t length = 0;
  bool has_length = false;
  uint64_t max_length = 0;
  uint64_t default_length = 1;
  // "(n)" after the type name.
  auto read_length = [&]() {
    if (!AtOp(i, "(")) return true;
    ++i;
    if (!ParseLength(&i, e, &length) || !AtOp(i, ")")) return false;
    ++i;
    has_length = true;
    return true;
  };
  const Token& w = t_[i++];
  if (w.Is("CHAR") || w.Is("CHARACTER")) {
    if (At(i, "VARYING")) {
      ++i;
      d.type = Db2Type::kVarchar;
    } else if (At(i, "LARGE") && At(i + 1, "OBJECT")) {
      i += 2;
      d.type = Db2Type::kClob;
    } else {
      d.type = Db2Type::kChar;
    }
  } else if (w.Is("VARCHAR")) {
    d.type = Db2Type::kVarchar;
  } else if (w.Is("LONG") && At(i, "VARCHAR")) {
    ++i;
    d.type = Db2Type::kVarchar;
    default_length = kMaxVarcharLength;
  } else if (w.Is("LONG") && At(i, "VARGRAPHIC")) {
    ++i;
    d.type = Db2Type::kVargraphic;
    default_length = 16369;
  } else if (w.Is("GRAPHIC")) {
    d.type = Db2Type::kGraphic;
  } else if (w.Is("VARGRAPHIC")) {
    d.type = Db2Type::kVargraphic;
  } else if (w.Is("CLOB")) {
    d.type = Db2Type::kClob;
  } else if (w.Is("BLOB") || (w.Is("BINARY") && At(i, "LARGE") && At(i + 1, "OBJECT"))) {
    if (w.Is("BINARY")) i += 2;
    d.type = Db2Type::kBlob;
  } else if (w.Is("DBCLOB")) {
    d.type = Db2Type::kDbclob;
  } else if (w.Is("BINARY") || w.Is("VARBINARY")) {
    d.type = Db2Type::kChar;
    if (w.Is("VARBINARY") || At(i, "VARYING")) {
      if (At(i, "VARYING")) ++i;
      d.type = Db2Type::kVarchar;
    }
    d.ccsid = static_cast<uint16_t>(kBinaryCcsid);
  } else if (w.Is("DECIMAL") || w.Is("DEC") || w.Is("NUMERIC") || w.Is("NUM")) {
    d.type = (w.Is("DECIMAL") || w.Is("DEC")) ? Db2Type::kDecimal : Db2Type::kNumeric;
    d.precision = 5;
    d.scale = 0;
    if (AtOp(i, "(")) {
      const long p = IntegerArg(t_, {i + 1, i + 2});
      long s = 0;
      size_t k = i + 2;
      if (AtOp(k, ",")) {
        s = IntegerArg(t_, {k + 1, k + 2});
        k += 2;
      }
      if (!AtOp(k, ")") || p < 1 || p > kMaxDecimalPrecision || s < 0 || s > p) return false;
      d.precision = static_cast<uint16_t>(p);
      d.scale = static_cast<uint16_t>(s);
      i = k + 1;
    }
    *type = d;
    *next = i;
    return true;
  } else if (w.Is("SMALLINT")) {
    d.type = Db2Type::kSmallint;
  } else if (w.Is("INTEGER") || w.Is("INT")) {
    d.type = Db2Type::kInteger;
  } else if (w.Is("BIGINT")) {
    d.type = Db2Type::kBigint;
  } else if (w.Is("REAL")) {
    d.type = Db2Type::kReal;
  } else if (w.Is("DOUBLE")) {
    if (At(i, "PRECISION")) ++i;
    d.type = Db2Type::kDouble;
  } else if (w.Is("FLOAT")) {
    d.type = Db2Type::kDouble;
    if (!read_length()) return false;
    if (has_length && (length < 1 || length > 53)) return false;
    if (has_length && length <= 24) d.type = Db2Type::kReal;
    *type = d;
    *next = i;
    return true;
  } else if (w.Is("DATE")) {
    d.type = Db2Type::kDate;
  } else if (w.Is("TIME")) {
    d.type = Db2Type::kTime;
    if (AtOp(i, "(") && IntegerArg(t_, {i + 1, i + 2}) == 0 && AtOp(i + 2, ")")) i += 3;
  } else if (w.Is("TIMESTAMP")) {
    d.type = Db2Type::kTimestamp;
    if (AtOp(i, "(") && IntegerArg(t_, {i + 1, i + 2}) >= 0 && AtOp(i + 2, ")")) {
      if (IntegerArg(t_, {i + 1, i + 2}) > 12) return false;
      i += 3;
    }
  } else {
    return false;
  }

  switch (d.type) {
    case Db2Type::kChar: max_length = 32766; break;
    case Db2Type::kVarchar: max_length = 32740; break;
    case Db2Type::kGraphic: max_length = 16383; break;
    case Db2Type::kVargraphic: max_length = 16370; break;
    case Db2Type::kClob:
    case Db2Type::kBlob: max_length = uint64_t{kMaxLobLength} + 1; default_length = 1 << 20; break;
    case Db2Type::kDbclob: max_length = 1073741824; default_length = 1 << 20; break;
    default: break;
  }
  if (max_length != 0) {
    if (!read_length()) return false;
    if (!has_length) {
      if (d.type == Db2Type::kVarchar && default_length == 1 && d.ccsid != kBinaryCcsid &&
          !w.Is("LONG")) {
        return false;  // VARCHAR needs its length
      }
      length = default_length;
    }
    if (length < 1 || length > max_length) return false;
    // 2G and 1G mean the largest LOB, one byte (or character) less.
    if (d.type == Db2Type::kBlob || d.type == Db2Type::kClob) {
      length = std::min<uint64_t>(length, kMaxLobLength);
    }
    if (d.type == Db2Type::kDbclob) length = std::min<uint64_t>(length, 1073741823);
    d.length = static_cast<uint32_t>(length);
  }
  // FOR BIT DATA, FOR SBCS DATA, FOR MIXED DATA, CCSID n (and ALLOCATE(n), no effect here).
  for (;;) {
    if (At(i, "FOR") && At(i + 2, "DATA")) {
      if (At(i + 1, "BIT")) {
        d.ccsid = static_cast<uint16_t>(kBinaryCcsid);
      } else if (!At(i + 1, "SBCS") && !At(i + 1, "MIXED")) {
        return false;
      }
      i += 3;
    } else if (At(i, "CCSID") && i + 1 < e && t_[i + 1].kind == TokenKind::kNumber) {
      const long c = IntegerArg(t_, {i + 1, i + 2});
      if (c <= 0 || c > 65535 || FindCcsid(static_cast<uint32_t>(c)) == nullptr) return false;
      d.ccsid = static_cast<uint16_t>(c);
      i += 2;
    } else if (At(i, "ALLOCATE") && AtOp(i + 1, "(") && AtOp(i + 3, ")")) {
      i += 4;
    } else {
      break;
    }
  }
  *type = d;
  *next = i;
  return true;
}

std::string TypeDefault(const Db2DeclaredType& t) {
  switch (t.type) {
    case Db2Type::kChar:
    case Db2Type::kVarchar:
      return t.ccsid == kBinaryCcsid ? "''::bytea" : "''";
    case Db2Type::kGraphic:
    case Db2Type::kVargraphic:
    case Db2Type::kClob:
    case Db2Type::kDbclob:
      return "''";
    case Db2Type::kBlob:
      return "''::bytea";
    case Db2Type::kDate:
      return "CURRENT_DATE";
    case Db2Type::kTime:
      return "LOCALTIME";
    case Db2Type::kTimestamp:
      return "LOCALTIMESTAMP";
    default:
      return "0";
  }
}

// ---- DDL --------------------------------------------------------------------------

void Translator::EmitColumnDefinition(Range r, std::string& out) {
  Db2DeclaredType type;
  size_t after = 0;
  if (r.empty() || !t_[r.begin].IsName() ||
      !ParseType(r.begin + 1, r.end, &type, &after)) {
    EmitRange(r.begin, r.end, out);  // a constraint, or an engine type
    return;
  }
  EmitName(r.begin, out);
  out += ' ';
  out += PgTypeFor(type);
  out_->declared_columns.push_back({PgNameOf(r.begin), type});
  auto starts_value = [&](size_t k) {
    if (k >= r.end) return false;
    static constexpr std::string_view kStops[] = {"NOT",        "CONSTRAINT", "PRIMARY",
                                                  "UNIQUE",     "CHECK",      "REFERENCES",
                                                  "GENERATED",  "IMPLICITLY", "COLUMN"};
    for (std::string_view s : kStops) {
      if (t_[k].Is(s)) return false;
    }
    return true;
  };
  for (size_t k = after; k < r.end;) {
    if (skip_[k]) {
      ++k;
      continue;
    }
    const bool with_default = At(k, "WITH") && At(k + 1, "DEFAULT");
    if (with_default || At(k, "DEFAULT")) {
      k += with_default ? 2 : 1;
      Put(out, "DEFAULT", true);
      if (!starts_value(k)) Put(out, TypeDefault(type), true);
      continue;
    }
    k = EmitOne(k, r.end, out);
  }
}

void Translator::RecordTable(size_t name_pos, size_t* next, std::string& out) {
  size_t i = name_pos;
  if (i + 2 < n_ && t_[i].IsName() && IsQualifierSeparator(i + 1) && t_[i + 2].IsName()) {
    const std::string host = t_[i].HostValue();
    out_->table_schema = (host == "QTEMP" || host == "SESSION") ? "pg_temp" : PgNameOf(i);
    out_->table_name = PgNameOf(i + 2);
    EmitRange(i, i + 3, out);
    *next = i + 3;
    return;
  }
  if (i < n_ && t_[i].IsName()) {
    out_->table_name = PgNameOf(i);
    EmitName(i, out);
    *next = i + 1;
    return;
  }
  *next = i;
}

bool Translator::TranslateCreateTable(size_t table_pos, bool temporary) {
  std::string& out = out_->sql;
  out = temporary ? "CREATE TEMPORARY TABLE" : "CREATE TABLE";
  size_t i = table_pos + 1;
  if (At(i, "IF") && At(i + 1, "NOT") && At(i + 2, "EXISTS")) {
    out += " IF NOT EXISTS";
    i += 3;
  }
  size_t next = i;
  if (temporary && i + 2 < n_ && IsQualifierSeparator(i + 1)) {
    // SESSION.T: the temporary schema is implied.
    out_->table_schema = "pg_temp";
    out_->table_name = PgNameOf(i + 2);
    out += ' ';
    EmitName(i + 2, out);
    next = i + 3;
  } else {
    RecordTable(i, &next, out);
    if (temporary) out_->table_schema = "pg_temp";
  }
  if (AtOp(next, "(") && Close(next) != kNone) {
    const size_t close = Close(next);
    // CREATE TABLE T (A, B) AS (SELECT ...) names columns without types.
    if (!At(close + 1, "AS")) {
      out += " (";
      bool first = true;
      for (const Range& element : SplitArgs(next)) {
        if (!first) out += ',';
        first = false;
        EmitColumnDefinition(element, out);
      }
      out += ')';
      next = close + 1;
    }
  }
  if (temporary) {
    // DECLARE GLOBAL TEMPORARY TABLE options the engine has no use for.
    for (size_t k = next; k < n_; ++k) {
      if (At(k, "WITH") && At(k + 1, "REPLACE")) skip_[k] = skip_[k + 1] = true;
      if (At(k, "NOT") && At(k + 1, "LOGGED")) skip_[k] = skip_[k + 1] = true;
      if (At(k, "ON") && At(k + 1, "ROLLBACK") && At(k + 3, "ROWS")) {
        skip_[k] = skip_[k + 1] = skip_[k + 2] = skip_[k + 3] = true;
      }
    }
  }
  EmitRange(next, n_, out);
  return true;
}

bool Translator::TranslateAlterTable() {
  std::string& out = out_->sql;
  out = "ALTER TABLE";
  size_t next = 2;
  RecordTable(2, &next, out);
  if (At(next, "ADD") && !At(next + 1, "CONSTRAINT") && !At(next + 1, "PRIMARY") &&
      !At(next + 1, "UNIQUE") && !At(next + 1, "FOREIGN") && !At(next + 1, "CHECK")) {
    out += " ADD COLUMN";
    size_t col = next + 1;
    if (At(col, "COLUMN")) ++col;
    EmitColumnDefinition({col, n_}, out);
    return true;
  }
  if (At(next, "ALTER")) {
    size_t col = next + 1;
    if (At(col, "COLUMN")) ++col;
    if (col + 3 < n_ && t_[col].IsName() && At(col + 1, "SET") && At(col + 2, "DATA") &&
        At(col + 3, "TYPE")) {
      Db2DeclaredType type;
      size_t after = 0;
      if (ParseType(col + 4, n_, &type, &after)) {
        out += " ALTER COLUMN";
        EmitName(col, out);
        out += " SET DATA TYPE " + PgTypeFor(type);
        out_->declared_columns.push_back({PgNameOf(col), type});
        EmitRange(after, n_, out);
        return true;
      }
    }
  }
  EmitRange(next, n_, out);
  return true;
}

// ---- other statements -----------------------------------------------------------------

bool Translator::TranslateSet() {
  size_t i = 1;
  if (At(i, "CURRENT")) ++i;
  if (At(i, "SCHEMA") || At(i, "SQLID")) {
    ++i;
    if (AtOp(i, "=")) ++i;
    if (i + 1 != n_ || !(t_[i].IsName() || t_[i].kind == TokenKind::kString)) return false;
    out_->kind = StatementKind::kSetSchema;
    out_->set_schema = t_[i].HostValue();
    out_->sql = "SET search_path TO " + QuotePgIdentifier(HostToPgName(out_->set_schema));
    return true;
  }
  out_->kind = StatementKind::kSet;
  if (At(i, "PATH") || At(1, "OPTION") || At(i, "DEGREE")) {
    out_->sql.clear();  // accepted, nothing for the engine to do
    return true;
  }
  if (At(1, "TRANSACTION") && At(2, "ISOLATION") && At(3, "LEVEL") && n_ >= 5) {
    std::string level;
    if (At(4, "UR") || At(4, "CS") || At(4, "NC") || At(4, "CHG") || At(4, "NONE") ||
        (At(4, "NO") && At(5, "COMMIT")) || (At(4, "READ") && At(5, "UNCOMMITTED")) ||
        (At(4, "READ") && At(5, "COMMITTED"))) {
      level = "READ COMMITTED";
    } else if (At(4, "RS") || At(4, "ALL") || (At(4, "REPEATABLE") && At(5, "READ"))) {
      level = "REPEATABLE READ";
    } else if (At(4, "RR") || At(4, "SERIALIZABLE")) {
      level = "SERIALIZABLE";
    }
    if (!level.empty()) {
      out_->sql = "SET TRANSACTION ISOLATION LEVEL " + level;
      return true;
    }
  }
  EmitRange(0, n_, out_->sql);
  return true;
}

bool Translator::TranslateValues() {
  std::string& out = out_->sql;
  out = "VALUES";
  // The rows: items at depth 0 separated by commas. A row that is not one
  // parenthesised group is a single value and gets its parentheses.
  size_t start = 1;
  int depth = 0;
  size_t end = n_;
  // Stop at a trailing clause the engine also knows (ORDER BY, FETCH, LIMIT).
  for (size_t k = 1; k < n_; ++k) {
    if (t_[k].IsOp("(")) ++depth;
    if (t_[k].IsOp(")")) --depth;
    if (depth == 0 && (t_[k].Is("ORDER") || t_[k].Is("FETCH") || t_[k].Is("LIMIT") ||
                       t_[k].Is("OFFSET"))) {
      end = k;
      break;
    }
  }
  depth = 0;
  bool first = true;
  auto emit_row = [&](size_t b, size_t e) {
    if (!first) out += ',';
    first = false;
    if (b < e && t_[b].IsOp("(") && Close(b) == e - 1) {
      EmitRange(b, e, out);
    } else {
      out += " (";
      std::string row;
      EmitRange(b, e, row);
      if (!row.empty() && row.front() == ' ') row.erase(0, 1);
      out += row + ")";
    }
  };
  for (size_t k = 1; k < end; ++k) {
    if (t_[k].IsOp("(")) ++depth;
    if (t_[k].IsOp(")")) --depth;
    if (depth == 0 && t_[k].IsOp(",")) {
      emit_row(start, k);
      start = k + 1;
    }
  }
  emit_row(start, end);
  EmitRange(end, n_, out);
  return true;
}

void Translator::Classify() {
  StatementKind& kind = out_->kind;
  if (n_ == 0) {
    kind = StatementKind::kEmpty;
    return;
  }
  const Token& first = t_[0];
  if (first.Is("SELECT") || first.IsOp("(")) {
    kind = StatementKind::kSelect;
  } else if (first.Is("WITH")) {
    kind = StatementKind::kSelect;
    int depth = 0;
    for (size_t i = 1; i < n_; ++i) {
      if (t_[i].IsOp("(")) ++depth;
      if (t_[i].IsOp(")")) --depth;
      if (depth != 0) continue;
      if (t_[i].Is("INSERT")) kind = StatementKind::kInsert;
      if (t_[i].Is("UPDATE") && !(i > 0 && t_[i - 1].Is("FOR"))) kind = StatementKind::kUpdate;
      if (t_[i].Is("DELETE")) kind = StatementKind::kDelete;
      if (kind != StatementKind::kSelect) break;
    }
  } else if (first.Is("VALUES")) {
    kind = StatementKind::kValues;
  } else if (first.Is("CALL")) {
    kind = StatementKind::kCall;
  } else if (first.Is("INSERT")) {
    kind = StatementKind::kInsert;
  } else if (first.Is("UPDATE")) {
    kind = StatementKind::kUpdate;
  } else if (first.Is("DELETE")) {
    kind = StatementKind::kDelete;
  } else if (first.Is("MERGE")) {
    kind = StatementKind::kMerge;
  } else if (first.Is("CREATE") || first.Is("DROP") || first.Is("ALTER") ||
             first.Is("COMMENT") || first.Is("LABEL") || first.Is("GRANT") ||
             first.Is("REVOKE") || first.Is("RENAME") || first.Is("TRUNCATE") ||
             (first.Is("DECLARE") && At(1, "GLOBAL"))) {
    kind = StatementKind::kDdl;
  } else if (first.Is("COMMIT")) {
    kind = StatementKind::kCommit;
  } else if (first.Is("ROLLBACK") && !At(1, "TO") && !At(2, "TO")) {
    kind = StatementKind::kRollback;
  } else if (first.Is("SET")) {
    kind = StatementKind::kSet;
  } else if (first.Is("LOCK")) {
    kind = StatementKind::kLock;
  } else {
    kind = StatementKind::kOther;
  }
}

// Clauses of DB2 that the engine has no counterpart for and that do not change
// the result: isolation, read-only and optimisation hints.
void Translator::RemoveClauses() {
  static constexpr std::string_view kIsolation[] = {"UR", "CS", "RS", "RR", "NC", "CHG",
                                                    "ALL", "NONE"};
  auto clause_follows = [&](size_t k) {
    return k >= n_ || At(k, "FOR") || At(k, "OPTIMIZE") || At(k, "WITH") || At(k, "SKIP");
  };
  int depth = 0;
  for (size_t i = 0; i < n_; ++i) {
    if (t_[i].IsOp("(")) ++depth;
    if (t_[i].IsOp(")")) --depth;
    if (depth != 0 || skip_[i]) continue;
    auto drop = [&](size_t count) {
      for (size_t k = i; k < i + count && k < n_; ++k) skip_[k] = true;
    };
    if (At(i, "FOR") && (At(i + 1, "READ") || At(i + 1, "FETCH")) && At(i + 2, "ONLY")) {
      drop(3);
    } else if (At(i, "OPTIMIZE") && At(i + 1, "FOR") && (At(i + 3, "ROWS") || At(i + 3, "ROW"))) {
      drop(4);
    } else if (At(i, "SKIP") && At(i + 1, "LOCKED") && At(i + 2, "DATA")) {
      drop(3);
    } else if (At(i, "WITH") && i > 0 && i + 1 < n_ && t_[i + 1].kind == TokenKind::kIdent &&
               std::any_of(std::begin(kIsolation), std::end(kIsolation),
                           [&](std::string_view w) { return t_[i + 1].Is(w); })) {
      size_t end = i + 2;
      if (At(end, "USE") && At(end + 1, "AND") && At(end + 2, "KEEP") && At(end + 4, "LOCKS")) {
        end += 5;
      }
      if (clause_follows(end)) {
        for (size_t k = i; k < end; ++k) skip_[k] = true;
      }
    } else if (At(i, "FOR") && At(i + 1, "UPDATE") && At(i + 2, "OF")) {
      // The engine's FOR UPDATE OF names tables, DB2's names columns.
      size_t k = i + 3;
      skip_[i + 2] = true;
      while (k < n_ && t_[k].IsName()) {
        skip_[k++] = true;
        if (AtOp(k, ",")) skip_[k++] = true;
      }
    }
  }
}

bool Translator::Run() {
  n_ = t_.size();
  while (n_ > 0 && t_[n_ - 1].IsOp(";")) --n_;
  match_.assign(n_, kNone);
  skip_.assign(n_, false);
  replace_.assign(n_, std::string());
  std::vector<size_t> stack;
  for (size_t i = 0; i < n_; ++i) {
    if (t_[i].IsOp("(")) stack.push_back(i);
    if (t_[i].IsOp(")") && !stack.empty()) {
      match_[stack.back()] = i;
      stack.pop_back();
    }
  }
  Classify();
  out_->sql.clear();
  switch (out_->kind) {
    case StatementKind::kEmpty:
      return true;
    case StatementKind::kCommit:
    case StatementKind::kRollback: {
      size_t i = 1;
      if (At(i, "WORK")) ++i;
      if (At(i, "HOLD")) {
        out_->hold = true;
        ++i;
      }
      if (i == n_) {
        out_->sql = out_->kind == StatementKind::kCommit ? "COMMIT" : "ROLLBACK";
        return true;
      }
      break;
    }
    case StatementKind::kSet:
      if (TranslateSet()) return true;
      out_->kind = StatementKind::kSet;
      break;
    default:
      break;
  }
  RemoveClauses();
  if (out_->kind == StatementKind::kSelect) MarkLiteralItems();
  if (out_->kind == StatementKind::kValues) return TranslateValues();
  if (out_->kind == StatementKind::kDdl) {
    if (At(0, "CREATE") && At(1, "TABLE")) return TranslateCreateTable(1, false);
    if (At(0, "DECLARE") && At(1, "GLOBAL") && At(2, "TEMPORARY") && At(3, "TABLE")) {
      return TranslateCreateTable(3, true);
    }
    if (At(0, "ALTER") && At(1, "TABLE")) return TranslateAlterTable();
    if (At(0, "CREATE")) {
      // CREATE [UNIQUE [WHERE NOT NULL]] INDEX LIB.NAME ON ...: the engine puts
      // an index in its table's schema and takes no qualifier. DB2's UNIQUE
      // WHERE NOT NULL is the engine's UNIQUE (nulls never collide).
      size_t k = 1;
      if (At(k, "UNIQUE")) ++k;
      if (At(k, "WHERE") && At(k + 1, "NOT") && At(k + 2, "NULL")) {
        skip_[k] = skip_[k + 1] = skip_[k + 2] = true;
        k += 3;
      }
      if (At(k, "INDEX")) {
        ++k;
        if (At(k, "IF") && At(k + 1, "NOT") && At(k + 2, "EXISTS")) k += 3;
        if (k + 2 < n_ && t_[k].IsName() && IsQualifierSeparator(k + 1) && t_[k + 2].IsName()) {
          skip_[k] = skip_[k + 1] = true;
          t_[k + 2].space_before = true;
        }
      }
    }
    if (At(0, "LABEL") && At(1, "ON")) {
      replace_[0] = "COMMENT";
      for (size_t k = 2; k + 1 < n_; ++k) {
        if (At(k, "TEXT") && At(k + 1, "IS")) skip_[k] = true;
      }
    }
    if (At(0, "RENAME") && (At(1, "TABLE") || At(1, "INDEX"))) {
      for (size_t k = 2; k < n_; ++k) {
        if (At(k, "TO")) {
          out_->sql = At(1, "TABLE") ? "ALTER TABLE" : "ALTER INDEX";
          EmitRange(2, k, out_->sql);
          out_->sql += " RENAME TO";
          EmitRange(k + 1, n_, out_->sql);
          return true;
        }
      }
    }
  }
  if (out_->kind == StatementKind::kLock) {
    for (size_t k = 0; k + 1 < n_; ++k) {
      if (At(k, "EXCLUSIVE") && At(k + 1, "MODE")) {
        if (At(k + 2, "ALLOW") && At(k + 3, "READ")) {
          skip_[k + 2] = skip_[k + 3] = true;
        } else {
          replace_[k] = "ACCESS EXCLUSIVE";
        }
      }
    }
  }
  if (At(0, "SAVEPOINT")) {
    for (size_t k = 2; k < n_; ++k) skip_[k] = true;  // UNIQUE, ON ROLLBACK RETAIN ...
  }
  EmitRange(0, n_, out_->sql);
  if (!out_->sql.empty() && out_->sql.front() == ' ') out_->sql.erase(0, 1);
  return true;
}

}  // namespace

bool TranslateSql(std::string_view db2_sql, const TranslateOptions& options,
                  TranslatedStatement* out, TranslateError* error) {
  *out = TranslatedStatement{};
  std::vector<Token> tokens;
  TokenizeError tokenize_error;
  if (!Tokenize(db2_sql, &tokens, &tokenize_error)) {
    if (error) {
      std::string_view rest = db2_sql.substr(tokenize_error.offset);
      error->token = std::string(rest.substr(0, std::min<size_t>(rest.size(), 20)));
      error->message = tokenize_error.message;
    }
    return false;
  }
  Translator translator(tokens, options, out, error);
  return translator.Run();
}

StatementKind ClassifySql(std::string_view db2_sql) {
  TranslatedStatement out;
  TranslateError error;
  if (!TranslateSql(db2_sql, TranslateOptions{}, &out, &error)) return StatementKind::kOther;
  return out.kind;
}

}  // namespace cwbsim
