// A host of the five interfaces that knows only the installed headers: it
// takes the driver from getSQLDriverTARN and a connection from it. Argument:
// 1 when the Client Access binding is expected to succeed, else 0.
#include <cstdio>
#include <cstdlib>

#include <dbexptarn/dbxinterfaces.h>

int main(int argc, char** argv) {
  const bool bound = argc > 1 && std::atoi(argv[1]) != 0;
  dbx::ISQLDriver* driver = nullptr;
  const SQLResult got = getSQLDriverTARN(nullptr, nullptr, &driver);
  if (got != (bound ? DBXERR_NONE : DBXERR_INVALIDHNDL) || (driver != nullptr) != bound) {
    std::fprintf(stderr, "getSQLDriverTARN: got %d\n", static_cast<int>(got));
    return 1;
  }
  if (driver != nullptr) {
    dbx::ISQLConnection* connection = nullptr;
    if (driver->getSQLConnection(&connection) != DBXERR_NONE || connection == nullptr) {
      std::fprintf(stderr, "getSQLConnection failed\n");
      return 1;
    }
    connection->Release();
    driver->Release();
  }
  std::printf("interface host: getSQLDriverTARN = %d\n", static_cast<int>(got));
  return 0;
}
