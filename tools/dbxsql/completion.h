// Tab completion at the prompt: which words can complete the one being typed.
#ifndef DBXSQL_COMPLETION_H_
#define DBXSQL_COMPLETION_H_

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace dbxsql {

// Where the names come from; the session answers from the metadata object,
// cached per connection.
struct CompletionSource {
  std::function<const std::vector<std::string>&()> libraries;
  std::function<const std::vector<std::string>&()> tables;  // unqualified, of every library
  std::function<const std::vector<std::string>&(const std::string& library)> tables_of;
  std::function<const std::vector<std::string>&(const std::string& table)> columns_of;  // LIB.T
};

// The client commands ("\d", "\tables", ...) and the SQL keywords offered.
[[nodiscard]] const std::vector<std::string>& CompletionCommands();
[[nodiscard]] const std::vector<std::string>& CompletionKeywords();

// The words that can stand for `word`, which ends the text `before` typed
// up to the cursor (before holds the word too) on the whole `line`: a command
// at the start of a line; after "LIB." the tables of LIB; otherwise
// keywords, libraries, tables and the columns of the tables the line names
// (LIB.TABLE, before or after the cursor). Names compare without regard to
// case; keywords come in the case the word has.
[[nodiscard]] std::vector<std::string> CompletionCandidates(const CompletionSource& source,
                                                            std::string_view before,
                                                            std::string_view line,
                                                            std::string_view word);

}  // namespace dbxsql

#endif  // DBXSQL_COMPLETION_H_
