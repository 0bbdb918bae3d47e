// dbxsql: a command-line SQL host for the dbexptarn driver.
//
// It loads the driver by file name at run time and uses only the driver's
// export getSQLDriverTARN and the five dbExpress interfaces, as a dbExpress
// application does.
#if !defined(_WIN32)
#include <sys/stat.h>
#endif

#include <clocale>
#include <cstdio>
#include <cstdlib>
#include <exception>
#include <fstream>
#include <string>
#include <vector>

#include "args.h"
#include "driver_library.h"
#include "session.h"
#include "terminal.h"

namespace {

constexpr int kExitOk = 0;
constexpr int kExitFailed = 1;
constexpr int kExitUsage = 2;
constexpr int kExitNoConnection = 3;

constexpr const char* kPasswordVariable = "DBXSQL_PASSWORD";

// Where a build tree keeps the simulated Client Access libraries.
#if defined(_WIN32)
#define DBXSQL_SIMULATED_LIBRARIES "bin/ of a Windows build tree, beside dbxsql.exe"
#else
#define DBXSQL_SIMULATED_LIBRARIES "lib/ of the build tree, beside bin/dbxsql"
#endif

// The password: the environment, a file, or the terminal without echo. A
// sign-on without a user name follows the system's own default and needs none.
bool ObtainPassword(const dbxsql::Arguments& args, std::string* password) {
  if (args.user.empty()) return true;
  if (const char* env = std::getenv(kPasswordVariable)) {
    *password = env;
    // Nothing started from here needs it.
#if defined(_WIN32)
    _putenv((std::string(kPasswordVariable) + "=").c_str());
#else
    unsetenv(kPasswordVariable);
#endif
    return true;
  }
  if (!args.password_file.empty()) {
#if !defined(_WIN32)
    // (Windows keeps access in the file's ACL, which says nothing in mode bits.)
    struct stat st {};
    if (stat(args.password_file.c_str(), &st) == 0 && (st.st_mode & (S_IRWXG | S_IRWXO)) != 0) {
      std::fprintf(stderr, "warning: %s can be read by other users; make it private (chmod 600)\n",
                   args.password_file.c_str());
    }
#endif
    std::ifstream in(args.password_file);
    if (!in || !std::getline(in, *password)) {
      std::fprintf(stderr, "error: cannot read the password from %s\n", args.password_file.c_str());
      return false;
    }
    if (!password->empty() && password->back() == '\r') password->pop_back();
    return true;
  }
  auto typed = dbxsql::ReadPassword("Password for " + args.user + " on " +
                                    (args.system == "*" ? "the default system" : args.system) +
                                    ": ");
  if (!typed) {
    std::fprintf(stderr,
                 "error: no password for %s: set %s, use --password-file or run on a terminal\n",
                 args.user.c_str(), kPasswordVariable);
    return false;
  }
  *password = std::move(*typed);
  return true;
}

}  // namespace

int Main(int argc, char** argv) {
  std::setlocale(LC_ALL, "");
  std::vector<std::string> raw(argv + 1, argv + argc);
  dbxsql::ParseResult parsed = dbxsql::ParseArguments(raw);
  if (!parsed.error.empty()) {
    std::fprintf(stderr, "dbxsql: %s\n", parsed.error.c_str());
    return kExitUsage;
  }
  dbxsql::Arguments args = std::move(parsed.arguments);
  if (args.help) {
    std::fputs(dbxsql::UsageText().c_str(), stdout);
    return kExitOk;
  }
  if (args.version) {
    std::printf("dbxsql %s\n", DBXSQL_VERSION);
    return kExitOk;
  }

  const std::string driver_path = !args.driver_path.empty() ? args.driver_path
                                  : std::getenv("DBXSQL_DRIVER") != nullptr
                                      ? std::string(std::getenv("DBXSQL_DRIVER"))
                                      : dbxsql::DefaultDriverPath(argv[0]);
  std::string error;
  // Said once and plainly, before the driver lists every entry it lacks.
  const std::vector<std::string> missing = dbxsql::LoadClientAccessLibraries();
  if (!missing.empty()) {
    std::string names;
    for (const auto& m : missing) names += (names.empty() ? "" : ", ") + m;
    std::fprintf(stderr,
                 "error: the Client Access libraries cannot be found (%s): add their directory to "
                 "%s (the simulated ones are in " DBXSQL_SIMULATED_LIBRARIES ")\n",
                 names.c_str(), dbxsql::LibrarySearchVariable());
    return kExitNoConnection;
  }
  auto library = dbxsql::DriverLibrary::Load(driver_path, &error);
  if (!library) {
    std::fprintf(stderr, "error: %s\n", error.c_str());
    return kExitNoConnection;
  }

  const bool stdin_terminal = dbxsql::IsTerminal(stdin);
  const bool prompt = stdin_terminal && (args.sources.empty() || args.interactive);
  // With nothing to run and no terminal, the statements come from standard input.
  if (args.sources.empty() && !stdin_terminal) {
    args.sources.push_back({dbxsql::Source::Kind::kFile, "-"});
  }

  std::string password;
  if (!ObtainPassword(args, &password)) return kExitNoConnection;

  int status = kExitOk;
  {
    dbxsql::SessionStreams streams;
    streams.out_is_terminal = dbxsql::IsTerminal(stdout);
    streams.err_is_terminal = dbxsql::IsTerminal(stderr);
    const std::vector<dbxsql::Source> sources = args.sources;
    const bool quiet = args.quiet;
    const bool stop_on_error = args.stop_on_error;
    dbxsql::Session session(*library, std::move(args), streams);
    if (!session.Prepare() || !session.Connect(std::move(password))) return kExitNoConnection;
    dbxsql::InstallInterruptHandler();
    if (prompt && !quiet) {
      std::fprintf(stderr, "Connected to %s. Type \\help for help, \\quit to leave.\n",
                   session.system_name().c_str());
    }
    for (const auto& source : sources) {
      const bool ok = source.kind == dbxsql::Source::Kind::kFile
                          ? session.RunFile(source.value)
                          : session.RunText(source.value, "");
      if ((!ok && stop_on_error) || session.quit_requested()) break;
    }
    if (prompt && !session.quit_requested() && !(stop_on_error && session.any_failed())) {
      session.Interactive();
    }
    if (session.any_failed()) status = kExitFailed;
  }
  return status;
}

int main(int argc, char** argv) {
  // Every failure inside is reported where it happens; only an exhausted
  // memory can end up here.
  try {
    return Main(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "dbxsql: %s\n", e.what());
  } catch (...) {
    std::fprintf(stderr, "dbxsql: unexpected failure\n");
  }
  return kExitFailed;
}
