#include "command_words.h"

namespace dbxsql {

std::vector<std::string> SplitWords(std::string_view text, bool commas) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  auto flush = [&] {
    if (in_word) words.push_back(word);
    word.clear();
    in_word = false;
  };
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (quote != 0) {
      word.push_back(c);
      if (c == quote) {
        if (i + 1 < text.size() && text[i + 1] == quote) {
          word.push_back(text[++i]);
        } else {
          quote = 0;
        }
      }
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      flush();
      continue;
    }
    if (commas && c == ',') {
      // An empty argument between two commas is still an argument.
      if (!in_word) in_word = true;
      flush();
      continue;
    }
    if (c == '\'' || c == '"') quote = c;
    word.push_back(c);
    in_word = true;
  }
  flush();
  return words;
}

bool UnquoteLiteral(std::string_view word, std::string* value) {
  if (word.size() < 2 || word.front() != '\'' || word.back() != '\'') return false;
  std::string out;
  for (size_t i = 1; i + 1 < word.size(); ++i) {
    if (word[i] == '\'') {
      if (i + 2 < word.size() && word[i + 1] == '\'') {
        out.push_back('\'');
        ++i;
        continue;
      }
      return false;  // a lone quote inside: not one literal
    }
    out.push_back(word[i]);
  }
  *value = std::move(out);
  return true;
}

std::string Upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

}  // namespace dbxsql
