#include "simulator/common/sqlcode.h"

#include <array>
#include <cstdio>
#include <cstdlib>

#include "simulator/common/host_names.h"

namespace cwbsim {
namespace {

struct CodeText {
  int32_t sqlcode;
  std::string_view sqlstate;
  std::string_view text;  // &1, &2, &3 are filled in; a missing one reads *N
};

// First-level texts of the host's message file.
constexpr CodeText kCodes[] = {
    {100, "02000", "Row not found for &1."},
    {-10, "42603", "String constant beginning &1 not delimited."},
    {-84, "42612", "SQL statement not allowed."},
    {-101, "54001", "SQL statement too long or complex."},
    {-104, "42601", "Token &1 was not valid. Valid tokens: &2."},
    {-117, "42802", "Statement contains wrong number of values."},
    {-122, "42803", "Column &1 or expression in SELECT list not valid."},
    {-180, "22007", "Syntax of date, time, or timestamp value not valid."},
    {-181, "22007", "Value in date, time, or timestamp string not valid."},
    {-198, "42617", "The statement string is blank or empty."},
    {-203, "42702", "Column &1 is ambiguous."},
    {-204, "42704", "&1 in &2 type *&3 not found."},
    {-206, "42703", "Column or global variable &1 not found."},
    {-302, "22001", "Conversion error on host variable or parameter &1."},
    {-313, "07001", "Number of host variables not valid."},
    {-330, "22021", "Character conversion cannot be performed."},
    {-401, "42818", "Comparison operator &1 operands not compatible."},
    {-407, "23502", "Null values not allowed in column or variable &1."},
    {-408, "42821", "Value for column or variable &1 not compatible."},
    {-418, "42610", "Use of parameter marker or NULL not valid."},
    {-420, "22018", "Character in CAST argument not valid."},
    {-423, "0F001", "LOB locator &1 not valid."},
    {-440, "42884", "Routine &1 in &2 not found with specified parameters."},
    {-478, "42893", "Object &1 in &2 of type *&3 cannot be dropped."},
    {-501, "24501", "Cursor &1 not open."},
    {-502, "24502", "Cursor &1 already open."},
    {-507, "24501", "Cursor &1 not open."},
    {-504, "34000", "Cursor &1 not declared."},
    {-518, "07003", "Prepared statement &1 not found."},
    {-530, "23503", "Operation not allowed by referential constraint &1 in &2."},
    {-532, "23504", "Delete prevented by referential constraint &1 in &2."},
    {-545, "23513", "INSERT or UPDATE not allowed by CHECK constraint."},
    {-551, "42501", "Not authorized to object &1 in &2 type *&3."},
    {-601, "42710", "&1 in &2 type *&3 already exists."},
    {-612, "42711", "&1 is a duplicate column name."},
    {-666, "57005", "SQL query exceeds specified time limit or storage limit."},
    {-802, "22003", "Data conversion or data mapping error."},
    {-803, "23505", "Duplicate key value specified."},
    {-811, "21000", "Result of SELECT more than one row."},
    {-901, "58004", "SQL system error."},
    {-904, "57011", "Resource limit exceeded."},
    {-913, "57033", "Row or object &1 in &2 type *&3 in use."},
    {-952, "57014", "Processing of the SQL statement ended.  Reason code &1."},
    {-7007, "51021", "COMMIT or ROLLBACK not valid."},
    {-7008, "55019", "&1 in &2 not valid for operation."},
};

const CodeText& Lookup(int32_t sqlcode) {
  for (const CodeText& c : kCodes) {
    if (c.sqlcode == sqlcode) return c;
  }
  static constexpr CodeText kSystemError = {-901, "58004", "SQL system error."};
  return kSystemError;
}

std::string Fill(std::string_view text, std::array<std::string_view, 3> tokens) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&' && i + 1 < text.size() && text[i + 1] >= '1' && text[i + 1] <= '3') {
      const std::string_view t = tokens[static_cast<size_t>(text[i + 1] - '1')];
      if (!t.empty()) {
        out += t;
      } else {
        // A missing value reads *N ("type *&3" becomes "type *N").
        out += (!out.empty() && out.back() == '*') ? "N" : "*N";
      }
      ++i;
    } else {
      out += text[i];
    }
  }
  return out;
}

// The first double-quoted name in an engine message ("relation \"t\" does not
// exist"), or empty.
std::string_view QuotedName(std::string_view message, size_t from = 0) {
  const size_t open = message.find('"', from);
  if (open == std::string_view::npos) return {};
  const size_t close = message.find('"', open + 1);
  if (close == std::string_view::npos) return {};
  return message.substr(open + 1, close - open - 1);
}

bool StartsWith(std::string_view s, std::string_view prefix) {
  return s.substr(0, prefix.size()) == prefix;
}

