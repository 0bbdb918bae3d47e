#include "completion.h"

#include <algorithm>
#include <cctype>
#include <set>

namespace dbxsql {
namespace {

std::string UpperText(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

bool StartsWithNoCase(std::string_view text, std::string_view prefix) {
  if (prefix.size() > text.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    if (std::toupper(static_cast<unsigned char>(text[i])) !=
        std::toupper(static_cast<unsigned char>(prefix[i]))) {
      return false;
    }
  }
  return true;
}

bool IsNameChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '$' || c == '#' || c == '@' || c == '.' || u >= 0x80;
}

}  // namespace

const std::vector<std::string>& CompletionCommands() {
  static const std::vector<std::string> kCommands = {
      "\\begin",   "\\call",     "\\columns", "\\commit",     "\\d",       "\\delimiter",
      "\\echo",    "\\format",   "\\help",    "\\i",          "\\indices", "\\o",
      "\\params",  "\\procedures", "\\quit",  "\\reconnect",  "\\rollback", "\\set",
      "\\show",    "\\tables",   "\\timing",  "\\version",    "\\x"};
  return kCommands;
}

const std::vector<std::string>& CompletionKeywords() {
  static const std::vector<std::string> kKeywords = {
      "ALTER",   "AND",      "AS",      "ASC",      "BETWEEN", "BY",       "CALL",    "CASE",
      "CAST",    "COMMIT",   "COUNT",   "CREATE",   "DELETE",  "DESC",     "DISTINCT", "DROP",
      "ELSE",    "END",      "EXISTS",  "FETCH",    "FIRST",   "FROM",     "GROUP",   "HAVING",
      "IN",      "INDEX",    "INNER",   "INSERT",   "INTO",    "IS",       "JOIN",    "LEFT",
      "LIKE",    "LIMIT",    "NOT",     "NULL",     "ON",      "ONLY",     "OR",      "ORDER",
      "OUTER",   "ROLLBACK", "ROWS",    "SCHEMA",   "SELECT",  "SET",      "TABLE",   "THEN",
      "UNION",   "UPDATE",   "VALUES",  "VIEW",     "WHEN",    "WHERE",    "WITH"};
  return kKeywords;
}

std::vector<std::string> CompletionCandidates(const CompletionSource& source,
                                              std::string_view before, std::string_view line,
                                              std::string_view word) {
  std::vector<std::string> out;
  const std::string_view head = before.substr(0, before.size() - std::min(before.size(), word.size()));
  const bool line_start =
      std::all_of(head.begin(), head.end(), [](char c) { return c == ' ' || c == '\t'; });
  if (!word.empty() && word.front() == '\\') {
    if (!line_start) return out;
    for (const auto& c : CompletionCommands()) {
      if (StartsWithNoCase(c, word)) out.push_back(c);
    }
    return out;
  }
  const size_t dot = word.find('.');
  if (dot != std::string_view::npos) {
    const std::string library = UpperText(word.substr(0, dot));
    const std::string_view rest = word.substr(dot + 1);
    for (const auto& t : source.tables_of(library)) {
      if (StartsWithNoCase(t, rest)) out.push_back(std::string(word.substr(0, dot + 1)) + t);
    }
    return out;
  }
  std::set<std::string> seen;
  auto add = [&](const std::string& candidate) {
    if (StartsWithNoCase(candidate, word) && seen.insert(candidate).second) {
      out.push_back(candidate);
    }
  };
  const bool lower = !word.empty() && std::islower(static_cast<unsigned char>(word.front()));
  for (const auto& k : CompletionKeywords()) {
    if (!lower) {
      add(k);
      continue;
    }
    std::string l = k;
    for (char& c : l) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    add(l);
  }
  // The columns of every LIB.TABLE the line names, but the word itself.
  const size_t word_start = before.size() - std::min(before.size(), word.size());
  for (size_t i = 0; i < line.size();) {
    if (!IsNameChar(line[i])) {
      ++i;
      continue;
    }
    size_t j = i;
    while (j < line.size() && IsNameChar(line[j])) ++j;
    const std::string_view name = line.substr(i, j - i);
    if (i != word_start && name.find('.') != std::string_view::npos && name.back() != '.') {
      for (const auto& c : source.columns_of(UpperText(name))) add(c);
    }
    i = j;
  }
  for (const auto& l : source.libraries()) add(l);
  for (const auto& t : source.tables()) add(t);
  return out;
}

}  // namespace dbxsql
