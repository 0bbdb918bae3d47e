#include "command_words.h"

namespace dbxsql {

std::vector<std::string> SplitWords(std::string_view text, bool commas) {
  std::vector<std::string> words;
  std::string word;
  bool in_word = false;
  char quote = 0;
  auto trim = [](std::string s) {
    while (!s.empty() && (s.back() == ' ' || s.back() == '\t')) s.pop_back();
    size_t b = 0;
    while (b < s.size() && (s[b] == ' ' || s[b] == '\t')) ++b;
    return s.substr(b);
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
    if (commas) {
      // Arguments run from comma to comma; an empty one still counts.
      if (c == ',') {
        words.push_back(trim(word));
        word.clear();
        in_word = true;
        continue;
      }
      if (c == '\'' || c == '"') quote = c;
      word.push_back(c);
      continue;
    }
    if (c == ' ' || c == '\t' || c == '\n' || c == '\r') {
      if (in_word) words.push_back(word);
      word.clear();
      in_word = false;
      continue;
    }
    if (c == '\'' || c == '"') quote = c;
    word.push_back(c);
    in_word = true;
  }
  if (commas) {
    word = trim(word);
    if (in_word || !word.empty()) words.push_back(word);
  } else if (in_word) {
    words.push_back(word);
  }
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
