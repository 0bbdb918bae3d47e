// The library's start and stop.
//
// Start: the binding module (load and bind Client Access, then the initial
// text conversions), then the driver module. Stop runs them in reverse. Both
// run under the platform's loader lock, so neither may wait on another thread.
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

BOOL WINAPI DllMain(HINSTANCE /*instance*/, DWORD reason, LPVOID /*reserved*/) {
  if (reason == DLL_PROCESS_ATTACH) dbx::StartLibrary();
  if (reason == DLL_PROCESS_DETACH) dbx::StopLibrary();
  return TRUE;
}
#else
__attribute__((constructor)) static void DbxLibraryLoad() { dbx::StartLibrary(); }
__attribute__((destructor)) static void DbxLibraryUnload() { dbx::StopLibrary(); }
#endif
