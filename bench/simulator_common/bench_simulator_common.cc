// Per-value cost of what the simulated host does for every fetched row:
// the engine's text form of a value -> its host bytes. Each iteration
// handles 1024 values; items/s is values per second.

#include <benchmark/benchmark.h>

#include <cstring>
#include <string>
#include <vector>

#include "simulator/common/ccsid.h"
#include "simulator/common/encoding.h"
#include "simulator/common/sql_translate.h"

namespace cwbsim {
namespace {

constexpr int kValues = 1024;

void EncodeColumn(benchmark::State& state, const Db2DeclaredType& type,
                  const std::vector<std::string>& texts) {
  const HostDescription d = DescribeDeclared(type, true, DescribeOptions{});
  TextCodecs codecs;
  const DateTimeFormats formats;
  std::vector<uint8_t> block(static_cast<size_t>(d.RowBytes()) * kValues);
  for (auto _ : state) {
    uint8_t* p = block.data();
    for (int i = 0; i < kValues; ++i) {
      const CodecStatus s = EncodeValue(d, texts[static_cast<size_t>(i) % texts.size()], formats,
                                        codecs, std::span<uint8_t>(p, d.RowBytes()));
      benchmark::DoNotOptimize(s);
      p += d.RowBytes();
    }
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kValues);
}

void BM_EncodeInteger(benchmark::State& s) {
  EncodeColumn(s, {Db2Type::kInteger}, {"12345", "-7", "2147483647", "0"});
}
void BM_EncodeDecimal15_2(benchmark::State& s) {
  EncodeColumn(s, {Db2Type::kDecimal, 0, 15, 2}, {"1234567890123.45", "-0.50", "42.00"});
}
void BM_EncodeNumeric9_0(benchmark::State& s) {
  EncodeColumn(s, {Db2Type::kNumeric, 0, 9, 0}, {"123456789", "-5"});
}
void BM_EncodeDouble(benchmark::State& s) {
  EncodeColumn(s, {Db2Type::kDouble}, {"3.141592653589793", "-1e+20", "0.1"});
}
void BM_EncodeDate(benchmark::State& s) { EncodeColumn(s, {Db2Type::kDate}, {"2004-02-29"}); }
void BM_EncodeTimestamp(benchmark::State& s) {
  EncodeColumn(s, {Db2Type::kTimestamp}, {"2004-02-29 13:45:30.123456", "2000-01-01 00:00:00"});
}
void BM_EncodeChar20_Ccsid37(benchmark::State& s) {
  EncodeColumn(s, {Db2Type::kChar, 20}, {"Hello, World", "ABCDEFGHIJKLMNOPQRST"});
}
void BM_EncodeVarchar50_Ccsid37(benchmark::State& s) {
  EncodeColumn(s, {Db2Type::kVarchar, 50}, {"The quick brown fox jumps over the lazy dog"});
}
void BM_EncodeVarchar50_Ccsid937(benchmark::State& s) {
  EncodeColumn(s, {Db2Type::kVarchar, 50, 0, 0, 937}, {"abc \xE4\xB8\xAD\xE6\x96\x87 def"});
}
BENCHMARK(BM_EncodeInteger);
BENCHMARK(BM_EncodeDecimal15_2);
BENCHMARK(BM_EncodeNumeric9_0);
BENCHMARK(BM_EncodeDouble);
BENCHMARK(BM_EncodeDate);
BENCHMARK(BM_EncodeTimestamp);
BENCHMARK(BM_EncodeChar20_Ccsid37);
BENCHMARK(BM_EncodeVarchar50_Ccsid37);
BENCHMARK(BM_EncodeVarchar50_Ccsid937);

// 4 KB of single-byte text: the table converter against memcpy.
void BM_Convert37To1252_4K(benchmark::State& state) {
  std::string error;
  auto conv = Converter::Create(37, 1252, &error);
  std::vector<uint8_t> in(4096), out(4096);
  for (size_t i = 0; i < in.size(); ++i) in[i] = static_cast<uint8_t>(0x40 + i % 0xBF);
  for (auto _ : state) {
    benchmark::DoNotOptimize(conv->Convert(in, out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 4096);
}
void BM_Memcpy_4K(benchmark::State& state) {
  std::vector<uint8_t> in(4096, 0x41), out(4096);
  for (auto _ : state) {
    std::memcpy(out.data(), in.data(), in.size());
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 4096);
}
void BM_ConvertUtf8To37_4K(benchmark::State& state) {
  std::string error;
  auto conv = Converter::Create(kUtf8Ccsid, 37, &error);
  std::vector<uint8_t> in(4096, 'a'), out(4096);
  for (auto _ : state) {
    benchmark::DoNotOptimize(conv->Convert(in, out));
    benchmark::ClobberMemory();
  }
  state.SetBytesProcessed(state.iterations() * 4096);
}
BENCHMARK(BM_Convert37To1252_4K);
BENCHMARK(BM_Memcpy_4K);
BENCHMARK(BM_ConvertUtf8To37_4K);

// Once per prepare: the driver's index catalog statement.
void BM_TranslateCatalogStatement(benchmark::State& state) {
  const std::string sql =
      "select 1,' ',dbxlib,dbxlfi,dbifil,dbilfl,integer(dbkpos),' ',case dbxunq when 'D' then 1 "
      "when 'U' then 2 when 'V' then 2 else 0 end,dbkord, ' ' from QSYS/QADBIATR, QSYS/QADBKATR, "
      "QSYS/QADBXATR, QSYS/QADBLDEP where dbxlib=dbflib and dbxfil=dbffil and dbfldp=dbilib and "
      "dbffdp=dbifil and dbilib=dbklib and dbifil=dbkfil and dbkfld=dbifld and dbxlib = 'MYLIB'";
  TranslateOptions options;
  options.system_naming = true;
  for (auto _ : state) {
    TranslatedStatement out;
    TranslateError error;
    benchmark::DoNotOptimize(TranslateSql(sql, options, &out, &error));
  }
}
BENCHMARK(BM_TranslateCatalogStatement);

}  // namespace
}  // namespace cwbsim
