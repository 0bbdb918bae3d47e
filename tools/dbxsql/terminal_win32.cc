// The terminal on Windows: the console for the password and Ctrl-C, and a
// plain line reader at the prompt (the console's own line editing and
// history serve the user there; it has no tab completion and no pager).
#include <io.h>
#include <windows.h>

#include <atomic>
#include <cstdio>
#include <string>

#include "terminal.h"

namespace dbxsql {
namespace {

std::atomic<bool> g_interrupted{false};
std::atomic<bool> g_waiting{false};  // inside a ServerWait
std::atomic<bool> g_told{false};     // the note below was written for this wait

constexpr char kWaitNote[] =
    "\nCancel requested: dbxsql stops as soon as the server answers. A statement the server "
    "is still running cannot be ended from here; \\set timeout N has the server end "
    "statements after N seconds.\n";

// Runs on a thread of its own that the console starts for the event.
BOOL WINAPI OnConsoleEvent(DWORD event) {
  if (event != CTRL_C_EVENT && event != CTRL_BREAK_EVENT) return FALSE;
  g_interrupted.store(true);
  if (g_waiting.load() && !g_told.exchange(true)) {
    DWORD written = 0;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), kWaitNote, sizeof kWaitNote - 1, &written, nullptr);
  }
  return TRUE;
}

// One line from `stream` without its line end; nullopt at end of input.
std::optional<std::string> ReadStreamLine(FILE* stream) {
  std::string line;
  bool any = false;
  for (int c; (c = std::fgetc(stream)) != EOF;) {
    any = true;
    if (c == '\n') break;
    line.push_back(static_cast<char>(c));
  }
  if (!any) return std::nullopt;
  if (!line.empty() && line.back() == '\r') line.pop_back();
  return line;
}

}  // namespace

bool IsTerminal(FILE* stream) { return _isatty(_fileno(stream)) != 0; }

std::optional<std::string> ReadPassword(const std::string& prompt) {
  HANDLE in = CreateFileA("CONIN$", GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                          nullptr, OPEN_EXISTING, 0, nullptr);
  if (in == INVALID_HANDLE_VALUE) return std::nullopt;
  DWORD saved = 0;
  if (!GetConsoleMode(in, &saved)) {
    CloseHandle(in);
    return std::nullopt;
  }
  // Echo goes off before the prompt shows.
  SetConsoleMode(in, (saved & ~static_cast<DWORD>(ENABLE_ECHO_INPUT)) | ENABLE_LINE_INPUT);
  std::fputs(prompt.c_str(), stderr);
  std::fflush(stderr);
  std::string password;
  bool ended = true;
  for (;;) {
    char c = 0;
    DWORD n = 0;
    if (!ReadConsoleA(in, &c, 1, &n, nullptr) || n == 0) break;
    ended = false;
    if (c == '\r') continue;
    if (c == '\n') break;
    password.push_back(c);
  }
  SetConsoleMode(in, saved);
  CloseHandle(in);
  std::fputs("\n", stderr);
  if (ended && password.empty()) return std::nullopt;
  return password;
}

void InstallInterruptHandler() { SetConsoleCtrlHandler(&OnConsoleEvent, TRUE); }
bool InterruptRequested() { return g_interrupted.load(); }
void ClearInterrupt() {
  g_interrupted.store(false);
  g_told.store(false);
}

ServerWait::ServerWait() { g_waiting.store(true); }
ServerWait::~ServerWait() { g_waiting.store(false); }

LineEditor::LineEditor() = default;
LineEditor::~LineEditor() = default;

std::optional<std::string> LineEditor::ReadLine(const std::string& prompt) {
  std::fputs(prompt.c_str(), stdout);
  std::fflush(stdout);
  return ReadStreamLine(stdin);
}

// The console keeps its own history of the lines typed at the prompt.
void LineEditor::AddHistory(const std::string& /*line*/) {}

// The console's line input completes nothing.
void LineEditor::SetCompleter(Completer /*completer*/) {}

// Results are written as they come; the console window scrolls back.
std::unique_ptr<Pager> Pager::Start(FILE* /*terminal*/) { return nullptr; }

}  // namespace dbxsql
