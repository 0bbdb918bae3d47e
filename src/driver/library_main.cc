// The library's start and stop.
//
// Start: the binding module (load and bind Client Access, then the initial
// text conversions), then the driver module. Stop runs them in reverse.
//
// When they run differs by platform. With the ELF loader the start runs when
// the library is loaded (a constructor function) and the stop when it is
// unloaded. On Windows, DllMain runs under the loader lock, inside which
// loading further libraries is documented as a deadlock risk (the Client
// Access libraries have start-up code of their own): DllMain only registers
// the start, which runs once, on the first call of getSQLDriverTARN or of a
// flat export, before that call does anything else. Every result a caller
// can see is the same as with a start at load.
#include "binding/client_access.h"
#include "driver/driver.h"

namespace dbx {
namespace {

void StartLibrary() noexcept {
  try {
    // Binds the nine libraries and their entries, then builds the initial
    // text conversions, in that order.
    ClientAccess::LoadClientAccess();
  } catch (...) {
    // A failure here leaves the binding marked failed (or its cache empty);
    // getSQLDriverTARN and ConInit then refuse, which is the report the
    // host gets. Nothing may escape into the loader.
  }
  StartDriverModule();
}

void StopLibrary() noexcept {
  StopDriverModule();
  try {
    ClientAccess::UnloadClientAccess();
  } catch (...) {
  }
}

}  // namespace
}  // namespace dbx

#if defined(_WIN32)
#include <windows.h>

BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID reserved) {
  if (reason == DLL_PROCESS_ATTACH) dbx::RegisterLibraryStart(&dbx::StartLibrary);
  // The stop runs only when the host unloads the driver (FreeLibrary,
  // reserved is null) after the start has run. At process exit other
  // libraries may already be gone, and Windows advises a DLL to leave its
  // resources to the system then.
  if (reason == DLL_PROCESS_DETACH && reserved == nullptr && dbx::LibraryStarted()) {
    dbx::StopLibrary();
  }
  return TRUE;
}
#else
__attribute__((constructor)) static void DbxLibraryLoad() {
  dbx::RegisterLibraryStart(&dbx::StartLibrary);
  dbx::EnsureLibraryStarted();
}
__attribute__((destructor)) static void DbxLibraryUnload() { dbx::StopLibrary(); }
#endif
