#include "driver_library.h"

#include <filesystem>
#include <system_error>

#include "platform/loader.h"

#if !defined(_WIN32)
#include <dlfcn.h>
#endif

namespace dbxsql {

namespace {

// lib/ of the program's own tree (bin/../lib), or empty where the program's
// file cannot be found.
std::filesystem::path OwnLibraryDirectory() {
#if defined(__linux__)
  std::error_code error;
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) return (self.parent_path() / ".." / "lib").lexically_normal();
#endif
  return {};
}

}  // namespace

std::vector<std::string> LoadClientAccessLibraries() {
  std::vector<std::string> missing;
  const std::filesystem::path own = OwnLibraryDirectory();
  for (const char* dll : {"cwbad.dll", "cwbco.dll", "cwbdb.dll", "cwbnl.dll", "cwbsv.dll",
                          "cwbsy.dll"}) {
    const std::string name = dbx::platform::PlatformLibraryName(dll);
    auto& loader = dbx::platform::SystemLoader();
    // Kept loaded: the driver holds its own loads of the same libraries, and a
    // load by name finds a library already loaded under that name. The
    // program's run path is not enough on its own: it serves only loads made
    // from the program itself, and a loader interposed between (a sanitizer
    // runtime) makes the load its own; so lib/ of the program's tree is tried
    // by its full path after the library path.
    bool loaded = loader.Load(name) != nullptr;
    if (!loaded && !own.empty()) loaded = loader.Load((own / name).string()) != nullptr;
    if (!loaded) missing.push_back(name);
  }
  return missing;
}

const char* LibrarySearchVariable() {
#if defined(_WIN32)
  return "PATH";
#else
  return "LD_LIBRARY_PATH";
#endif
}

std::string DefaultDriverPath(const char* argv0) {
  std::error_code error;
  std::filesystem::path dir;
#if defined(__linux__)
  const std::filesystem::path self = std::filesystem::read_symlink("/proc/self/exe", error);
  if (!error) dir = self.parent_path();
#endif
  if (dir.empty()) {
    const std::filesystem::path given = std::filesystem::absolute(argv0, error);
    dir = error ? std::filesystem::current_path() : given.parent_path();
  }
#if defined(_WIN32)
  // Beside the program, where Windows looks for a program's DLLs first.
  return (dir / "dbexptarn.dll").lexically_normal().string();
#else
  return (dir / ".." / "lib" / dbx::platform::PlatformLibraryName("dbexptarn.dll"))
      .lexically_normal()
      .string();
#endif
}

std::unique_ptr<DriverLibrary> DriverLibrary::Load(const std::string& path, std::string* error) {
  auto& loader = dbx::platform::SystemLoader();
  void* handle = loader.Load(path);
  if (handle == nullptr) {
    std::error_code ec;
    if (!std::filesystem::exists(path, ec)) {
      *error = "the driver library " + path + " does not exist (use --driver PATH)";
    } else {
      *error = "cannot load the driver library " + path;
#if !defined(_WIN32)
      if (const char* why = dlerror()) *error += ": " + std::string(why);
#endif
    }
    return nullptr;
  }
  void* entry = loader.Lookup(handle, "getSQLDriverTARN");
  if (entry == nullptr) {
    loader.Free(handle);
    *error = path + " has no export getSQLDriverTARN: it is not the dbexptarn driver";
    return nullptr;
  }
  return std::unique_ptr<DriverLibrary>(
      new DriverLibrary(handle, reinterpret_cast<GetDriverProc>(entry)));
}

DriverLibrary::~DriverLibrary() { dbx::platform::SystemLoader().Free(handle_); }

SQLResult DriverLibrary::GetDriver(Ref<dbx::ISQLDriver>* driver) const {
  return entry_(nullptr, nullptr, driver->Out());
}

}  // namespace dbxsql
