// Splits SQL text into statements.
//
// A statement ends at the terminator (";" unless changed) that stands outside
// string literals ('...'), quoted names ("..."), dollar-quoted bodies ($tag$
// ... $tag$), line comments (-- to the end of the line) and block comments.
// A line whose first non-blank character is "\" (outside quotes and comments)
// is a client command and ends at the end of that line; typed inside an
// unfinished statement it comes out at once and the statement goes on.
//
// Text arrives in pieces (lines from a prompt, a whole file), so the splitter
// keeps its state between Feed calls. Comments stay in the statement text
// (the driver reads a package comment from it); a piece holding nothing but
// blanks and comments produces no statement.
#ifndef DBXSQL_SPLITTER_H_
#define DBXSQL_SPLITTER_H_

#include <cstddef>
#include <deque>
#include <string>
#include <string_view>

namespace dbxsql {

struct Statement {
  std::string text;      // without the terminator, blanks trimmed at both ends
  size_t line = 1;       // line of the statement's first character, from 1
  bool command = false;  // a "\" client command
  bool complete = true;  // false: the input ended inside a literal or comment
};

class StatementSplitter {
 public:
  // Where the text fed so far stands, for a prompt that shows it.
  enum class State { kNormal, kLiteral, kQuotedName, kDollarQuoted, kBlockComment };

  StatementSplitter() = default;

  // Appends text. Complete statements become available through Next.
  void Feed(std::string_view text);

  // Ends the input: what remains (if it holds anything but blanks and comments)
  // becomes a last statement, with complete = false when it ends inside a
  // literal, quoted name or comment.
  void Finish();

  // Takes the next complete statement. Returns false when there is none.
  [[nodiscard]] bool Next(Statement* statement);

  // True while text of an unfinished statement is held.
  [[nodiscard]] bool Pending() const { return has_content_ || state_ != State::kNormal; }
  [[nodiscard]] State state() const { return state_; }

  // Drops the unfinished statement (a prompt's cancel).
  void Reset();

  // Sets the statement terminator (one or more characters, no blanks);
  // returns false and keeps the old one for an unusable text.
  bool SetTerminator(std::string_view terminator);
  [[nodiscard]] const std::string& terminator() const { return terminator_; }

 private:
  void Emit(std::string_view raw, bool complete);
  void Scan();
  // True when only blanks stand between pending_[i] and the line end before it.
  [[nodiscard]] bool AtLineStart(size_t i) const;
  // A command's text: trimmed, without a terminator typed after it.
  [[nodiscard]] std::string CommandText(std::string_view raw) const;

  std::string pending_;       // text of the statement being collected
  size_t scanned_ = 0;        // bytes of pending_ already classified
  size_t line_ = 1;           // line number at pending_[scanned_]
  size_t start_line_ = 1;     // line of the first content character
  bool has_content_ = false;  // a character outside comments and blanks was seen
  bool command_ = false;      // the statement is a client command
  State state_ = State::kNormal;
  bool line_comment_ = false;
  std::string dollar_tag_;  // "$tag$" while in a dollar-quoted body
  std::string terminator_ = ";";
  std::deque<Statement> ready_;
};

}  // namespace dbxsql

#endif  // DBXSQL_SPLITTER_H_
