#include <fcntl.h>
#include <sys/ioctl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// libedit's readline interface.
#include <editline/readline.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "terminal.h"

namespace dbxsql {
namespace {

volatile sig_atomic_t g_interrupted = 0;
volatile sig_atomic_t g_waiting = 0;  // inside a ServerWait
volatile sig_atomic_t g_told = 0;     // the note below was written for this wait

constexpr char kWaitNote[] =
    "\nCancel requested: dbxsql stops as soon as the server answers. A statement the server "
    "is still running cannot be ended from here; \\set timeout N has the server end "
    "statements after N seconds.\n";

void OnInterrupt(int) {
  g_interrupted = 1;
  if (g_waiting != 0 && g_told == 0) {
    g_told = 1;
    const int saved = errno;
    (void)!write(STDERR_FILENO, kWaitNote, sizeof kWaitNote - 1);
    errno = saved;
  }
}

}  // namespace

bool IsTerminal(FILE* stream) { return isatty(fileno(stream)) == 1; }

std::optional<std::string> ReadPassword(const std::string& prompt) {
  const int fd = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (fd < 0) return std::nullopt;
  termios saved{};
  if (tcgetattr(fd, &saved) != 0) {
    close(fd);
    return std::nullopt;
  }
  termios quiet = saved;
  quiet.c_lflag &= ~static_cast<tcflag_t>(ECHO | ECHONL);
  quiet.c_lflag |= ICANON;
  // Echo goes off before the prompt shows: keys typed once it is there are
  // never echoed. What was typed before it is dropped.
  tcsetattr(fd, TCSAFLUSH, &quiet);
  (void)!write(fd, prompt.data(), prompt.size());
  std::string password;
  bool ended = false;
  for (;;) {
    char c = 0;
    const ssize_t n = read(fd, &c, 1);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      ended = password.empty();
      break;
    }
    if (c == '\n' || c == '\r') break;
    password.push_back(c);
  }
  tcsetattr(fd, TCSAFLUSH, &saved);
  (void)!write(fd, "\n", 1);
  close(fd);
  if (ended) return std::nullopt;
  return password;
}

void InstallInterruptHandler() {
  struct sigaction sa {};
  sa.sa_handler = OnInterrupt;
  sigemptyset(&sa.sa_mask);
  sa.sa_flags = 0;
  sigaction(SIGINT, &sa, nullptr);
}

bool InterruptRequested() { return g_interrupted != 0; }
void ClearInterrupt() {
  g_interrupted = 0;
  g_told = 0;
}

ServerWait::ServerWait() { g_waiting = 1; }
ServerWait::~ServerWait() { g_waiting = 0; }

namespace {

class PosixPager final : public Pager {
 public:
  PosixPager(FILE* terminal, size_t height, std::string command)
      : terminal_(terminal), height_(height), command_(std::move(command)) {
    cookie_io_functions_t io{};
    io.write = &PosixPager::WriteThunk;
    stream_ = fopencookie(this, "w", io);
  }
  ~PosixPager() override { Finish(); }

  FILE* stream() override { return stream_ != nullptr ? stream_ : terminal_; }

  void Finish() override {
    if (stream_ != nullptr) {
      std::fclose(stream_);
      stream_ = nullptr;
    }
    if (pipe_ != nullptr) {
      pclose(pipe_);
      pipe_ = nullptr;
      sigaction(SIGPIPE, &saved_pipe_, nullptr);
    } else if (!held_.empty()) {
      std::fwrite(held_.data(), 1, held_.size(), terminal_);
      std::fflush(terminal_);
    }
    held_.clear();
  }

 private:
  static ssize_t WriteThunk(void* self, const char* data, size_t size) {
    return static_cast<PosixPager*>(self)->Write(data, size);
  }

  ssize_t Write(const char* data, size_t size) {
    const auto n = static_cast<ssize_t>(size);
    if (broken_) return n;  // the pager was quit: the rest is dropped
    if (pipe_ == nullptr && !direct_) {
      held_.append(data, size);
      lines_ += static_cast<size_t>(std::count(data, data + size, '\n'));
      if (lines_ < height_) return n;
      OpenPager();
      if (direct_) {
        std::fwrite(held_.data(), 1, held_.size(), terminal_);
        held_.clear();
        return n;
      }
      data = held_.data();
      size = held_.size();
    } else if (direct_) {
      std::fwrite(data, 1, size, terminal_);
      return n;
    }
    if (std::fwrite(data, 1, size, pipe_) != size || std::fflush(pipe_) != 0) {
      broken_ = true;
      g_interrupted = 1;
    }
    held_.clear();
    return n;
  }

