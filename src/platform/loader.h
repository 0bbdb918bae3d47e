// Loading shared libraries and looking up their entry points by name.
//
// The binding reaches Client Access only through a Loader, so that unit tests
// can put a scripted fake in place of the operating system's loader.
#ifndef DBX_PLATFORM_LOADER_H_
#define DBX_PLATFORM_LOADER_H_

#include <string>
#include <string_view>

namespace dbx::platform {

// An opaque library handle; nullptr names no library.
using LibraryHandle = void*;

class Loader {
 public:
  virtual ~Loader() = default;

  // Loads the library `file_name` (already in the platform's form, see
  // PlatformLibraryName). Returns nullptr when it cannot be loaded.
  virtual LibraryHandle Load(const std::string& file_name) = 0;

  // The address of the exported entry `name` of `lib`, or nullptr when absent.
  // REQUIRES: lib was returned by Load and has not been freed.
  virtual void* Lookup(LibraryHandle lib, const char* name) = 0;

  // Releases one load of `lib`. REQUIRES: lib was returned by Load.
  virtual void Free(LibraryHandle lib) = 0;
};

// The operating system's loader (LoadLibrary/GetProcAddress/FreeLibrary on
// Windows, dlopen/dlsym/dlclose elsewhere). Thread-safe; lives for the process.
Loader& SystemLoader();

// Maps a Client Access file name to the platform's: "cwbdb.dll" stays
// "cwbdb.dll" on Windows and becomes "libcwbdb.so" elsewhere. The result is a
// bare name, found through the loader's normal search path.
std::string PlatformLibraryName(std::string_view dll_name);

}  // namespace dbx::platform

#endif  // DBX_PLATFORM_LOADER_H_
