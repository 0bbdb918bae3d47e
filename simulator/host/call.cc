#include "simulator/host/call.h"

#include <cctype>
#include <cstdlib>

namespace cwbsim::host {
namespace {

size_t SkipBlanks(std::string_view s, size_t i) {
  while (i < s.size() && std::isspace(static_cast<unsigned char>(s[i]))) ++i;
  return i;
}

// Reads one name at i (plain: folded to lower case; quoted: as written).
bool ReadName(std::string_view s, size_t* i, std::string* name) {
  name->clear();
  size_t p = *i;
  if (p < s.size() && s[p] == '"') {
    ++p;
    for (;;) {
      if (p >= s.size()) return false;
      if (s[p] == '"') {
        if (p + 1 < s.size() && s[p + 1] == '"') {
          name->push_back('"');
          p += 2;
          continue;
        }
        ++p;
        break;
      }
      name->push_back(s[p++]);
    }
  } else {
    while (p < s.size() && (std::isalnum(static_cast<unsigned char>(s[p])) || s[p] == '_' ||
                            s[p] == '$' || static_cast<unsigned char>(s[p]) >= 0x80)) {
      name->push_back(static_cast<char>(std::tolower(static_cast<unsigned char>(s[p]))));
      ++p;
    }
  }
  if (name->empty()) return false;
  *i = p;
  return true;
}

// Splits the arguments after an opening parenthesis (i is just past it) at
// top-level commas, outside literals and inner parentheses; i ends on the
// closing parenthesis. Arguments are trimmed.
bool SplitArgs(std::string_view s, size_t* pos, std::vector<std::string>* args) {
  size_t i = *pos;
  int depth = 0;
  std::string arg;
  bool any = false;
  for (; i < s.size(); ++i) {
    const char c = s[i];
    if (c == '\'' || c == '"') {
      // A literal or quoted name: copied whole, doubled quotes included.
      const char q = c;
      arg.push_back(c);
      for (++i; i < s.size(); ++i) {
        arg.push_back(s[i]);
        if (s[i] == q) {
          if (i + 1 < s.size() && s[i + 1] == q) {
            arg.push_back(s[++i]);
            continue;
          }
          break;
        }
      }
      any = true;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') {
      if (depth == 0) break;
      --depth;
    }
    if (c == ',' && depth == 0) {
      args->push_back(arg);
      arg.clear();
      continue;
    }
    if (!std::isspace(static_cast<unsigned char>(c))) any = true;
    arg.push_back(c);
  }
  if (i >= s.size()) return false;  // no closing parenthesis
  if (any || !args->empty()) args->push_back(arg);
  for (auto& a : *args) {
    size_t b = 0, e = a.size();
    while (b < e && std::isspace(static_cast<unsigned char>(a[b]))) ++b;
    while (e > b && std::isspace(static_cast<unsigned char>(a[e - 1]))) --e;
    a = a.substr(b, e - b);
  }
  *pos = i;
  return true;
}

bool Keyword(std::string_view s, size_t* i, std::string_view word) {
  size_t p = SkipBlanks(s, *i);
  if (s.size() < p + word.size()) return false;
  for (size_t k = 0; k < word.size(); ++k) {
    if (std::toupper(static_cast<unsigned char>(s[p + k])) != word[k]) return false;
  }
  const size_t e = p + word.size();
  if (e < s.size() && (std::isalnum(static_cast<unsigned char>(s[e])) || s[e] == '_')) return false;
  *i = e;
  return true;
}

}  // namespace

bool ParseCall(std::string_view s, CallShape* out) {
  *out = CallShape{};
  size_t i = SkipBlanks(s, 0);
  if (s.size() < i + 4) return false;
  for (size_t k = 0; k < 4; ++k) {
    if (std::toupper(static_cast<unsigned char>(s[i + k])) != "CALL"[k]) return false;
  }
  i = SkipBlanks(s, i + 4);
  std::string first, second;
  if (!ReadName(s, &i, &first)) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!ReadName(s, &i, &second)) return false;
    out->schema = first;
    out->proc = second;
  } else {
    out->proc = first;
  }
  out->head = std::string(s.substr(0, i));
  i = SkipBlanks(s, i);
  if (i >= s.size() || s[i] != '(') {
    out->tail = std::string(s.substr(i));
    return true;
  }
  ++i;
  if (!SplitArgs(s, &i, &out->args)) return false;
  out->tail = std::string(s.substr(i + 1));
  return true;
}

