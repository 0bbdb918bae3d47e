// The driver DLL never ends the process that loaded it.
//
// The statically linked runtime (the C++ library, the unwinder, winpthread
// and the DLL start-up code) calls abort, exit, _exit, _amsg_exit or
// _assert only in states it cannot recover from: a C++ exception with no
// handler, a corrupt unwind table, a failed thread primitive. Left to the
// C library these end the host without a word. Defined here, inside the
// DLL, they raise a non-continuable structured exception instead, which the
// host's own exception handling sees (a Delphi host reports it as an
// external exception) and which ends the process only if the host handles
// nothing. The driver's own code calls none of them: every interface
// operation and export turns failures into result codes.
//
// Only the driver DLL carries this file; programs keep their C library's.
#if defined(_WIN32)
#include <windows.h>

namespace {

// "DBX" in a customer exception code (bit 29 set).
constexpr DWORD kRuntimeFailure = 0xE0444258;

[[noreturn]] void RaiseRuntimeFailure(ULONG_PTR what) {
  const ULONG_PTR arguments[1] = {what};
  RaiseException(kRuntimeFailure, EXCEPTION_NONCONTINUABLE, 1, arguments);
  // A non-continuable exception does not return; should a handler try to
  // continue, the system raises another one.
  for (;;) Sleep(INFINITE);
}

}  // namespace

extern "C" {

void abort(void) { RaiseRuntimeFailure(1); }
void exit(int) { RaiseRuntimeFailure(2); }
void _exit(int) { RaiseRuntimeFailure(3); }
void _amsg_exit(int) { RaiseRuntimeFailure(4); }
void _assert(const char*, const char*, unsigned) { RaiseRuntimeFailure(5); }

// Code compiled for the DLL C runtime calls _assert through its import
// slot; this slot points it here as well.
#if defined(_WIN64)
void (*dbx_imp_assert)(const char*, const char*, unsigned) __asm__("__imp__assert") = &_assert;
#else
void (*dbx_imp_assert)(const char*, const char*, unsigned) __asm__("__imp___assert") = &_assert;
#endif

}  // extern "C"
#endif
