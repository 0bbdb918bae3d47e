/*
 * Converts names in both directions between the host's upper-case folding and the engine's
 * lower-case folding, and writes engine names so that they can stand in SQL text. The two folding
 * functions mirror each other: each looks at the whole name first, and one letter in the case that
 * the other side folds to keeps the name exactly as it is. The quoting function is a separate step
 * for names already in engine form, because it judges by lower-case rules. Nothing is stored
 * between calls, and each result is a new string, so the views passed in need to live only for the
 * call.
 */
#include "simulator/common/host_names.h"

#include <algorithm>
#include <array>

namespace cwbsim {
namespace {

// Plain range tests, unlike the library's character functions, do not depend on the locale. Bytes
// of multi-byte characters fall outside both ranges whether char is signed or not, so folding
// never alters them.
bool IsAsciiUpper(char c) { return c >= 'A' && c <= 'Z'; }
bool IsAsciiLower(char c) { return c >= 'a' && c <= 'z'; }

// Keywords the engine reserves (cannot stand unquoted as a column or table
// name). Names that collide are quoted on output.
constexpr std::array<std::string_view, 100> kReserved = {"all",
                                                         "analyse",
                                                         "analyze",
                                                         "and",
                                                         "any",
                                                         "array",
                                                         "as",
                                                         "asc",
                                                         "asymmetric",
                                                         "authorization",
                                                         "binary",
                                                         "both",
                                                         "case",
                                                         "cast",
                                                         "check",
                                                         "collate",
                                                         "collation",
                                                         "column",
                                                         "concurrently",
                                                         "constraint",
                                                         "create",
                                                         "cross",
                                                         "current_catalog",
                                                         "current_date",
                                                         "current_role",
                                                         "current_schema",
                                                         "current_time",
                                                         "current_timestamp",
                                                         "current_user",
                                                         "default",
                                                         "deferrable",
                                                         "desc",
                                                         "distinct",
                                                         "do",
                                                         "else",
                                                         "end",
                                                         "except",
                                                         "false",
                                                         "fetch",
                                                         "for",
                                                         "foreign",
                                                         "freeze",
                                                         "from",
                                                         "full",
                                                         "grant",
                                                         "group",
                                                         "having",
                                                         "ilike",
                                                         "in",
                                                         "initially",
                                                         "inner",
                                                         "intersect",
                                                         "into",
                                                         "is",
                                                         "isnull",
                                                         "join",
                                                         "lateral",
                                                         "leading",
                                                         "left",
                                                         "like",
                                                         "limit",
                                                         "localtime",
                                                         "localtimestamp",
                                                         "natural",
                                                         "not",
                                                         "notnull",
                                                         "null",
                                                         "offset",
                                                         "on",
                                                         "only",
                                                         "or",
                                                         "order",
                                                         "outer",
                                                         "overlaps",
                                                         "placing",
                                                         "primary",
                                                         "references",
                                                         "returning",
                                                         "right",
                                                         "select",
                                                         "session_user",
                                                         "similar",
                                                         "some",
                                                         "symmetric",
                                                         "system_user",
                                                         "table",
                                                         "tablesample",
                                                         "then",
                                                         "to",
                                                         "trailing",
                                                         "true",
                                                         "union",
                                                         "unique",
                                                         "user",
                                                         "using",
                                                         "variadic",
                                                         "verbose",
                                                         "when",
                                                         "where",
                                                         "window"};

}  // namespace

// Works on the whole name: MYLIB gives mylib and MY_LIB1 gives my_lib1, while MyLib is returned
// unchanged. PgToHostName reverses this except for a host name that has lower-case but no
// upper-case letters: mylib stays mylib here and comes back as MYLIB.
std::string HostToPgName(std::string_view host_name) {
  std::string out(host_name);
  // A single lower-case letter anywhere blocks folding, so MYLIb keeps its capitals. An empty name
  // passes the test as well, and the loop then has nothing to change.
  if (std::none_of(out.begin(), out.end(), IsAsciiLower)) {
    for (char& c : out) {
      // Digits, underscores, spaces and other bytes are left alone. The arithmetic is done in int,
      // hence the cast: 'Q' is 81, and 81 - 65 + 97 gives 113, which is 'q'.
      if (IsAsciiUpper(c)) c = static_cast<char>(c - 'A' + 'a');
    }
  }
  return out;
}

// The mirror of HostToPgName, with the two cases exchanged: qsecofr gives QSECOFR and MyLib is
// returned unchanged. The input must be the bare engine name, since quotes added by
// QuotePgIdentifier would be kept as part of the name.
std::string PgToHostName(std::string_view pg_name) {
  std::string out(pg_name);
  // One upper-case letter means the engine name was not the product of folding, so changing its
  // other letters would name a different object on the host.
  if (std::none_of(out.begin(), out.end(), IsAsciiUpper)) {
    for (char& c : out) {
      if (IsAsciiLower(c)) c = static_cast<char>(c - 'a' + 'A');
    }
  }
  return out;
}

// Assumes the plain form until something rules it out, then returns either the name itself or its
// quoted form. For example my_lib stays bare, while MyLib, 1abc and select are put in quotes.
std::string QuotePgIdentifier(std::string_view pg_name) {
  // The first character has a stricter rule than the rest: digits and dollar signs are accepted
  // only from the second position on. The emptiness test must come before pg_name[0] is read; an
  // empty name ends up as two quotes with nothing between them.
  bool plain = !pg_name.empty() && (IsAsciiLower(pg_name[0]) || pg_name[0] == '_');
  for (char c : pg_name) {
    // An upper-case letter must force quotes, because the engine would otherwise fold it and look
    // for another name. Spaces, punctuation and non-ASCII bytes force them too.
    if (!(IsAsciiLower(c) || (c >= '0' && c <= '9') || c == '_' || c == '$')) plain = false;
  }
  // An exact comparison is enough because a name that is still plain has no upper-case letters, so
  // the words in the table must be lower case as well. The search is linear and needs no sorted
  // order. The table's size is spelled out and full, so adding a word means raising that number.
  if (plain && std::find(kReserved.begin(), kReserved.end(), pg_name) != kReserved.end()) {
    plain = false;
  }
  if (plain) return std::string(pg_name);
  std::string out = "\"";
  for (char c : pg_name) {
    // Doubling keeps an embedded quote from ending the identifier early: a"b is written as "a""b".
    if (c == '"') out += '"';
    out += c;
  }
  out += '"';
  return out;
}

}  // namespace cwbsim