bool ParseInsert(std::string_view s, InsertShape* out) {
  *out = InsertShape{};
  size_t i = 0;
  if (!Keyword(s, &i, "INSERT") || !Keyword(s, &i, "INTO")) return false;
  i = SkipBlanks(s, i);
  const size_t table_begin = i;
  std::string part;
  if (!ReadName(s, &i, &part)) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!ReadName(s, &i, &part)) return false;
  }
  out->table = std::string(s.substr(table_begin, i - table_begin));
  i = SkipBlanks(s, i);
  if (i < s.size() && s[i] == '(') {
    ++i;
    std::vector<std::string> columns;
    if (!SplitArgs(s, &i, &columns)) return false;
    ++i;
    for (const auto& c : columns) {
      size_t k = 0;
      std::string name;
      if (!ReadName(c, &k, &name) || k != c.size()) return false;
      out->columns.push_back(name);
    }
  }
  if (!Keyword(s, &i, "VALUES")) return false;
  i = SkipBlanks(s, i);
  if (i >= s.size() || s[i] != '(') return false;
  ++i;
  return SplitArgs(s, &i, &out->args);
}

bool ParseUpdate(std::string_view s, InsertShape* out) {
  *out = InsertShape{};
  size_t i = 0;
  if (!Keyword(s, &i, "UPDATE")) return false;
  Keyword(s, &i, "ONLY");
  i = SkipBlanks(s, i);
  const size_t table_begin = i;
  std::string part;
  if (!ReadName(s, &i, &part)) return false;
  if (i < s.size() && s[i] == '.') {
    ++i;
    if (!ReadName(s, &i, &part)) return false;
  }
  out->table = std::string(s.substr(table_begin, i - table_begin));
  if (!Keyword(s, &i, "SET")) {
    // A correlation name first.
    Keyword(s, &i, "AS");
    i = SkipBlanks(s, i);
    if (!ReadName(s, &i, &part) || !Keyword(s, &i, "SET")) return false;
  }
  // Assignments up to the first top-level WHERE, FROM or RETURNING: a copy
  // of the text with a closing parenthesis lets SplitArgs cut them.
  std::string rest(s.substr(i));
  size_t end = rest.size();
  int depth = 0;
  for (size_t k = 0; k < rest.size(); ++k) {
    const char c = rest[k];
    if (c == '\'' || c == '"') {
      const size_t q = rest.find(c, k + 1);
      if (q == std::string::npos) return false;
      k = q;
      continue;
    }
    if (c == '(') ++depth;
    if (c == ')') --depth;
    if (depth != 0 || (k > 0 && !std::isspace(static_cast<unsigned char>(rest[k - 1])))) continue;
    size_t p = k;
    if (Keyword(rest, &p, "WHERE") || Keyword(rest, &p, "FROM") || Keyword(rest, &p, "RETURNING")) {
      end = k;
      break;
    }
  }
  rest = rest.substr(0, end) + ")";
  std::vector<std::string> assignments;
  size_t pos = 0;
  if (!SplitArgs(rest, &pos, &assignments)) return false;
  for (const auto& a : assignments) {
    size_t k = 0;
    std::string column;
    if (!ReadName(a, &k, &column)) return false;
    k = SkipBlanks(a, k);
    if (k >= a.size() || a[k] != '=') return false;
    out->columns.push_back(column);
    out->args.push_back(std::string(a.substr(SkipBlanks(a, k + 1))));
  }
  return !out->columns.empty();
}

bool ParseProcParams(std::string_view modes, std::string_view types, std::vector<ProcParam>* out) {
  out->clear();
  size_t p = 0;
  while (p < types.size()) {
    size_t q = types.find(',', p);
    if (q == std::string_view::npos) q = types.size();
    ProcParam param;
    param.type = static_cast<uint32_t>(
        std::strtoul(std::string(types.substr(p, q - p)).c_str(), nullptr, 10));
    out->push_back(param);
    p = q + 1;
  }
  if (modes.empty()) return true;
  size_t n = 0;
  for (char c : modes) {
    if (c == 'i' || c == 'o' || c == 'b' || c == 'v' || c == 't') {
      if (n >= out->size()) return false;
      (*out)[n++].mode = c == 'v' ? 'i' : (c == 't' ? 'o' : c);
    }
  }
  return n == out->size();
}

int MarkerOf(std::string_view arg) {
  if (arg.size() < 2 || arg[0] != '$') return 0;
  int n = 0;
  for (size_t i = 1; i < arg.size(); ++i) {
    if (arg[i] < '0' || arg[i] > '9') return 0;
    n = n * 10 + (arg[i] - '0');
    if (n > 65535) return 0;
  }
  return n;
}

}  // namespace cwbsim::host
