#include "stdcall_probe.h"

#include <cstdlib>

#if defined(_WIN64)

namespace dbx::probe {

ProbeResult ProbeCall(const void* function, std::initializer_list<uintptr_t> words) {
  uintptr_t a[16] = {};
  if (words.size() > 16) std::abort();
  size_t i = 0;
  for (uintptr_t w : words) a[i++] = w;
  using Sixteen = uintptr_t (*)(uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t, uintptr_t,
                                uintptr_t, uintptr_t, uintptr_t, uintptr_t);
  // The x64 convention lets a caller pass more arguments than the callee
  // takes; the callee never removes them.
  ProbeResult r;
  r.eax = reinterpret_cast<Sixteen>(const_cast<void*>(function))(
      a[0], a[1], a[2], a[3], a[4], a[5], a[6], a[7], a[8], a[9], a[10], a[11], a[12], a[13],
      a[14], a[15]);
  return r;
}

}  // namespace dbx::probe

#else

// uint32_t DbxProbeRaw(const void* fn, const uint32_t* words, uint32_t count,
//                      int32_t* shift), cdecl. Pushes words[count-1] .. words[0],
// calls fn, measures ESP against its value before the pushes, then restores it.
__asm__(R"(
  .text
  .globl _DbxProbeRaw
  .def _DbxProbeRaw; .scl 2; .type 32; .endef
_DbxProbeRaw:
  pushl %ebp
  movl %esp, %ebp
  pushl %ebx
  pushl %esi
  pushl %edi
  movl 12(%ebp), %esi
  movl 16(%ebp), %ecx
  movl %esp, %ebx
1:
  testl %ecx, %ecx
  jz 2f
  decl %ecx
  pushl (%esi,%ecx,4)
  jmp 1b
2:
  movl 8(%ebp), %eax
  call *%eax
  movl %esp, %ecx
  subl %ebx, %ecx
  negl %ecx
  movl %ebx, %esp
  movl 20(%ebp), %edx
  movl %ecx, (%edx)
  popl %edi
  popl %esi
  popl %ebx
  popl %ebp
  ret
)");

extern "C" uint32_t DbxProbeRaw(const void* function, const uint32_t* words, uint32_t count,
                                int32_t* shift);

namespace dbx::probe {

ProbeResult ProbeCall(const void* function, std::initializer_list<uintptr_t> words) {
  uint32_t a[16] = {};
  if (words.size() > 16) std::abort();
  uint32_t n = 0;
  for (uintptr_t w : words) a[n++] = static_cast<uint32_t>(w);
  ProbeResult r;
  r.eax = DbxProbeRaw(function, a, n, &r.stack_shift);
  return r;
}

}  // namespace dbx::probe

#endif
