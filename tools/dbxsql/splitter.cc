#include "splitter.h"

#include <cctype>

namespace dbxsql {
namespace {

bool IsBlank(char c) {
  return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

bool IsIdentChar(char c) {
  const unsigned char u = static_cast<unsigned char>(c);
  return std::isalnum(u) || c == '_' || c == '$' || c == '#' || c == '@' || u >= 0x80;
}

std::string_view Trim(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Length of a dollar-quote opener "$tag$" at text[pos], or 0 when there is none.
size_t DollarTag(std::string_view text, size_t pos) {
  size_t i = pos + 1;
  if (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) return 0;
  while (i < text.size() && text[i] != '$') {
    const unsigned char u = static_cast<unsigned char>(text[i]);
    if (!(std::isalnum(u) || text[i] == '_' || u >= 0x80)) return 0;
    ++i;
  }
  return i < text.size() ? i - pos + 1 : 0;
}

}  // namespace

void StatementSplitter::Feed(std::string_view text) {
  pending_.append(text);
  Scan();
}

void StatementSplitter::Scan() {
  size_t i = scanned_;
  while (i < pending_.size()) {
    const char c = pending_[i];
    const bool have_next = i + 1 < pending_.size();
    const char next = have_next ? pending_[i + 1] : '\0';
    if (c == '\n') {
      line_comment_ = false;
      if (command_) {
        // A client command ends with its line.
        Emit(std::string_view(pending_).substr(0, i), true);
        pending_.erase(0, i + 1);
        ++line_;
        start_line_ = line_;
        i = 0;
        continue;
      }
      ++line_;
      ++i;
      continue;
    }
    if (line_comment_) {
      ++i;
      continue;
    }
    if (state_ == State::kLiteral || state_ == State::kQuotedName) {
      const char quote = state_ == State::kLiteral ? '\'' : '"';
      if (c == quote) {
        if (!have_next) break;  // a doubled quote may follow in the next piece
        if (next == quote) {
          i += 2;
          continue;
        }
        state_ = State::kNormal;
      }
      ++i;
      continue;
    }
    if (state_ == State::kBlockComment) {
      if (c == '*') {
        if (!have_next) break;
        if (next == '/') {
          state_ = State::kNormal;
          i += 2;
          continue;
        }
      }
      ++i;
      continue;
    }
    if (state_ == State::kDollarQuoted) {
      if (c == '$') {
        if (pending_.size() - i < dollar_tag_.size()) break;  // the tag may be cut
        if (pending_.compare(i, dollar_tag_.size(), dollar_tag_) == 0) {
          state_ = State::kNormal;
          i += dollar_tag_.size();
          continue;
        }
      }
      ++i;
      continue;
    }
    // Outside quotes and comments.
    if (command_) {
      ++i;
      continue;
    }
    if ((c == '-' || c == '/') && !have_next) break;  // "--" or "/*" may follow
    if (c == '-' && next == '-') {
      line_comment_ = true;
      i += 2;
      continue;
    }
    if (c == '/' && next == '*') {
      state_ = State::kBlockComment;
      i += 2;
      continue;
    }
    if (pending_.size() - i < terminator_.size() &&
        pending_.compare(i, std::string::npos, terminator_, 0, pending_.size() - i) == 0) {
      break;  // a terminator of several characters may be cut between pieces
    }
    if (pending_.compare(i, terminator_.size(), terminator_) == 0) {
      Emit(std::string_view(pending_).substr(0, i), true);
      pending_.erase(0, i + terminator_.size());
      start_line_ = line_;
      i = 0;
      continue;
    }
    if (c == '\\' && has_content_ && AtLineStart(i)) {
      // A client command on a line of its own inside an unfinished statement
      // runs at once; the statement goes on after it.
      const size_t end = pending_.find('\n', i);
      if (end == std::string::npos) break;  // the rest of the line is to come
      Statement command;
      command.text = CommandText(std::string_view(pending_).substr(i, end - i));
      command.line = line_;
      command.command = true;
      ready_.push_back(std::move(command));
      size_t from = i;
      while (pending_[from - 1] != '\n') --from;  // the blanks before it go too
      pending_.erase(from, end - from + 1);
      i = from;
      ++line_;
      continue;
    }
    if (!has_content_ && !IsBlank(c)) {
      has_content_ = true;
      start_line_ = line_;
      if (c == '\\') {
        command_ = true;
        ++i;
        continue;
      }
    }
    if (c == '\'') {
      state_ = State::kLiteral;
    } else if (c == '"') {
      state_ = State::kQuotedName;
    } else if (c == '$' && (i == 0 || !IsIdentChar(pending_[i - 1]))) {
      if (!have_next) break;
      const size_t n = DollarTag(pending_, i);
      if (n > 0) {
        dollar_tag_ = pending_.substr(i, n);
        state_ = State::kDollarQuoted;
        i += n;
        continue;
      }
      // "$" followed by what could still become a tag: wait for the rest.
      size_t j = i + 1;
      while (j < pending_.size() &&
             (std::isalnum(static_cast<unsigned char>(pending_[j])) || pending_[j] == '_')) {
        ++j;
      }
      if (j == pending_.size()) break;
    }
    ++i;
  }
  scanned_ = i;
}

bool StatementSplitter::AtLineStart(size_t i) const {
  size_t j = i;
  while (j > 0 && (pending_[j - 1] == ' ' || pending_[j - 1] == '\t')) --j;
  return j > 0 && pending_[j - 1] == '\n';
}

std::string StatementSplitter::CommandText(std::string_view raw) const {
  std::string_view text = Trim(raw);
  if (text.size() > terminator_.size() &&
      text.substr(text.size() - terminator_.size()) == terminator_) {
    text = Trim(text.substr(0, text.size() - terminator_.size()));
  }
  return std::string(text);
}

void StatementSplitter::Emit(std::string_view raw, bool complete) {
  if (has_content_) {
    Statement s;
    s.text = command_ ? CommandText(raw) : std::string(Trim(raw));
    s.line = start_line_;
    s.command = command_;
    s.complete = complete;
    ready_.push_back(std::move(s));
  }
  has_content_ = false;
  command_ = false;
  line_comment_ = false;
}

void StatementSplitter::Finish() {
  // A final line end settles what the scan held back waiting for more text
  // and ends a client command on the last line.
  pending_.push_back('\n');
  Scan();
  const bool complete = state_ == State::kNormal;
  Emit(pending_, complete);
  Reset();
}

bool StatementSplitter::Next(Statement* statement) {
  if (ready_.empty()) return false;
  *statement = std::move(ready_.front());
  ready_.pop_front();
  return true;
}

void StatementSplitter::Reset() {
  pending_.clear();
  scanned_ = 0;
  has_content_ = false;
  command_ = false;
  line_comment_ = false;
  state_ = State::kNormal;
  dollar_tag_.clear();
}

bool StatementSplitter::SetTerminator(std::string_view terminator) {
  if (terminator.empty() || terminator.size() > 16) return false;
  for (char c : terminator) {
    if (IsBlank(c) || c == '\'' || c == '"' || c == '\\') return false;
  }
  terminator_ = std::string(terminator);
  return true;
}

}  // namespace dbxsql
