// What the ABI tests know about the library: the names its public headers
// promise, and the names its dynamic symbol table actually holds.
#ifndef DBX_TESTS_ABI_ABI_SYMBOLS_H_
#define DBX_TESTS_ABI_ABI_SYMBOLS_H_

#include <cstdio>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

namespace dbx::abi {

// The functions the flat header declares, read from the header itself.
inline std::set<std::string> FlatHeaderNames() {
  std::ifstream in(DBX_FLAT_HEADER);
  std::stringstream text;
  text << in.rdbuf();
  const std::string header = text.str();
  static const std::regex kDeclaration(R"(DBXAPI\s+(\w+)\s*\()");
  std::set<std::string> names;
  for (std::sregex_iterator it(header.begin(), header.end(), kDeclaration), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

// Symbol names (without version suffix) that nm lists for the library with
// the given options, e.g. "--defined-only".
inline std::set<std::string> LibrarySymbols(const std::string& nm_options) {
  const std::string command =
      std::string("'") + DBX_NM + "' -D " + nm_options + " '" + DBX_DRIVER_LIBRARY + "'";
  std::set<std::string> names;
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return names;
  char line[1024];
  while (std::fgets(line, sizeof line, pipe) != nullptr) {
    std::istringstream fields(line);
    std::string field, last;
    while (fields >> field) last = field;
    const size_t at = last.find('@');
    if (at != std::string::npos) last.resize(at);
    if (!last.empty()) names.insert(last);
  }
  pclose(pipe);
  return names;
}

}  // namespace dbx::abi

#endif  // DBX_TESTS_ABI_ABI_SYMBOLS_H_