// Host form of an engine name that may be qualified ("lib.t" -> LIB, T).
void SplitHostName(std::string_view name, std::string* schema, std::string* object) {
  const size_t dot = name.rfind('.');
  if (dot != std::string_view::npos) {
    *schema = PgToHostName(name.substr(0, dot));
    *object = PgToHostName(name.substr(dot + 1));
  } else {
    object->assign(PgToHostName(name));
  }
}

std::string SecondLevel(const PgError& e) {
  std::string out(e.message);
  if (!e.detail.empty()) out.append(" ").append(e.detail);
  if (!e.hint.empty()) out.append(" ").append(e.hint);
  return out;
}

HostError Make(int32_t sqlcode, std::array<std::string_view, 3> tokens, std::string second) {
  const CodeText& c = Lookup(sqlcode);
  HostError h;
  h.sqlcode = c.sqlcode;
  h.sqlstate = std::string(c.sqlstate);
  h.message_id = MessageIdForSqlcode(c.sqlcode);
  h.first_level = Fill(c.text, tokens);
  h.second_level = std::move(second);
  return h;
}

// The word after "permission denied for" names the kind of object.
std::string_view ObjectKindOf(std::string_view message) {
  static constexpr std::pair<std::string_view, std::string_view> kKinds[] = {
      {"table", "FILE"}, {"view", "FILE"},  {"relation", "FILE"}, {"sequence", "DTAARA"},
      {"schema", "LIB"}, {"function", "N"}, {"procedure", "N"},   {"database", "N"},
  };
  for (const auto& [word, kind] : kKinds) {
    if (message.find(word) != std::string_view::npos) return kind;
  }
  return "N";
}

}  // namespace

std::string MessageIdForSqlcode(int32_t sqlcode) {
  if (sqlcode == 0) return {};
  const long magnitude = std::labs(static_cast<long>(sqlcode));
  char buf[16];
  if (magnitude < 10000) {
    std::snprintf(buf, sizeof buf, "SQL%04ld", magnitude);
  } else {
    std::snprintf(buf, sizeof buf, "SQ%05ld", magnitude % 100000);
  }
  return buf;
}

HostError MakeHostError(int32_t sqlcode, std::string_view token1, std::string_view token2,
                        std::string_view token3, std::string_view second_level) {
  return Make(sqlcode, {token1, token2, token3}, std::string(second_level));
}

HostError NoDataWarning(std::string_view cursor_name) {
  return Make(100, {cursor_name, {}, {}}, {});
}

