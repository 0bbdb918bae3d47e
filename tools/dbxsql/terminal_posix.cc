#include <fcntl.h>
#include <signal.h>
#include <sys/stat.h>
#include <termios.h>
#include <unistd.h>

// libedit's readline interface.
#include <editline/readline.h>

#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>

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
