// The terminal: whether a stream is one, the line editor of the prompt, the
// password prompt without echo, and the interrupt key.
#ifndef DBXSQL_TERMINAL_H_
#define DBXSQL_TERMINAL_H_

#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace dbxsql {

[[nodiscard]] bool IsTerminal(FILE* stream);

// Asks for a password on the controlling terminal with echo turned off.
// Returns nullopt when there is no terminal to ask on (or input ended).
[[nodiscard]] std::optional<std::string> ReadPassword(const std::string& prompt);

// Ctrl-C while a statement runs stops reading its rows; at the prompt it
// drops the line being typed.
void InstallInterruptHandler();
[[nodiscard]] bool InterruptRequested();
void ClearInterrupt();

// Marks a call that waits for the server. The driver offers no way to end a
// request from outside the call, so Ctrl-C during one says at once that
// dbxsql stops when the server answers (and how to limit statements with the
// query timeout); the flag it sets is seen once the call returns.
class ServerWait {
 public:
  ServerWait();
  ~ServerWait();
  ServerWait(const ServerWait&) = delete;
  ServerWait& operator=(const ServerWait&) = delete;
};

// A result taller than the terminal goes through a pager: $PAGER (an empty
// one turns paging off), else "less" with LESS=FRX unless LESS is set. What
// is written is held until it passes the terminal's height; a result that
// fits is written to the terminal as it is. When the pager is quit before
// the end, the interrupt flag is raised so that the rows stop.
class Pager {
 public:
  // A pager for a result written to `terminal`; nullptr when paging does not
  // apply (no pager, a terminal whose height is unknown).
  [[nodiscard]] static std::unique_ptr<Pager> Start(FILE* terminal);
  virtual ~Pager() = default;
  // Where the result is written.
  [[nodiscard]] virtual FILE* stream() = 0;
  // Ends the result: writes what is held, or waits for the pager to end.
  virtual void Finish() = 0;
};

// The interactive prompt: line editing and a history kept in
// ~/.dbxsql_history (created readable by the user only).
class LineEditor {
 public:
  LineEditor();
  ~LineEditor();
  LineEditor(const LineEditor&) = delete;
  LineEditor& operator=(const LineEditor&) = delete;

  // Reads one line without its line end; nullopt at end of input (Ctrl-D).
  [[nodiscard]] std::optional<std::string> ReadLine(const std::string& prompt);
  // Remembers a line in the history.
  void AddHistory(const std::string& line);
  // Tab completion: the words that can stand for `word`, the end of `before`
  // (the line up to the cursor) on `line`.
  using Completer = std::function<std::vector<std::string>(
      const std::string& before, const std::string& line, const std::string& word)>;
  void SetCompleter(Completer completer);

 private:
  std::string history_path_;
};

}  // namespace dbxsql

#endif  // DBXSQL_TERMINAL_H_
