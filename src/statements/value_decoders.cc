#include "statements/value_decoders.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstddef>
#include <system_error>

#include "statements/date_numbers.h"

namespace dbx {
namespace {

// Digit access over a whole packed field: 2n - 1 digit positions, the sign in
// the last low nibble. REQUIRES for Count, Digit, Negative: !Empty().
struct PackedField {
  std::span<const uint8_t> data;
  bool Empty() const noexcept { return data.empty(); }
  size_t Count() const noexcept { return data.size() * 2 - 1; }
  uint8_t Digit(size_t j) const noexcept {
    const uint8_t b = data[j >> 1];
    return (j & 1) ? b & 0x0F : b >> 4;
  }
  bool Negative() const noexcept { return (data.back() & 0x0F) == 0x0D; }
};

// Digit access over a zoned field: one digit a byte, the sign in the zone of
// the last byte; the other zones are ignored.
struct ZonedField {
  std::span<const uint8_t> data;
  bool Empty() const noexcept { return data.empty(); }
  size_t Count() const noexcept { return data.size(); }
  uint8_t Digit(size_t j) const noexcept { return data[j] & 0x0F; }
  bool Negative() const noexcept { return (data.back() & 0xF0) == 0xD0; }
};

constexpr uint64_t kInt32Positive = INT32_MAX;
constexpr uint64_t kInt32Negative = uint64_t{1} << 31;
constexpr uint64_t kInt64Positive = INT64_MAX;
constexpr uint64_t kInt64Negative = uint64_t{1} << 63;

// The integer part of the field as a magnitude, or kOutOfRange when it
// exceeds the limit for the field's sign. Only the integer digits are read:
// dropping the scale's digits of the magnitude is the same as dividing the
// signed value by 10^scale with truncation toward zero.
template <class Field>
ValueStatus DecodeInteger(const Field& field, int32_t scale, uint64_t positive_limit,
                          uint64_t negative_limit, int64_t* out) noexcept {
  if (field.Empty()) {
    *out = 0;
    return ValueStatus::kOk;
  }
  const size_t count = field.Count();
  const size_t skip = static_cast<size_t>(std::max(scale, 0));
  const size_t integer_digits = count > skip ? count - skip : 0;
  const bool negative = field.Negative();
  const uint64_t limit = negative ? negative_limit : positive_limit;
  uint64_t magnitude = 0;
  for (size_t j = 0; j < integer_digits; ++j) {
    // Once the magnitude passes limit / 10 any further digit overflows; the
    // check also keeps magnitude * 10 + 15 inside 64 bits.
    if (magnitude > limit / 10) return ValueStatus::kOutOfRange;
    magnitude = magnitude * 10 + field.Digit(j);
  }
  if (magnitude > limit) return ValueStatus::kOutOfRange;
  // 0 - magnitude wraps in unsigned arithmetic; the conversion to signed is
  // modular, which also yields INT64_MIN for a magnitude of 2^63.
  *out = static_cast<int64_t>(negative ? uint64_t{0} - magnitude : magnitude);
  return ValueStatus::kOk;
}

template <class Field>
ValueStatus DecodeInt32(const Field& field, int32_t scale, int32_t* out) noexcept {
  int64_t v = 0;
  const ValueStatus status = DecodeInteger(field, scale, kInt32Positive, kInt32Negative, &v);
  if (status == ValueStatus::kOk) *out = static_cast<int32_t>(v);
  return status;
}

// Powers of ten that a double holds exactly.
constexpr double kExactPowersOfTen[] = {1e0,  1e1,  1e2,  1e3,  1e4,  1e5,  1e6,  1e7,
                                        1e8,  1e9,  1e10, 1e11, 1e12, 1e13, 1e14, 1e15,
                                        1e16, 1e17, 1e18, 1e19, 1e20, 1e21, 1e22};
constexpr size_t kMaxExactPower = std::size(kExactPowersOfTen) - 1;
constexpr uint64_t kMaxExactInteger = uint64_t{1} << 53;

// More significant digits than this cannot change the nearest double except
// at an exact tie far beyond any column's precision; longer fields are cut.
constexpr size_t kMaxParsedDigits = 120;

// A digit nibble above 9 is no decimal: accumulate it as it stands, the way
// the integer decoders do, so that such bytes still give a defined number.
template <class Field>
double AccumulateUnchecked(const Field& field, size_t first, size_t scale) noexcept {
  double v = 0.0;
  for (size_t j = first; j < field.Count(); ++j) v = v * 10.0 + field.Digit(j);
  for (size_t i = 0; i < scale; ++i) v /= 10.0;
  return v;
}

template <class Field>
double DecodeDouble(const Field& field, int32_t scale) noexcept {
  if (field.Empty()) return 0.0;
  const size_t count = field.Count();
  const size_t s = static_cast<size_t>(std::max(scale, 0));
  size_t first = 0;
  while (first < count && field.Digit(first) == 0) ++first;
  if (first == count) return 0.0;  // zero, never a negative zero
  const size_t digits = count - first;

  double magnitude = 0.0;
  bool bad_nibble = false;
  uint64_t m = 0;
  if (digits <= 19) {  // 19 digits always fit 64 bits
    for (size_t j = first; j < count; ++j) {
      const uint8_t d = field.Digit(j);
      bad_nibble |= d > 9;
      m = m * 10 + d;
    }
  }
  if (digits <= 19 && !bad_nibble && m <= kMaxExactInteger && s <= kMaxExactPower) {
    // Both operands are exact, so the one division rounds correctly.
    magnitude = static_cast<double>(m) / kExactPowersOfTen[s];
  } else {
    // Let the library round the decimal text "ddd...e-s" correctly.
    char text[kMaxParsedDigits + 24];
    const size_t used = std::min(digits, kMaxParsedDigits);
    for (size_t i = 0; i < used; ++i) {
      const uint8_t d = field.Digit(first + i);
      if (d > 9) return (field.Negative() ? -1.0 : 1.0) * AccumulateUnchecked(field, first, s);
      text[i] = static_cast<char>('0' + d);
    }
    // Digits cut off lower the exponent's distance accordingly.
    const long long exponent = static_cast<long long>(digits - used) - static_cast<long long>(s);
    char* end = text + used;
    *end++ = 'e';
    end = std::to_chars(end, text + sizeof(text), exponent).ptr;
    if (std::from_chars(text, end, magnitude).ec == std::errc::result_out_of_range) {
      // Only an absurd scale or length gets here: underflow reads as 0,
      // overflow as infinity.
      magnitude = exponent > 0 ? HUGE_VAL : 0.0;
    }
  }
  return field.Negative() && magnitude != 0.0 ? -magnitude : magnitude;
}

template <class Field>
ValueStatus DecodeBcd(const Field& field, int32_t scale, int32_t precision, TBcd* out) noexcept {
  if (precision < 1 || precision > kMaxBcdDigits || scale > 63) return ValueStatus::kInvalid;
  const int32_t s = std::max(scale, 0);
  const int32_t p = std::max(precision, s);
  const ptrdiff_t count = field.Empty() ? 0 : static_cast<ptrdiff_t>(field.Count());
  // Field digit j becomes BCD digit j - shift (right-aligned).
  const ptrdiff_t shift = count - p;
  for (ptrdiff_t j = 0; j < shift; ++j) {
    if (field.Digit(static_cast<size_t>(j)) != 0) return ValueStatus::kOutOfRange;
  }
  TBcd bcd{};
  uint8_t any_digit = 0;
  for (ptrdiff_t j = std::max<ptrdiff_t>(shift, 0); j < count; ++j) {
    const uint8_t d = field.Digit(static_cast<size_t>(j));
    if (d > 9) return ValueStatus::kInvalid;
    const ptrdiff_t t = j - shift;
    bcd.Fraction[t >> 1] |= (t & 1) ? d : static_cast<uint8_t>(d << 4);
    any_digit |= d;
  }
  bcd.Precision = static_cast<uint8_t>(p);
  bcd.SignSpecialPlaces = static_cast<uint8_t>(s | (any_digit != 0 && field.Negative() ? 0x80 : 0));
  *out = bcd;
  return ValueStatus::kOk;
}

// Value of text[pos, pos + len) as CCSID-37 digits (0xF0 to 0xF9); fallback
// when the field lies beyond the text or holds anything else. A field cut by
// the end of the text is read as far as it goes.
int32_t TextField(std::span<const uint8_t> text, size_t pos, size_t len,
                  int32_t fallback) noexcept {
  if (pos >= text.size()) return fallback;
  const size_t end = std::min(pos + len, text.size());
  int32_t v = 0;
  for (size_t i = pos; i < end; ++i) {
    const uint8_t c = text[i];
    if (c < 0xF0 || c > 0xF9) return fallback;
    v = v * 10 + (c - 0xF0);
  }
  return v;
}

}  // namespace

ValueStatus PackedToInt32(std::span<const uint8_t> data, int32_t scale, int32_t* out) noexcept {
  return DecodeInt32(PackedField{data}, scale, out);
}

ValueStatus PackedToInt64(std::span<const uint8_t> data, int32_t scale, int64_t* out) noexcept {
  return DecodeInteger(PackedField{data}, scale, kInt64Positive, kInt64Negative, out);
}

ValueStatus ZonedToInt32(std::span<const uint8_t> data, int32_t scale, int32_t* out) noexcept {
  return DecodeInt32(ZonedField{data}, scale, out);
}

ValueStatus ZonedToInt64(std::span<const uint8_t> data, int32_t scale, int64_t* out) noexcept {
  return DecodeInteger(ZonedField{data}, scale, kInt64Positive, kInt64Negative, out);
}

double PackedToDouble(std::span<const uint8_t> data, int32_t scale) noexcept {
  return DecodeDouble(PackedField{data}, scale);
}

double ZonedToDouble(std::span<const uint8_t> data, int32_t scale) noexcept {
  return DecodeDouble(ZonedField{data}, scale);
}

ValueStatus PackedToBcd(std::span<const uint8_t> data, int32_t scale, int32_t precision,
                        TBcd* out) noexcept {
  return DecodeBcd(PackedField{data}, scale, precision, out);
}

ValueStatus ZonedToBcd(std::span<const uint8_t> data, int32_t scale, int32_t precision,
                       TBcd* out) noexcept {
  return DecodeBcd(ZonedField{data}, scale, precision, out);
}

ValueStatus Int64ToBcd(int64_t value, int32_t precision, TBcd* out) noexcept {
  if (precision < 1 || precision > kMaxBcdDigits) return ValueStatus::kInvalid;
  uint64_t magnitude =
      value < 0 ? uint64_t{0} - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
  TBcd bcd{};
  for (int32_t t = precision - 1; t >= 0 && magnitude != 0; --t, magnitude /= 10) {
    const uint8_t d = static_cast<uint8_t>(magnitude % 10);
    bcd.Fraction[t >> 1] |= (t & 1) ? d : static_cast<uint8_t>(d << 4);
  }
  if (magnitude != 0) return ValueStatus::kOutOfRange;
  bcd.Precision = static_cast<uint8_t>(precision);
  bcd.SignSpecialPlaces = value < 0 ? 0x80 : 0;
  *out = bcd;
  return ValueStatus::kOk;
}

ValueStatus BcdToText(const TBcd& bcd, char separator, std::span<char, kMaxBcdTextLength> out,
                      size_t* length) noexcept {
  if (bcd.Precision > kMaxBcdDigits) return ValueStatus::kInvalid;
  const ptrdiff_t precision = bcd.Precision;
  const ptrdiff_t places = bcd.SignSpecialPlaces & 0x3F;
  // Digit k stands for 10^(precision - places - 1 - k); positions outside
  // 0 .. precision - 1 are zeros (a scale above the precision).
  auto digit = [&](ptrdiff_t k) -> uint8_t {
    if (k < 0 || k >= precision) return 0;
    const uint8_t b = bcd.Fraction[k >> 1];
    return (k & 1) ? b & 0x0F : b >> 4;
  };
  bool any_digit = false;
  for (ptrdiff_t k = 0; k < precision; ++k) {
    const uint8_t d = digit(k);
    if (d > 9) return ValueStatus::kInvalid;
    any_digit |= d != 0;
  }
  size_t n = 0;
  if (any_digit && (bcd.SignSpecialPlaces & 0x80) != 0) out[n++] = '-';
  const ptrdiff_t integer_digits = precision - places;
  ptrdiff_t k = 0;
  while (k < integer_digits - 1 && digit(k) == 0) ++k;  // keep the units digit
  if (integer_digits <= 0) {
    out[n++] = '0';
  } else {
    for (; k < integer_digits; ++k) out[n++] = static_cast<char>('0' + digit(k));
  }
  if (places > 0) {
    out[n++] = separator;
    for (ptrdiff_t i = integer_digits; i < precision; ++i) {
      out[n++] = static_cast<char>('0' + digit(i));
    }
  }
  *length = n;
  return ValueStatus::kOk;
}

ValueStatus TextToDate(std::span<const uint8_t> text, int32_t* day) noexcept {
  const int32_t year = TextField(text, 0, 4, 2000);
  const int32_t month = TextField(text, 5, 2, 1);
  const int32_t mday = TextField(text, 8, 2, 1);
  if (!IsValidDate(year, month, mday)) return ValueStatus::kInvalid;
  *day = DayNumber(year, month, mday);
  return ValueStatus::kOk;
}

int32_t TextToTime(std::span<const uint8_t> text) noexcept {
  return TimeNumber(TextField(text, 0, 2, 0), TextField(text, 3, 2, 0), TextField(text, 6, 2, 0));
}

TSQLTimeStamp TextToTimeStamp(std::span<const uint8_t> text) noexcept {
  TSQLTimeStamp ts;
  ts.Year = static_cast<int16_t>(TextField(text, 0, 4, 2000));
  ts.Month = static_cast<uint16_t>(TextField(text, 5, 2, 1));
  ts.Day = static_cast<uint16_t>(TextField(text, 8, 2, 1));
  ts.Hour = static_cast<uint16_t>(TextField(text, 11, 2, 0));
  ts.Minute = static_cast<uint16_t>(TextField(text, 14, 2, 0));
  ts.Second = static_cast<uint16_t>(TextField(text, 17, 2, 0));
  ts.Fractions = PackFractions(static_cast<uint32_t>(TextField(text, 20, 3, 0)),
                               static_cast<uint32_t>(TextField(text, 23, 3, 0)));
  return ts;
}

}  // namespace dbx
