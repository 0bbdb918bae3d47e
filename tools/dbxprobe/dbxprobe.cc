// dbxprobe: the smallest dbExpress host.
//
// Loads the driver library by file name (by default ../lib/<library> next to
// this program, on Windows dbexptarn.dll beside it, or the path given with
// --driver), takes getSQLDriverTARN by
// name, calls it and reports the result, the driver's answer to option 3
// (eDrvRestrict) and whether it hands out a connection object. When the
// Client Access binding failed, the driver itself writes its report (the
// message box) to standard error.
//
// Exit status: 0 when the driver was obtained, 1 when it refused, 2 when the
// library or its export could not be found or the arguments are wrong.
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <string>
#include <system_error>

#include "dbexptarn/dbxinterfaces.h"
#include "platform/loader.h"

namespace {

using GetDriverProc = SQLResult(DBXAPI*)(const char*, const char*, dbx::ISQLDriver**);

constexpr int32_t kOptionRestrict = 3;

// The directory of the running program, when the platform can tell.
std::filesystem::path ProgramDirectory(const char* argv0) {
  std::error_code error;
#if defined(__linux__)
  std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return self.parent_path();
#endif
  std::filesystem::path given = std::filesystem::absolute(argv0, error);
  return error ? std::filesystem::current_path() : given.parent_path();
}

// The driver's place relative to this program's directory: lib/ of the
// build tree, or on Windows the program's own directory, where Windows
// looks for a program's DLLs first.
std::filesystem::path DefaultRelativePath() {
#if defined(_WIN32)
  return std::filesystem::path("dbexptarn.dll");
#else
  return std::filesystem::path("..") / "lib" / dbx::platform::PlatformLibraryName("dbexptarn.dll");
#endif
}

void Usage() {
  std::fprintf(stderr,
               "usage: dbxprobe [--driver PATH]\n"
               "  Loads the driver library (default: %s beside dbxprobe),\n"
               "  calls getSQLDriverTARN and reports what it answers.\n",
               DefaultRelativePath().string().c_str());
}

}  // namespace

int main(int argc, char** argv) {
  std::string driver_path;
  for (int i = 1; i < argc; ++i) {
    if (std::strcmp(argv[i], "--driver") == 0 && i + 1 < argc) {
      driver_path = argv[++i];
    } else if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
      Usage();
      return 0;
    } else {
      Usage();
      return 2;
    }
  }
  if (driver_path.empty()) {
    driver_path = (ProgramDirectory(argv[0]) / DefaultRelativePath()).lexically_normal().string();
  }

  dbx::platform::Loader& loader = dbx::platform::SystemLoader();
  dbx::platform::LibraryHandle library = loader.Load(driver_path);
  if (library == nullptr) {
    std::fprintf(stderr, "dbxprobe: cannot load the driver library %s\n", driver_path.c_str());
    return 2;
  }
  std::printf("driver library:      %s\n", driver_path.c_str());

  auto get_driver = reinterpret_cast<GetDriverProc>(loader.Lookup(library, "getSQLDriverTARN"));
  if (get_driver == nullptr) {
    std::fprintf(stderr, "dbxprobe: %s does not export getSQLDriverTARN\n", driver_path.c_str());
    loader.Free(library);
    return 2;
  }

  dbx::ISQLDriver* driver = nullptr;
  const SQLResult result = get_driver("", "", &driver);
  std::printf("getSQLDriverTARN:    %u (%s)\n", unsigned{result},
              result == DBXERR_NONE ? "Client Access bound, driver ready"
                                    : "refused: the Client Access binding failed");
  int status = 1;
  if (result == DBXERR_NONE && driver != nullptr) {
    status = 0;
    const SQLResult restrict_set = driver->SetOption(kOptionRestrict, 0);
    int32_t value = 0;
    int16_t length = 0;
    const SQLResult restrict_get =
        driver->GetOption(kOptionRestrict, &value, sizeof value, &length);
    std::printf("option 3 (restrict): SetOption %u, GetOption %u\n", unsigned{restrict_set},
                unsigned{restrict_get});

    dbx::ISQLConnection* connection = nullptr;
    const SQLResult created = driver->getSQLConnection(&connection);
    std::printf("getSQLConnection:    %u (%s)\n", unsigned{created},
                created == DBXERR_NONE ? "connection object created" : "no connection object");
    if (connection != nullptr) connection->Release();
    driver->Release();
  }
  loader.Free(library);
  return status;
}
