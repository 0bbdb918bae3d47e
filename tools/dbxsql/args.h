// Command-line arguments of dbxsql.
#ifndef DBXSQL_ARGS_H_
#define DBXSQL_ARGS_H_

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "result_format.h"

namespace dbxsql {

// Where statements come from, in the order given on the command line.
struct Source {
  enum class Kind { kText, kFile };
  Kind kind;
  std::string value;  // SQL text, or a path ("-" = standard input)
};

struct Arguments {
  std::string system = "*";  // "*" = the default system
  std::string user;          // empty: the system's default sign-on
  std::string params;        // keyword parameters (connection option 31)
  std::vector<std::pair<int32_t, std::string>> options;  // connection options before connect
  std::vector<Source> sources;
  std::string driver_path;  // empty: beside the program
  std::string password_file;
  std::optional<uint32_t> client_code_page;
  std::string terminator;  // statement terminator; empty: ";"

  FormatOptions format;
  bool interactive = false;  // prompt after the sources (-i)
  bool timing = false;
  bool stop_on_error = false;
  bool quiet = false;
  bool help = false;
  bool version = false;
};

struct ParseResult {
  Arguments arguments;
  std::string error;  // not empty: the arguments are wrong and this says why
};

[[nodiscard]] ParseResult ParseArguments(const std::vector<std::string>& args);

// The text of --help.
[[nodiscard]] std::string UsageText();

// The client code page named by keyword parameters: the number after the
// comma of SERVERCHARSET=ccsid,codepage (the last such keyword wins), if any.
[[nodiscard]] std::optional<uint32_t> ClientCodePageFromParams(const std::string& params);

}  // namespace dbxsql

#endif  // DBXSQL_ARGS_H_
