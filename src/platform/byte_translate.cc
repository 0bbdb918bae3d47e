#include "platform/byte_translate.h"

#include <cstring>
#include <initializer_list>

#if defined(__x86_64__) || defined(__i386__)
#define DBX_X86_KERNELS 1
#include <immintrin.h>
#endif

namespace dbx::platform {
namespace {

void TranslateScalar(const uint8_t* table, const uint8_t* in, uint8_t* out, size_t n) {
  // Eight bytes are read and written at a time: fewer memory operations, and
  // the compiler need not assume a stored byte changes the table or `n`.
  size_t i = 0;
  for (; i + 8 <= n; i += 8) {
    uint8_t group[8];
    std::memcpy(group, in + i, 8);
    for (uint8_t& b : group) b = table[b];
    std::memcpy(out + i, group, 8);
  }
  for (; i < n; ++i) out[i] = table[in[i]];
}

#if defined(DBX_X86_KERNELS)

// The shuffle kernel looks a byte x up in the sixteen 16-byte slices
// of the table. A shuffle of slice h with x as index gives slice[x & 15],
// or 0 when bit 7 of x is set; so slice h of the lower half, indexed by x,
// and slice h of the upper half, indexed by x ^ 0x80, ORed together, give
// the entry for x among the eight whose bits 4 to 6 equal h. Three rounds of
// blends then pick among those eight by bits 4, 5 and 6 of x: a 16-bit left
// shift by 3, 2 and 1 brings each byte's own bit into its sign bit, which is
// what the blend reads.

#define DBX_INLINE_FOR(isa) __attribute__((target(isa), always_inline)) inline

DBX_INLINE_FOR("avx2") __m256i LookupAvx2(const __m256i* slices, __m256i x) {
  const __m256i xh = _mm256_xor_si256(x, _mm256_set1_epi8(static_cast<char>(0x80)));
  __m256i c[8];
  for (int h = 0; h < 8; ++h) {
    c[h] =
        _mm256_or_si256(_mm256_shuffle_epi8(slices[h], x), _mm256_shuffle_epi8(slices[8 + h], xh));
  }
  const __m256i m4 = _mm256_slli_epi16(x, 3);
  for (int k = 0; k < 4; ++k) c[k] = _mm256_blendv_epi8(c[2 * k], c[2 * k + 1], m4);
  const __m256i m5 = _mm256_slli_epi16(x, 2);
  for (int k = 0; k < 2; ++k) c[k] = _mm256_blendv_epi8(c[2 * k], c[2 * k + 1], m5);
  return _mm256_blendv_epi8(c[0], c[1], _mm256_slli_epi16(x, 1));
}

__attribute__((target("avx2"))) void TranslateAvx2(const uint8_t* table, const uint8_t* in,
                                                   uint8_t* out, size_t n) {
  constexpr size_t kStep = 32;
  if (n < kStep) {
    TranslateScalar(table, in, out, n);
    return;
  }
  __m256i slices[16];
  for (int s = 0; s < 16; ++s) {
    slices[s] = _mm256_broadcastsi128_si256(
        _mm_loadu_si128(reinterpret_cast<const __m128i*>(table + 16 * s)));
  }
  const __m256i last = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + n - kStep));
  for (size_t i = 0; i + kStep <= n; i += kStep) {
    const __m256i x = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), LookupAvx2(slices, x));
  }
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + n - kStep), LookupAvx2(slices, last));
}

DBX_INLINE_FOR("avx512f,avx512bw,avx512vbmi")
__m512i LookupAvx512(__m512i t0, __m512i t1, __m512i t2, __m512i t3, __m512i x) {
  const __m512i low = _mm512_permutex2var_epi8(t0, x, t1);
  const __m512i high = _mm512_permutex2var_epi8(t2, x, t3);
  return _mm512_mask_blend_epi8(_mm512_movepi8_mask(x), low, high);
}

// vpermi2b looks 64 bytes up in 128 table bytes at once (bits 0 to 6 of each
// index); two of them cover both halves and bit 7 picks between them. The
// tail is a masked load and store, so every length takes the same path.
__attribute__((target("avx512f,avx512bw,avx512vbmi"))) void TranslateAvx512Vbmi(
    const uint8_t* table, const uint8_t* in, uint8_t* out, size_t n) {
  constexpr size_t kStep = 64;
  const __m512i t0 = _mm512_loadu_si512(table);
  const __m512i t1 = _mm512_loadu_si512(table + 64);
  const __m512i t2 = _mm512_loadu_si512(table + 128);
  const __m512i t3 = _mm512_loadu_si512(table + 192);
  size_t i = 0;
  for (; i + kStep <= n; i += kStep) {
    _mm512_storeu_si512(out + i, LookupAvx512(t0, t1, t2, t3, _mm512_loadu_si512(in + i)));
  }
  if (i < n) {
    const __mmask64 m = (uint64_t{1} << (n - i)) - 1;  // n - i < 64
    _mm512_mask_storeu_epi8(out + i, m,
                            LookupAvx512(t0, t1, t2, t3, _mm512_maskz_loadu_epi8(m, in + i)));
  }
}

bool Supports(ByteKernel kernel) {
  __builtin_cpu_init();
  switch (kernel) {
    case ByteKernel::kScalar:
      return true;
    case ByteKernel::kAvx2:
      return __builtin_cpu_supports("avx2");
    case ByteKernel::kAvx512Vbmi:
      return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
             __builtin_cpu_supports("avx512vbmi");
  }
  return false;
}

#else

bool Supports(ByteKernel kernel) { return kernel == ByteKernel::kScalar; }

#endif

ByteKernel Choose() {
  for (ByteKernel k : {ByteKernel::kAvx512Vbmi, ByteKernel::kAvx2}) {
    if (Supports(k)) return k;
  }
  return ByteKernel::kScalar;
}

// Texts shorter than this are cheaper one byte at a time than with the
// vector kernels' table set-up.
constexpr size_t kVectorMinimum = 16;

}  // namespace

const char* ByteKernelName(ByteKernel kernel) {
  switch (kernel) {
    case ByteKernel::kScalar:
      return "scalar";
    case ByteKernel::kAvx2:
      return "avx2";
    case ByteKernel::kAvx512Vbmi:
      return "avx512vbmi";
  }
  return "?";
}

bool ByteKernelAvailable(ByteKernel kernel) { return Supports(kernel); }

ByteKernel ChosenByteKernel() {
  static const ByteKernel chosen = Choose();
  return chosen;
}

void TranslateBytesWith(ByteKernel kernel, const uint8_t* table, const uint8_t* in, uint8_t* out,
                        size_t n) {
  switch (kernel) {
#if defined(DBX_X86_KERNELS)
    case ByteKernel::kAvx2:
      TranslateAvx2(table, in, out, n);
      return;
    case ByteKernel::kAvx512Vbmi:
      TranslateAvx512Vbmi(table, in, out, n);
      return;
#endif
    default:
      TranslateScalar(table, in, out, n);
      return;
  }
}

void TranslateBytes(const uint8_t* table, const uint8_t* in, uint8_t* out, size_t n) {
  if (n < kVectorMinimum) {
    TranslateScalar(table, in, out, n);
    return;
  }
  TranslateBytesWith(ChosenByteKernel(), table, in, out, n);
}

}  // namespace dbx::platform
