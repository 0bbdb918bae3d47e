// Tokenizer for DB2-for-i SQL, used by the translator.

#ifndef CWBSIM_COMMON_SQL_TOKENS_H_
#define CWBSIM_COMMON_SQL_TOKENS_H_

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace cwbsim {

enum class TokenKind : uint8_t {
  kIdent,        // unquoted name or keyword (letters, digits, _ $ # @)
  kQuotedIdent,  // "name" ("" inside stands for one ")
  kString,       // 'text' ('' inside stands for one '); prefix X, G, N kept in `prefix`;
                 // also the engine's dollar-quoted $$text$$, only as the body after the
                 // AS of CREATE FUNCTION/PROCEDURE/TRIGGER or after DO (elsewhere $X$ is
                 // a name, as on the host)
  kNumber,
  kMarker,    // ?
  kOperator,  // punctuation, one or two characters
};

struct Token {
  TokenKind kind;
  std::string_view text;      // as written (for strings and quoted names: with quotes)
  std::string_view prefix;    // string literals: X, G, N, UX ... written before the quote
  bool space_before = false;  // blanks or a comment came before it

  // Unquoted name equal to `word` ignoring ASCII case.
  [[nodiscard]] bool Is(std::string_view word) const;
  [[nodiscard]] bool IsOp(std::string_view op) const {
    return kind == TokenKind::kOperator && text == op;
  }
  [[nodiscard]] bool IsName() const {
    return kind == TokenKind::kIdent || kind == TokenKind::kQuotedIdent;
  }
  // The value of a string literal or quoted name without quotes and escapes;
  // an unquoted name upper-cased (DB2's folding).
  [[nodiscard]] std::string HostValue() const;
};

struct TokenizeError {
  size_t offset = 0;
  std::string message;
};

// Splits the text into tokens. Returns false for an unterminated string
// literal, quoted name or /* comment.
[[nodiscard]] bool Tokenize(std::string_view sql, std::vector<Token>* tokens, TokenizeError* error);

}  // namespace cwbsim

#endif  // CWBSIM_COMMON_SQL_TOKENS_H_
