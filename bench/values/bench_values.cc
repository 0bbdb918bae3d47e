// Cost of the host value decoders and encoders. Each benchmark converts a
// column of kRows values laid out as in a fetched block; the memcpy
// benchmarks copy the same bytes and are the floor to compare against.
// Run: build/bin/bench_values
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstring>
#include <span>
#include <type_traits>
#include <vector>

#include "statements/value_decoders.h"
#include "statements/value_encoders.h"

namespace dbx {
namespace {

// One iteration of a timed loop converts this many values, so SetCounters multiplies by it. The
// time benchmarks also depend on it: their largest input, 1023 * 84371 = 86311533, stays below the
// 86400000 milliseconds of a day, and a count above 1025 would pass that.
constexpr size_t kRows = 1024;

// kRows host values of `width` bytes each, written by the encoders from
// varied inputs so that digits and signs differ from row to row.
template <class Encode>
std::vector<uint8_t> Column(size_t width, Encode encode) {
  // Sized once and filled with zeros, so a field that an encoder leaves unwritten still has a
  // defined content.
  std::vector<uint8_t> column(kRows * width);
  // Each encoder gets a span of exactly its own field, so the fields lie end to end: with width 5,
  // row 2 occupies bytes 10 to 14. The width must not be 0, as the address of an element is taken.
  for (size_t i = 0; i < kRows; ++i) encode(i, std::span<uint8_t>(&column[i * width], width));
  return column;
}

// Gives the same value for the same row in each run, so that runs compare. Row 1 gives 2654435761
// - 2 * 1000000007 = 654435747; row 3 leaves 963307234 and, being a multiple of 3, comes out
// negative.
int64_t Varied(size_t i) {
  // With a 64-bit size_t the product does not wrap. The remainder is at most 1000000006, so
  // callers can cast the result to int32_t without loss, while a cast to int16_t keeps the low 16
  // bits only: 654435747 becomes -6749.
  const int64_t v = static_cast<int64_t>(i * 2654435761u % 1000000007u);
  return i % 3 == 0 ? -v : v;
}

std::vector<uint8_t> PackedColumn(size_t bytes, int32_t scale) {
  // The digits are written as a whole number, and a decoder's own scale places the decimal point
  // later. The product stays near 1.23e15 at most, well inside int64_t.
  return Column(bytes, [&](size_t i, std::span<uint8_t> field) {
    (void)Int64ToPacked(Varied(i) * 1234567, 0, field);  // fills the wide fields too
    (void)scale;
  });
}

// Zoned decimal spends one byte on each digit, so the digit count is also the field width handed
// to Column.
std::vector<uint8_t> ZonedColumn(size_t digits) {
  return Column(digits, [&](size_t i, std::span<uint8_t> field) {
    (void)Int64ToZoned(Varied(i) * 1234567, 0, field);
  });
}

void SetCounters(benchmark::State& state, size_t width) {
  // Call this after the timed loop: iterations() is 0 before the loop starts and holds the full
  // count once it ends. After 1000 iterations the items are 1024000.
  state.SetItemsProcessed(static_cast<int64_t>(state.iterations() * kRows));
  // The width counted is that of the host field, not of the client type, so a decoder's bytes per
  // second compare directly with BM_Memcpy of the same width.
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * kRows * width));
}

// The floor: the same bytes copied value by value into a client buffer,
// with the width known to the compiler as it is to every decoder.
template <size_t kWidth>
void BM_Memcpy(benchmark::State& state) {
  // The fill value has no effect on the time of a copy; a constant is enough here.
  const std::vector<uint8_t> column(kRows * kWidth, 0x5A);
  std::vector<uint8_t> out(kRows * kWidth);
  for (auto _ : state) {
    for (size_t i = 0; i < kRows; ++i) std::memcpy(&out[i * kWidth], &column[i * kWidth], kWidth);
    // Passing the pointer to DoNotOptimize makes the buffer count as visible from outside, and
    // ClobberMemory then forces the pending writes to memory. Without the pair the compiler could
    // drop copies whose result is never read.
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state, kWidth);
}
// The width is a template argument, so a width used by a new decoder needs a line of its own here
// to have a floor. 2, 4, 5, 8, 9, 15 and 16 match widths written out in the benchmarks below.
BENCHMARK_TEMPLATE(BM_Memcpy, 2);
BENCHMARK_TEMPLATE(BM_Memcpy, 4);
BENCHMARK_TEMPLATE(BM_Memcpy, 5);
BENCHMARK_TEMPLATE(BM_Memcpy, 8);
BENCHMARK_TEMPLATE(BM_Memcpy, 9);
BENCHMARK_TEMPLATE(BM_Memcpy, 10);
BENCHMARK_TEMPLATE(BM_Memcpy, 15);
BENCHMARK_TEMPLATE(BM_Memcpy, 16);
BENCHMARK_TEMPLATE(BM_Memcpy, 26);