  void OpenPager() {
    std::fflush(terminal_);
    struct sigaction ignore {};
    ignore.sa_handler = SIG_IGN;
    sigemptyset(&ignore.sa_mask);
    sigaction(SIGPIPE, &ignore, &saved_pipe_);
    pipe_ = popen(command_.c_str(), "w");
    if (pipe_ == nullptr) {
      sigaction(SIGPIPE, &saved_pipe_, nullptr);
      direct_ = true;
    }
  }

  FILE* terminal_;
  size_t height_;
  std::string command_;
  FILE* stream_ = nullptr;
  FILE* pipe_ = nullptr;
  std::string held_;
  size_t lines_ = 0;
  bool direct_ = false;
  bool broken_ = false;
  struct sigaction saved_pipe_ {};
};

}  // namespace

std::unique_ptr<Pager> Pager::Start(FILE* terminal) {
  const char* pager = std::getenv("PAGER");
  if (pager != nullptr && *pager == '\0') return nullptr;
  winsize ws{};
  if (ioctl(fileno(terminal), TIOCGWINSZ, &ws) != 0 || ws.ws_row < 2) return nullptr;
  std::string command = pager != nullptr ? pager : "less";
  // less quits by itself when the text fits, keeps colours, leaves the screen as it was.
  if (pager == nullptr && std::getenv("LESS") == nullptr) setenv("LESS", "FRX", 1);
  // The prompt's line stays in view.
  return std::make_unique<PosixPager>(terminal, static_cast<size_t>(ws.ws_row) - 1,
                                      std::move(command));
}

namespace {

LineEditor::Completer g_completer;
std::vector<std::string> g_matches;
size_t g_next_match = 0;
// Words end at blanks and punctuation, but not at "\" (commands) or "."
// (LIB.TABLE).
char g_word_breaks[] = " \t\n\"'(),;=<>+-*/|";

char* NextMatch(const char*, int state) {
  if (state == 0) g_next_match = 0;
  if (g_next_match >= g_matches.size()) return nullptr;
  return strdup(g_matches[g_next_match++].c_str());
}

char** Complete(const char* text, int start, int end) {
  rl_attempted_completion_over = 1;  // never file names
  if (!g_completer || rl_line_buffer == nullptr) return nullptr;
  const std::string line(rl_line_buffer);
  const std::string before = line.substr(0, std::min(line.size(), static_cast<size_t>(end)));
  // The line editor takes a backslash for an escape and leaves it out of the
  // word: a command's word is completed with it and replaced without it.
  const bool command = start > 0 && static_cast<size_t>(start) <= line.size() &&
                       line[static_cast<size_t>(start) - 1] == '\\';
  g_matches =
      g_completer(before, line, command ? "\\" + std::string(text) : std::string(text));
  if (command) {
    for (auto& m : g_matches) {
      if (!m.empty() && m.front() == '\\') m.erase(0, 1);
    }
  }
  if (g_matches.empty()) return nullptr;
  return rl_completion_matches(text, NextMatch);
}

}  // namespace

void LineEditor::SetCompleter(Completer completer) {
  g_completer = std::move(completer);
  rl_attempted_completion_function = Complete;
  rl_completer_word_break_characters = g_word_breaks;
}

LineEditor::LineEditor() {
  rl_readline_name = const_cast<char*>("dbxsql");
  using_history();
  stifle_history(2000);
  const char* home = std::getenv("HOME");
  if (home != nullptr && *home != '\0') {
    history_path_ = std::string(home) + "/.dbxsql_history";
    read_history(history_path_.c_str());
  }
}

LineEditor::~LineEditor() {
  if (history_path_.empty()) return;
  // The history may hold statements with data in them: keep it private.
  const mode_t old = umask(077);
  write_history(history_path_.c_str());
  umask(old);
  chmod(history_path_.c_str(), S_IRUSR | S_IWUSR);
}

std::optional<std::string> LineEditor::ReadLine(const std::string& prompt) {
  char* line = readline(prompt.c_str());
  if (line == nullptr) return std::nullopt;
  std::string text(line);
  std::free(line);
  return text;
}

void LineEditor::AddHistory(const std::string& line) {
  if (!line.empty()) add_history(line.c_str());
}

}  // namespace dbxsql