HostError MapPgError(const PgError& e, const HostErrorContext& context) {
  const std::string second = SecondLevel(e);
  const std::string_view state = e.sqlstate;
  const std::string_view msg = e.message;
  std::string schema = e.schema.empty() ? std::string() : PgToHostName(e.schema);
  std::string object = e.table.empty() ? std::string() : PgToHostName(e.table);
  const std::string column = e.column.empty() ? std::string() : PgToHostName(e.column);
  const std::string constraint = e.constraint.empty() ? std::string() : PgToHostName(e.constraint);
  auto library = [&]() -> std::string_view {
    if (!schema.empty()) return schema;
    return context.default_library;
  };
  auto name_from_message = [&] {
    const std::string_view quoted = QuotedName(msg);
    if (!quoted.empty()) SplitHostName(quoted, &schema, &object);
  };

  // Undefined objects.
  if (state == "42P01") {  // relation "t" does not exist
    name_from_message();
    return Make(-204, {object, library(), "FILE"}, second);
  }
  if (state == "3F000") {  // schema "x" does not exist
    const std::string lib = PgToHostName(QuotedName(msg));
    return Make(-204, {lib, "QSYS", "LIB"}, second);
  }
  if (state == "42883") {
    if (StartsWith(msg, "operator does not exist")) {
      const size_t colon = msg.find(':');
      std::string_view op =
          colon == std::string_view::npos ? std::string_view() : msg.substr(colon + 1);
      while (!op.empty() && op.front() == ' ') op.remove_prefix(1);
      return Make(-401, {op, {}, {}}, second);
    }
    // function f(integer) does not exist / procedure p() does not exist
    std::string_view rest =
        msg.substr(msg.find(' ') == std::string_view::npos ? 0 : msg.find(' ') + 1);
    const size_t paren = rest.find('(');
    std::string routine = PgToHostName(rest.substr(0, paren));
    SplitHostName(rest.substr(0, paren), &schema, &routine);
    return Make(-440, {routine, library(), {}}, second);
  }
  if (state == "42704") {  // type / index / object "x" does not exist
    name_from_message();
    const bool index = StartsWith(msg, "index");
    return Make(-204, {object, library(), index ? "FILE" : "N"}, second);
  }
  if (state == "42703") {  // column "x" does not exist / column t.x does not exist
    std::string name(QuotedName(msg));
    if (name.empty() && StartsWith(msg, "column ")) {
      std::string_view rest = msg.substr(7);
      name = std::string(rest.substr(0, rest.find(' ')));
    }
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos) name = name.substr(dot + 1);
    return Make(-206, {PgToHostName(name), {}, {}}, second);
  }
  if (state == "42702") return Make(-203, {PgToHostName(QuotedName(msg)), {}, {}}, second);

  // Objects that exist already.
  if (state == "42P07" || state == "42710" || state == "42723" || state == "42P06") {
    const std::string_view quoted = QuotedName(msg);
    if (state == "42P06" || StartsWith(msg, "schema")) {
      return Make(-601, {PgToHostName(quoted), "QSYS", "LIB"}, second);
    }
    SplitHostName(quoted, &schema, &object);
    const bool file = state == "42P07";
    return Make(-601, {object, library(), file ? "FILE" : "N"}, second);
  }
  if (state == "42701") return Make(-612, {PgToHostName(QuotedName(msg)), {}, {}}, second);

  // Syntax and statement shape.
  if (state == "42601") {
    if (msg.find("more expressions than target columns") != std::string_view::npos ||
        msg.find("more target columns than expressions") != std::string_view::npos ||
        msg.find("VALUES lists must all be the same length") != std::string_view::npos) {
      return Make(-117, {}, second);
    }
    std::string token;
    if (msg.find("at end of input") != std::string_view::npos) {
      token = "<END-OF-STATEMENT>";
    } else {
      token = std::string(QuotedName(msg));
    }
    return Make(-104, {token, {}, {}}, second);
  }
  if (state == "42803") return Make(-122, {column, {}, {}}, second);
  if (state == "42P18" || state == "42P08") return Make(-418, {}, second);
  if (state == "42804" || state == "42846") return Make(-408, {column, {}, {}}, second);
  if (state == "0A000") return Make(-84, {}, second);

  // Constraints.
  if (state == "23505") return Make(-803, {}, second);
  if (state == "23502") return Make(-407, {column, {}, {}}, second);
  if (state == "23503") {
    if (StartsWith(msg, "update or delete")) return Make(-532, {constraint, library(), {}}, second);
    return Make(-530, {constraint, library(), {}}, second);
  }
  if (state == "23514") return Make(-545, {}, second);

  // Data.
  if (state == "22001") return Make(-302, {column, {}, {}}, second);
  if (state == "22P02") return Make(-420, {}, second);
  if (state == "22003" || state == "22012" || state == "22026") return Make(-802, {}, second);
  if (state == "22007") return Make(-180, {}, second);
  if (state == "22008") return Make(-181, {}, second);
  if (state == "22021" || state == "22P05") return Make(-330, {}, second);
  if (state == "21000") return Make(-811, {}, second);

  // Authority, locks and limits.
  if (state == "42501") {
    const size_t f = msg.find(" for ");
    std::string_view rest = f == std::string_view::npos ? std::string_view() : msg.substr(f + 5);
    const std::string_view kind = ObjectKindOf(rest.substr(0, rest.find(' ')));
    const size_t space = rest.find(' ');
    std::string_view name =
        space == std::string_view::npos ? std::string_view() : rest.substr(space + 1);
    SplitHostName(name, &schema, &object);
    return Make(-551, {object, kind == "LIB" ? std::string_view("QSYS") : library(), kind}, second);
  }
  if (state == "55P03" || state == "40P01" || state == "40001") {
    name_from_message();
    return Make(-913, {object, library(), "FILE"}, second);
  }
  if (state == "57014") {
    if (msg.find("statement timeout") != std::string_view::npos) return Make(-666, {}, second);
    if (msg.find("lock timeout") != std::string_view::npos) {
      return Make(-913, {object, library(), "FILE"}, second);
    }
    return Make(-952, {"1"}, second);
  }
  if (state == "54001") return Make(-101, {}, second);
  if (StartsWith(state, "53")) return Make(-904, {}, second);
  if (state == "2BP01") {
    name_from_message();
    return Make(-478, {object, library(), "FILE"}, second);
  }
  if (state == "34000") return Make(-504, {PgToHostName(QuotedName(msg)), {}, {}}, second);
  if (state == "42P03") return Make(-502, {PgToHostName(QuotedName(msg)), {}, {}}, second);
  if (state == "26000") return Make(-518, {PgToHostName(QuotedName(msg)), {}, {}}, second);
  if (state == "42809") {
    name_from_message();
    return Make(-7008, {object, library(), {}}, second);
  }
  // Other data exceptions are conversions of some value.
  if (StartsWith(state, "22")) return Make(-802, {}, second);
  if (StartsWith(state, "23")) return Make(-803, {}, second);  // e.g. exclusion constraints
  return Make(-901, {}, second);
}

}  // namespace cwbsim