// Decodes a column into a client array with `decode(value) -> T`, or with
// `decode(value, T* out)` for the records that a getter writes in place.
template <class T, class Decode>
void RunDecoder(benchmark::State& state, const std::vector<uint8_t>& column, size_t width,
                Decode decode) {
  // Allocated before the loop, so the timing covers the conversions and not the allocation.
  std::vector<T> out(kRows);
  for (auto _ : state) {
    for (size_t i = 0; i < kRows; ++i) {
      // The shape of the lambda picks the branch at compile time, at no cost in the loop. A lambda
      // taking (p, bcd), as in BM_PackedToBcd, writes straight into the array; one taking only p
      // has its result assigned, which includes a conversion to T if the types differ.
      if constexpr (std::is_invocable_v<Decode, const uint8_t*, T*>) {
        decode(&column[i * width], &out[i]);
      } else {
        out[i] = decode(&column[i * width]);
      }
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state, width);
}

void BM_SwapInt16(benchmark::State& state) {
  // The cast wraps the varied value to 16 bits, which still gives both signs and different bytes
  // from row to row.
  const auto column =
      Column(2, [](size_t i, std::span<uint8_t> f) { SwapInt16(int16_t(Varied(i)), f.data()); });
  RunDecoder<int16_t>(state, column, 2, [](const uint8_t* p) { return SwapInt16(p); });
}
BENCHMARK(BM_SwapInt16);

void BM_SwapInt32(benchmark::State& state) {
  const auto column =
      Column(4, [](size_t i, std::span<uint8_t> f) { SwapInt32(int32_t(Varied(i)), f.data()); });
  RunDecoder<int32_t>(state, column, 4, [](const uint8_t* p) { return SwapInt32(p); });
}
BENCHMARK(BM_SwapInt32);

void BM_SwapInt64(benchmark::State& state) {
  // Shifting by 20 spreads the value, up to about 1.05e15, beyond the low four bytes. Shifting a
  // negative value left is well defined from C++20 on, which std::span requires anyway.
  const auto column =
      Column(8, [](size_t i, std::span<uint8_t> f) { SwapInt64(Varied(i) << 20, f.data()); });
  RunDecoder<int64_t>(state, column, 8, [](const uint8_t* p) { return SwapInt64(p); });
}
BENCHMARK(BM_SwapInt64);

void BM_SwapSingle(benchmark::State& state) {
  // Dividing by 7 gives most rows a fraction, so the mantissa bits vary instead of ending in
  // zeros.
  const auto column = Column(
      4, [](size_t i, std::span<uint8_t> f) { SwapSingle(float(Varied(i)) / 7.0f, f.data()); });
  // The array holds double, so the widening from float is part of the measured time.
  RunDecoder<double>(state, column, 4, [](const uint8_t* p) { return double{SwapSingle(p)}; });
}
BENCHMARK(BM_SwapSingle);

void BM_SwapDouble(benchmark::State& state) {
  const auto column =
      Column(8, [](size_t i, std::span<uint8_t> f) { SwapDouble(Varied(i) / 7.0, f.data()); });
  RunDecoder<double>(state, column, 8, [](const uint8_t* p) { return SwapDouble(p); });
}
BENCHMARK(BM_SwapDouble);

// Packed fields: DECIMAL(9,0) in 5 bytes, (15,2) in 8, (31,9) in 16.
void BM_PackedToInt32(benchmark::State& state) {
  const auto column =
      Column(5, [](size_t i, std::span<uint8_t> f) { (void)Int64ToPacked(Varied(i), 0, f); });
  RunDecoder<int32_t>(state, column, 5, [](const uint8_t* p) {
    // Starting from 0 gives the returned value a defined content, since the decoder's result code
    // is discarded.
    int32_t v = 0;
    (void)PackedToInt32({p, 5}, 0, &v);
    return v;
  });
}
BENCHMARK(BM_PackedToInt32);

void BM_PackedToInt64(benchmark::State& state) {
  // The column is written with scale 0 and decoded below with scale 2, so the decoder is measured
  // with a scale that is not zero.
  const auto column = PackedColumn(8, 0);
  RunDecoder<int64_t>(state, column, 8, [](const uint8_t* p) {
    int64_t v = 0;
    (void)PackedToInt64({p, 8}, 2, &v);
    return v;
  });
}
BENCHMARK(BM_PackedToInt64);

void BM_PackedToDouble(benchmark::State& state) {
  // The registration supplies range(0) as the field bytes and range(1) as the scale: {8, 2} means
  // 15 digits with two after the point, {16, 9} means 31 digits with nine.
  const size_t bytes = static_cast<size_t>(state.range(0));
  const int32_t scale = static_cast<int32_t>(state.range(1));
  const auto column = PackedColumn(bytes, scale);
  RunDecoder<double>(state, column, bytes, [&](const uint8_t* p) {
    return PackedToDouble({p, bytes}, scale);
  });
}
BENCHMARK(BM_PackedToDouble)->Args({8, 2})->Args({16, 9});

void BM_PackedToBcd(benchmark::State& state) {
  const size_t bytes = static_cast<size_t>(state.range(0));
  const int32_t scale = static_cast<int32_t>(state.range(1));
  // A packed byte holds two digits, except that the last one gives half its room to the sign: 8
  // bytes hold 15 digits and 16 bytes hold 31.
  const int32_t precision = static_cast<int32_t>(bytes * 2 - 1);
  const auto column = PackedColumn(bytes, scale);
  RunDecoder<TBcd>(state, column, bytes, [&](const uint8_t* p, TBcd* bcd) {
    (void)PackedToBcd({p, bytes}, scale, precision, bcd);
  });
}
BENCHMARK(BM_PackedToBcd)->Args({8, 2})->Args({16, 9});

void BM_ZonedToInt32(benchmark::State& state) {
  const auto column = ZonedColumn(9);
  RunDecoder<int32_t>(state, column, 9, [](const uint8_t* p) {
    int32_t v = 0;
    (void)ZonedToInt32({p, 9}, 0, &v);
    return v;
  });
}
BENCHMARK(BM_ZonedToInt32);

void BM_ZonedToDouble(benchmark::State& state) {
  const auto column = ZonedColumn(15);
  RunDecoder<double>(state, column, 15, [](const uint8_t* p) { return ZonedToDouble({p, 15}, 2); });
}
BENCHMARK(BM_ZonedToDouble);

void BM_ZonedToBcd(benchmark::State& state) {
  const auto column = ZonedColumn(15);
  RunDecoder<TBcd>(state, column, 15, [](const uint8_t* p, TBcd* bcd) {
    (void)ZonedToBcd({p, 15}, 2, 15, bcd);
  });
}
BENCHMARK(BM_ZonedToBcd);

void BM_Int64ToBcd(benchmark::State& state) {
  const auto column =
      Column(8, [](size_t i, std::span<uint8_t> f) { SwapInt64(Varied(i) << 20, f.data()); });
  // The byte swap that loads the integer is timed together with its conversion to TBcd.
  RunDecoder<TBcd>(state, column, 8,
                   [](const uint8_t* p, TBcd* bcd) { (void)Int64ToBcd(SwapInt64(p), 20, bcd); });
}
BENCHMARK(BM_Int64ToBcd);

void BM_TextToDate(benchmark::State& state) {
  // Steps of 37 days change the day, and usually the month, from row to row; the last row is
  // 700000 + 1023 * 37 = 737851. The call to first turns the span of run-time size into the
  // fixed-size one the encoder takes.
  const auto column = Column(kDateTextLength, [](size_t i, std::span<uint8_t> f) {
    (void)DateToText(static_cast<int32_t>(700000 + i * 37), f.first<kDateTextLength>());
  });
  RunDecoder<int32_t>(state, column, kDateTextLength, [](const uint8_t* p) {
    int32_t day = 0;
    (void)TextToDate({p, kDateTextLength}, &day);
    return day;
  });
}
BENCHMARK(BM_TextToDate);

void BM_TextToTime(benchmark::State& state) {
  const auto column = Column(kTimeTextLength, [](size_t i, std::span<uint8_t> f) {
    (void)TimeToText(static_cast<int32_t>(i * 84371), f.first<kTimeTextLength>());
  });
  RunDecoder<int32_t>(state, column, kTimeTextLength, [](const uint8_t* p) {
    return TextToTime({p, kTimeTextLength});
  });
}
BENCHMARK(BM_TextToTime);

void BM_TextToTimeStamp(benchmark::State& state) {
  const auto column = Column(kTimeStampTextLength, [](size_t i, std::span<uint8_t> f) {
    // Days stop at 28 so that the date exists in each month. The last member packs two numbers
    // below 1000 into the low and high 16 bits: row 5 is 1995-06-06 05:05:05 with 5 | 35 << 16 =
    // 2293765.
    const TSQLTimeStamp ts{int16_t(1990 + i % 30),
                           uint16_t(1 + i % 12),
                           uint16_t(1 + i % 28),
                           uint16_t(i % 24),
                           uint16_t(i % 60),
                           uint16_t(i % 59),
                           uint32_t(i % 1000) | uint32_t(i * 7 % 1000) << 16};
    (void)TimeStampToText(ts, f.first<kTimeStampTextLength>());
  });
  RunDecoder<TSQLTimeStamp>(state, column, kTimeStampTextLength, [](const uint8_t* p) {
    return TextToTimeStamp({p, kTimeStampTextLength});
  });
}
BENCHMARK(BM_TextToTimeStamp);

// Encoders: kRows client values written into a parameter buffer.
template <class T, class Encode>
void RunEncoder(benchmark::State& state, const std::vector<T>& values, size_t width,
                Encode encode) {
  std::vector<uint8_t> out(kRows * width);
  for (auto _ : state) {
    // Encoders write through a bare pointer, so each lambda must keep within the width given to
    // RunEncoder; one byte more would run into the next field, or past the buffer on the last row.
    for (size_t i = 0; i < kRows; ++i) encode(values[i], &out[i * width]);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  SetCounters(state, width);
}

std::vector<int64_t> IntegerValues() {
  std::vector<int64_t> v(kRows);
  for (size_t i = 0; i < kRows; ++i) v[i] = Varied(i);
  return v;
}

std::vector<double> DoubleValues() {
  std::vector<double> v(kRows);
  // Two decimals match the scale of 2 used by the double encoders: 654435747 becomes 6544357.47.
  for (size_t i = 0; i < kRows; ++i) v[i] = static_cast<double>(Varied(i)) / 100.0;
  return v;
}

std::vector<TBcd> BcdValues() {
  std::vector<TBcd> v(kRows);
  for (size_t i = 0; i < kRows; ++i) {
    // Eight packed bytes hold 15 digits, which is the precision passed on below. The detour
    // through packed form builds the TBcd with the decoder itself; read at scale 2, the digits
    // 654435747 stand for 6544357.47.
    uint8_t packed[8];
    (void)Int64ToPacked(Varied(i), 0, packed);
    (void)PackedToBcd(packed, 2, 15, &v[i]);
  }
  return v;
}

void BM_SwapInt32Store(benchmark::State& state) {
  RunEncoder(state, IntegerValues(), 4,
             [](int64_t v, uint8_t* p) { SwapInt32(static_cast<int32_t>(v), p); });
}
BENCHMARK(BM_SwapInt32Store);

void BM_Int32ToPacked(benchmark::State& state) {
  RunEncoder(state, IntegerValues(), 5, [](int64_t v, uint8_t* p) {
    // The encoder's return value goes to DoNotOptimize so that the work of producing it is not
    // removed as unused.
    benchmark::DoNotOptimize(Int32ToPacked(static_cast<int32_t>(v), 0, {p, 5}));
  });
}
BENCHMARK(BM_Int32ToPacked);

void BM_Int64ToPacked(benchmark::State& state) {
  RunEncoder(state, IntegerValues(), 8, [](int64_t v, uint8_t* p) {
    // The multiplication, which lengthens the digits to encode, is inside the timed loop.
    benchmark::DoNotOptimize(Int64ToPacked(v * 1234567, 2, {p, 8}));
  });
}
BENCHMARK(BM_Int64ToPacked);

void BM_Int32ToZoned(benchmark::State& state) {
  RunEncoder(state, IntegerValues(), 9, [](int64_t v, uint8_t* p) {
    benchmark::DoNotOptimize(Int32ToZoned(static_cast<int32_t>(v), 0, {p, 9}));
  });
}
BENCHMARK(BM_Int32ToZoned);

void BM_DoubleToPacked(benchmark::State& state) {
  RunEncoder(state, DoubleValues(), 8, [](double v, uint8_t* p) {
    benchmark::DoNotOptimize(DoubleToPacked(v, 2, {p, 8}));
  });
}
BENCHMARK(BM_DoubleToPacked);

void BM_DoubleToZoned(benchmark::State& state) {
  RunEncoder(state, DoubleValues(), 15, [](double v, uint8_t* p) {
    benchmark::DoNotOptimize(DoubleToZoned(v, 2, {p, 15}));
  });
}
BENCHMARK(BM_DoubleToZoned);

void BM_BcdToPacked(benchmark::State& state) {
  RunEncoder(state, BcdValues(), 8, [](const TBcd& v, uint8_t* p) {
    benchmark::DoNotOptimize(BcdToPacked(v, 2, {p, 8}));
  });
}
BENCHMARK(BM_BcdToPacked);

void BM_BcdToZoned(benchmark::State& state) {
  RunEncoder(state, BcdValues(), 15, [](const TBcd& v, uint8_t* p) {
    benchmark::DoNotOptimize(BcdToZoned(v, 2, {p, 15}));
  });
}
BENCHMARK(BM_BcdToZoned);

void BM_BcdToInt64(benchmark::State& state) {
  // TBcd is the client type, so this conversion runs through RunEncoder although its result is an
  // integer. Storing that integer with SwapInt64 fills the 8-byte field and adds a byte swap to
  // the time.
  RunEncoder(state, BcdValues(), 8, [](const TBcd& v, uint8_t* p) {
    int64_t out = 0;
    (void)BcdToInt64(v, &out);
    SwapInt64(out, p);
  });
}
BENCHMARK(BM_BcdToInt64);

void BM_DateToText(benchmark::State& state) {
  std::vector<int32_t> days(kRows);
  for (size_t i = 0; i < kRows; ++i) days[i] = static_cast<int32_t>(700000 + i * 37);
  RunEncoder(state, days, kDateTextLength, [](int32_t d, uint8_t* p) {
    benchmark::DoNotOptimize(
        DateToText(d, std::span<uint8_t, kDateTextLength>(p, kDateTextLength)));
  });
}
BENCHMARK(BM_DateToText);

void BM_TimeToText(benchmark::State& state) {
  std::vector<int32_t> times(kRows);
  for (size_t i = 0; i < kRows; ++i) times[i] = static_cast<int32_t>(i * 84371);
  RunEncoder(state, times, kTimeTextLength, [](int32_t t, uint8_t* p) {
    benchmark::DoNotOptimize(
        TimeToText(t, std::span<uint8_t, kTimeTextLength>(p, kTimeTextLength)));
  });
}
BENCHMARK(BM_TimeToText);

void BM_TimeStampToText(benchmark::State& state) {
  std::vector<TSQLTimeStamp> stamps(kRows);
  for (size_t i = 0; i < kRows; ++i) {
    // The same formula as in BM_TextToTimeStamp, so both directions are measured on equal
    // timestamps.
    stamps[i] = {int16_t(1990 + i % 30),
                 uint16_t(1 + i % 12),
                 uint16_t(1 + i % 28),
                 uint16_t(i % 24),
                 uint16_t(i % 60),
                 uint16_t(i % 59),
                 uint32_t(i % 1000) | uint32_t(i * 7 % 1000) << 16};
  }
  RunEncoder(state, stamps, kTimeStampTextLength, [](const TSQLTimeStamp& ts, uint8_t* p) {
    benchmark::DoNotOptimize(
        TimeStampToText(ts, std::span<uint8_t, kTimeStampTextLength>(p, kTimeStampTextLength)));
  });
}
BENCHMARK(BM_TimeStampToText);

}  // namespace
}  // namespace dbx
