// Calls a function through a pointer with a list of 32-bit argument words,
// pushed right to left as a Win32 caller pushes them, and reports how far
// the stack pointer moved across the call.
//
// A __stdcall callee removes its own arguments, so the stack pointer is back
// where it was before the arguments went on: the shift is 0. A callee of
// another convention (cdecl leaves them to the caller) shifts it by the
// argument bytes, which a caller compiled for __stdcall would never put
// right: that is the fault this catches, whatever the callee's frame code
// does to hide it from a plain call.
//
// On 64-bit Windows there is one calling convention; the probe passes the
// words as pointer-sized arguments and the shift is always 0.
#ifndef DBX_TESTS_WINDOWS_STDCALL_PROBE_H_
#define DBX_TESTS_WINDOWS_STDCALL_PROBE_H_

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace dbx::probe {

struct ProbeResult {
  uintptr_t eax = 0;       // the return register
  int32_t stack_shift = 0;  // bytes; 0 for a __stdcall callee
};

// Calls `function` with `words` (at most 16). On 32-bit Windows each word is
// one 32-bit stack slot (a 64-bit argument takes two, low word first); on
// 64-bit Windows each word is one pointer-sized argument.
ProbeResult ProbeCall(const void* function, std::initializer_list<uintptr_t> words);

// A word from a pointer.
inline uintptr_t W(const void* p) { return reinterpret_cast<uintptr_t>(p); }

}  // namespace dbx::probe

#endif  // DBX_TESTS_WINDOWS_STDCALL_PROBE_H_
