// Splitting the text of a client command ("\tables SAMPLE.% VIEW") into words.
#ifndef DBXSQL_COMMAND_WORDS_H_
#define DBXSQL_COMMAND_WORDS_H_

#include <string>
#include <string_view>
#include <vector>

namespace dbxsql {

// Words separated by blanks; a word may hold blanks inside single or double
// quotes, and the quotes stay part of the word (a quoted name keeps its case
// when the driver reads it). When `commas` is set, commas outside quotes also
// separate words (the arguments of a procedure call).
[[nodiscard]] std::vector<std::string> SplitWords(std::string_view text, bool commas = false);

// The value of a single-quoted SQL literal ('it''s' gives it's); nullopt when
// the word is not one.
[[nodiscard]] bool UnquoteLiteral(std::string_view word, std::string* value);

// ASCII upper case.
[[nodiscard]] std::string Upper(std::string_view text);

}  // namespace dbxsql

#endif  // DBXSQL_COMMAND_WORDS_H_
