// Text conversion through the cache against a plain copy of the same bytes.
//
// The binding is bound to a minimal in-process loader that offers only the
// three cwbNL entries a table build needs, so the figures measure the cache
// and nothing of Client Access.
#include <benchmark/benchmark.h>

#include <cstring>
#include <string_view>
#include <vector>

#include "binding/client_access.h"
#include "binding/conversion_cache.h"
#include "platform/byte_translate.h"
#include "platform/loader.h"

namespace {

using namespace dbx;

cwb_RC CWB_API CreateConverter(uint32_t, uint32_t, cwb_Handle* converter, cwb_Handle, uint32_t,
                               uint32_t, const char*) {
  *converter = 1;
  return 0;
}

cwb_RC CWB_API Convert(cwb_Handle, uint32_t source_length, uint32_t target_length,
                       const char* source, char* target, uint32_t*, uint32_t*, uint32_t* required,
                       cwb_Handle) {
  const uint32_t n = source_length < target_length ? source_length : target_length;
  for (uint32_t i = 0; i < n; ++i) target[i] = static_cast<char>(source[i] ^ 0x55);
  *required = source_length;
  return 0;
}

cwb_RC CWB_API DeleteConverter(cwb_Handle, cwb_Handle) { return 0; }

class ConverterOnlyLoader final : public platform::Loader {
 public:
  platform::LibraryHandle Load(const std::string&) override { return this; }
  void* Lookup(platform::LibraryHandle, const char* name) override {
    const std::string_view n(name);
    if (n == "cwbNL_CreateConverter") return reinterpret_cast<void*>(&CreateConverter);
    if (n == "cwbNL_Convert") return reinterpret_cast<void*>(&Convert);
    if (n == "cwbNL_DeleteConverter") return reinterpret_cast<void*>(&DeleteConverter);
    return nullptr;
  }
  void Free(platform::LibraryHandle) override {}
};

constexpr uint32_t kTextSize = 4096;

struct Texts {
  Texts() : source(kTextSize), target(kTextSize) {
    for (uint32_t i = 0; i < kTextSize; ++i) source[i] = static_cast<char>(0x40 + i % 64);
  }
  std::vector<char> source;
  std::vector<char> target;
};

void Bind() {
  static ConverterOnlyLoader loader;
  static const bool bound = (ClientAccess::LoadClientAccess(loader), true);
  (void)bound;
}

// 4 KiB from `source_ccsid` to 1252 through the converter's entry point.
void ConvertText4KiB(benchmark::State& state, uint32_t source_ccsid) {
  Bind();
  Texts t;
  for (auto _ : state) {
    uint32_t length = 0;
    ClientAccess::ConvertText(kTextSize, t.source.data(), kTextSize, t.target.data(), source_ccsid,
                              1252, length, 0, nullptr);
    benchmark::DoNotOptimize(t.target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTextSize);
}

void BM_ConvertText4KiB(benchmark::State& state) { ConvertText4KiB(state, 37); }
BENCHMARK(BM_ConvertText4KiB);

// The decoders' fast path: the table of a known conversion index.
void BM_ConversionTable4KiB(benchmark::State& state) {
  Bind();
  Texts t;
  const uint8_t* table = ClientAccess::ConversionTable(0);
  if (table == nullptr) {
    state.SkipWithError("no table for 37 -> 1252");
    return;
  }
  for (auto _ : state) {
    const auto* in = reinterpret_cast<const uint8_t*>(t.source.data());
    auto* out = reinterpret_cast<uint8_t*>(t.target.data());
    for (uint32_t i = 0; i < kTextSize; ++i) out[i] = table[in[i]];
    benchmark::DoNotOptimize(t.target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTextSize);
}
BENCHMARK(BM_ConversionTable4KiB);

void BM_Memcpy4KiB(benchmark::State& state) {
  Texts t;
  for (auto _ : state) {
    std::memcpy(t.target.data(), t.source.data(), kTextSize);
    benchmark::DoNotOptimize(t.target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kTextSize);
}
BENCHMARK(BM_Memcpy4KiB);

// Binary columns (CCSID 65535) are copied by the same entry point.
void BM_ConvertTextBinary4KiB(benchmark::State& state) { ConvertText4KiB(state, 65535); }
BENCHMARK(BM_ConvertTextBinary4KiB);

// 64 MiB, far beyond the caches: each kernel of the table lookup against a
// copy of the same bytes, alternated in one run (--benchmark_repetitions
// gives medians). The table is the cache's own 37 -> 1252 entry.
constexpr size_t kLargeText = 64u << 20;

struct LargeTexts {
  LargeTexts() : source(kLargeText), target(kLargeText) {
    for (size_t i = 0; i < kLargeText; ++i) source[i] = static_cast<uint8_t>(i * 2654435761u >> 13);
  }
  std::vector<uint8_t> source;
  std::vector<uint8_t> target;
};

LargeTexts& Large() {
  static LargeTexts texts;
  return texts;
}

void BM_Translate64MiB(benchmark::State& state) {
  Bind();
  const auto kernel = static_cast<platform::ByteKernel>(state.range(0));
  state.SetLabel(platform::ByteKernelName(kernel));
  if (!platform::ByteKernelAvailable(kernel)) {
    state.SkipWithError("kernel not available on this processor");
    return;
  }
  const uint8_t* table = ClientAccess::ConversionTable(0);
  LargeTexts& t = Large();
  for (auto _ : state) {
    platform::TranslateBytesWith(kernel, table, t.source.data(), t.target.data(), kLargeText);
    benchmark::DoNotOptimize(t.target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLargeText);
}

void BM_Memcpy64MiB(benchmark::State& state) {
  LargeTexts& t = Large();
  for (auto _ : state) {
    std::memcpy(t.target.data(), t.source.data(), kLargeText);
    benchmark::DoNotOptimize(t.target.data());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * kLargeText);
}

// Alternated: memcpy, then each kernel, so load changes hit all alike.
BENCHMARK(BM_Memcpy64MiB)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_Translate64MiB)
    ->Arg(static_cast<int>(platform::ByteKernel::kScalar))
    ->Arg(static_cast<int>(platform::ByteKernel::kAvx2))
    ->Arg(static_cast<int>(platform::ByteKernel::kAvx512Vbmi))
    ->Unit(benchmark::kMillisecond);

}  // namespace
