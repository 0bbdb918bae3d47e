// Translation of bytes through a 256-byte table (out[i] = table[in[i]]), the
// inner loop of every single-byte text conversion.
//
// Several kernels do the same work; which one runs is chosen once, at the
// first call, from what the processor and the operating system support:
//   kAvx512Vbmi  two 128-byte permutes (vpermi2b) and a blend, 64 bytes a step
//   kAvx2        sixteen 16-byte shuffles (vpshufb) and a blend tree, 32 bytes
//   kScalar      one table load a byte: the kernel of processors without
//                AVX2 and of short texts. (The 16-byte form of the shuffle
//                kernel, SSSE3 or SSE4.1, is no faster than the table, and a
//                processor with SSE2 alone has no byte shuffle at all.)
// Every kernel gives exactly the bytes of the scalar one.
//
// Threads: any thread, any time; the choice is made once and never changes.
#ifndef DBX_PLATFORM_BYTE_TRANSLATE_H_
#define DBX_PLATFORM_BYTE_TRANSLATE_H_

#include <cstddef>
#include <cstdint>

namespace dbx::platform {

enum class ByteKernel : uint8_t { kScalar, kAvx2, kAvx512Vbmi };

// Name of a kernel ("scalar", "avx2", "avx512vbmi").
const char* ByteKernelName(ByteKernel kernel);

// True when this processor runs `kernel` (kScalar always).
bool ByteKernelAvailable(ByteKernel kernel);

// The kernel TranslateBytes uses: the widest available.
ByteKernel ChosenByteKernel();

// out[i] := table[in[i]] for n bytes. `in` and `out` may be the same buffer;
// otherwise they must not overlap.
void TranslateBytes(const uint8_t* table, const uint8_t* in, uint8_t* out, size_t n);

// The same with a named kernel (tests and benchmarks).
// REQUIRES: ByteKernelAvailable(kernel).
void TranslateBytesWith(ByteKernel kernel, const uint8_t* table, const uint8_t* in, uint8_t* out,
                        size_t n);

}  // namespace dbx::platform

#endif  // DBX_PLATFORM_BYTE_TRANSLATE_H_
