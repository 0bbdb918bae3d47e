#include "simulator/common/sql_tokens.h"

#include <vector>

namespace cwbsim {
namespace {

bool IsNameStart(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_' || c == '$' || c == '#' ||
         c == '@' || static_cast<unsigned char>(c) >= 0x80;
}
bool IsNameChar(char c) { return IsNameStart(c) || (c >= '0' && c <= '9'); }
bool IsDigit(char c) { return c >= '0' && c <= '9'; }
char Upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// Prefixes that make the following string literal a hex or graphic literal.
bool IsLiteralPrefix(std::string_view word) {
  static constexpr std::string_view kPrefixes[] = {"X", "G", "N", "UX", "GX", "BX"};
  for (std::string_view p : kPrefixes) {
    if (word.size() == p.size()) {
      bool same = true;
      for (size_t i = 0; i < p.size(); ++i) same = same && Upper(word[i]) == p[i];
      if (same) return true;
    }
  }
  return false;
}

// Reads a quoted run starting at s[i] == quote; returns the index after it or npos.
size_t SkipQuoted(std::string_view s, size_t i, char quote) {
  for (size_t j = i + 1; j < s.size(); ++j) {
    if (s[j] == quote) {
      if (j + 1 < s.size() && s[j + 1] == quote) {
        ++j;
        continue;
      }
      return j + 1;
    }
  }
  return std::string_view::npos;
}

// Length of a dollar-quote tag ($$ or $name$) at s[i], or 0.
size_t DollarTagLength(std::string_view s, size_t i) {
  size_t j = i + 1;
  while (j < s.size() && ((s[j] >= 'a' && s[j] <= 'z') || (s[j] >= 'A' && s[j] <= 'Z') ||
                          s[j] == '_' || (j > i + 1 && s[j] >= '0' && s[j] <= '9'))) {
    ++j;
  }
  return j < s.size() && s[j] == '$' ? j - i + 1 : 0;
}

// True where the engine's dollar quoting may open a routine body: right after
// the AS of CREATE ... FUNCTION, PROCEDURE or TRIGGER, or after a leading DO.
// Anywhere else $ is a name character, as on the host ($X$ is a name).
bool RoutineBodyMayStart(const std::vector<Token>& tokens) {
  if (tokens.size() == 1) return tokens[0].Is("DO");
  if (tokens.size() < 3 || !tokens.back().Is("AS") || !tokens.front().Is("CREATE")) return false;
  for (size_t k = 1; k + 1 < tokens.size(); ++k) {
    if (tokens[k].Is("FUNCTION") || tokens[k].Is("PROCEDURE") || tokens[k].Is("TRIGGER")) {
      return true;
    }
  }
  return false;
}

}  // namespace

bool Token::Is(std::string_view word) const {
  if (kind != TokenKind::kIdent || text.size() != word.size()) return false;
  for (size_t i = 0; i < word.size(); ++i) {
    if (Upper(text[i]) != Upper(word[i])) return false;
  }
  return true;
}

std::string Token::HostValue() const {
  std::string out;
  if (kind == TokenKind::kString || kind == TokenKind::kQuotedIdent) {
    const char quote = text.front();
    for (size_t i = 1; i + 1 < text.size(); ++i) {
      out += text[i];
      if (text[i] == quote) ++i;  // the second of a doubled quote
    }
    return out;
  }
  for (char c : text) out += Upper(c);
  return out;
}

bool Tokenize(std::string_view s, std::vector<Token>* tokens, TokenizeError* error) {
  tokens->clear();
  bool space = false;
  size_t i = 0;
  auto fail = [&](size_t at, const char* what) {
    if (error) {
      error->offset = at;
      error->message = what;
    }
    return false;
  };
  while (i < s.size()) {
    const char c = s[i];
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v') {
      space = true;
      ++i;
      continue;
    }
    if (c == '-' && i + 1 < s.size() && s[i + 1] == '-') {
      // A simple comment runs to the end of its line: the first CR or LF
      // (the driver flattens statement text by the same rule).
      while (i < s.size() && s[i] != '\n' && s[i] != '\r') ++i;
      space = true;
      continue;
    }
    if (c == '/' && i + 1 < s.size() && s[i + 1] == '*') {
      const size_t end = s.find("*/", i + 2);
      if (end == std::string_view::npos) return fail(i, "comment not ended");
      i = end + 2;
      space = true;
      continue;
    }
    Token t{TokenKind::kOperator, {}, {}, space};
    space = false;
    const size_t start = i;
    if (c == '\'') {
      const size_t end = SkipQuoted(s, i, '\'');
      if (end == std::string_view::npos) return fail(i, "string constant not ended");
      t.kind = TokenKind::kString;
      t.text = s.substr(start, end - start);
      i = end;
    } else if (c == '"') {
      const size_t end = SkipQuoted(s, i, '"');
      if (end == std::string_view::npos) return fail(i, "delimited name not ended");
      if (end == start + 2) return fail(i, "empty delimited name");
      t.kind = TokenKind::kQuotedIdent;
      t.text = s.substr(start, end - start);
      i = end;
    } else if (c == '$' && DollarTagLength(s, i) > 0 && RoutineBodyMayStart(*tokens)) {
      // The engine's dollar quoting ($$ ... $$, $body$ ... $body$) for routine
      // bodies: one literal, passed through untouched.
      const size_t tag = DollarTagLength(s, i);
      const size_t end = s.find(s.substr(i, tag), i + tag);
      if (end == std::string_view::npos) return fail(i, "dollar-quoted string not ended");
      t.kind = TokenKind::kString;
      t.text = s.substr(start, end + tag - start);
      i = end + tag;
    } else if (IsNameStart(c)) {
      while (i < s.size() && IsNameChar(s[i])) ++i;
      const std::string_view word = s.substr(start, i - start);
      if (i < s.size() && s[i] == '\'' && IsLiteralPrefix(word)) {
        const size_t end = SkipQuoted(s, i, '\'');
        if (end == std::string_view::npos) return fail(i, "string constant not ended");
        t.kind = TokenKind::kString;
        t.prefix = word;
        t.text = s.substr(i, end - i);
        i = end;
      } else {
        t.kind = TokenKind::kIdent;
        t.text = word;
      }
    } else if (IsDigit(c) || (c == '.' && i + 1 < s.size() && IsDigit(s[i + 1]))) {
      while (i < s.size() && IsDigit(s[i])) ++i;
      if (i < s.size() && s[i] == '.') {
        ++i;
        while (i < s.size() && IsDigit(s[i])) ++i;
      }
      if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
        size_t j = i + 1;
        if (j < s.size() && (s[j] == '+' || s[j] == '-')) ++j;
        if (j < s.size() && IsDigit(s[j])) {
          i = j;
          while (i < s.size() && IsDigit(s[i])) ++i;
        }
      }
      t.kind = TokenKind::kNumber;
      t.text = s.substr(start, i - start);
    } else if (c == '?') {
      t.kind = TokenKind::kMarker;
      t.text = s.substr(i, 1);
      ++i;
    } else {
      static constexpr std::string_view kPairs[] = {"<=", ">=", "<>", "!=", "||",
                                                    "::", "=>", "!>", "!<"};
      size_t len = 1;
      if (i + 1 < s.size()) {
        for (std::string_view p : kPairs) {
          if (s.substr(i, 2) == p) len = 2;
        }
      }
      t.text = s.substr(i, len);
      i += len;
    }
    tokens->push_back(t);
  }
  return true;
}

}  // namespace cwbsim
