// Binary numbers, packed and zoned decimals, integer and float text.

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <limits>

#include "simulator/common/encoding.h"
#include "simulator/common/encoding_internal.h"

namespace cwbsim {
namespace {

using encoding_internal::IsDigit;
using encoding_internal::TrimBlanks;

// ---- Decimal text ----------------------------------------------------------

// A decimal number as written: digits of the integer and fraction parts
// (views into the text) and a power-of-ten exponent.
struct DecimalText {
  // ParseDecimal sets the sign, fraction and exponent only when the text has them, so it depends
  // on these defaults and needs a fresh object for each number.
  bool negative = false;
  std::string_view int_digits;
  std::string_view frac_digits;
  int64_t exponent = 0;

  size_t size() const { return int_digits.size() + frac_digits.size(); }
  // Treats both parts as one run of digits, integer part first. The index must be below size().
  char DigitAt(size_t i) const {
    return i < int_digits.size() ? int_digits[i] : frac_digits[i - int_digits.size()];
  }
  // Weight (power of ten) of digit i.
  int64_t WeightOf(size_t i) const {
    // In "12.5" the digits have weights 1, 0 and -1; an exponent of 3 raises each by 3. The sizes
    // are cast to signed first because weights may be negative.
    return static_cast<int64_t>(int_digits.size()) - 1 - static_cast<int64_t>(i) + exponent;
  }
  // The digit of weight w (0 when the text has none there).
  int DigitOfWeight(int64_t w) const {
    // The inverse of WeightOf: in "12.5" weight -1 gives index 2, the 5. Returning 0 outside the
    // text is what pads numbers on both sides in the packed, zoned and integer writers.
    const int64_t i = static_cast<int64_t>(int_digits.size()) - 1 + exponent - w;
    if (i < 0 || i >= static_cast<int64_t>(size())) return 0;
    return DigitAt(static_cast<size_t>(i)) - '0';
  }
};

bool ParseDecimal(std::string_view text, DecimalText* out) {
  std::string_view s = TrimBlanks(text);
  size_t i = 0;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
    out->negative = s[i] == '-';
    ++i;
  }
  size_t start = i;
  while (i < s.size() && IsDigit(s[i])) ++i;
  out->int_digits = s.substr(start, i - start);
  if (i < s.size() && s[i] == '.') {
    ++i;
    start = i;
    while (i < s.size() && IsDigit(s[i])) ++i;
    out->frac_digits = s.substr(start, i - start);
  }
  // One digit on either side of the point is enough: "5." and ".5" pass, while "." alone and words
  // such as "NaN" are refused.
  if (out->size() == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      neg = s[i] == '-';
      ++i;
    }
    // An exponent letter must be followed by something, so "1e" and "1e+" fail.
    if (i >= s.size()) return false;
    int64_t e = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      e = e * 10 + (s[i] - '0');
      // Checking inside the loop stops e long before it could overflow, however many digits
      // follow.
      if (e > 100000) return false;  // far beyond any DB2 number
    }
    out->exponent = neg ? -e : e;
  }
  // Anything left after the number makes it invalid.
  return i == s.size();
}

// Checks that the number fits precision - scale integer digits.
bool FitsIntegerDigits(const DecimalText& d, uint32_t integer_digits) {
  // Only nonzero digits count, so "00123" fits three integer digits. The exponent is included:
  // 1.5e3 has its 1 at weight 3 and needs four.
  for (size_t i = 0; i < d.size(); ++i) {
    if (d.DigitAt(i) != '0' && d.WeightOf(i) >= static_cast<int64_t>(integer_digits)) {
      return false;
    }
  }
  return true;
}

// True when some digit survives the truncation to `scale` fraction digits.
bool NonZeroAfterTruncation(const DecimalText& d, uint32_t scale) {
  // Lets the writers avoid a negative zero: "-0.004" at scale 2 has its only nonzero digit at
  // weight -3, so it is stored as plain zero without the minus.
  for (size_t i = 0; i < d.size(); ++i) {
    if (d.DigitAt(i) != '0' && d.WeightOf(i) >= -static_cast<int64_t>(scale)) return true;
  }
  return false;
}

bool NegativeSign(uint8_t nibble) { return nibble == 0xB || nibble == 0xD; }
// Any nibble from A to F counts as a sign; of these only B and D are negative.
bool ValidSign(uint8_t nibble) { return nibble >= 0xA; }

// Digits (most significant first) with the point `scale` from the right ->
// canonical text.
void AppendDecimal(const uint8_t* digits, size_t count, uint32_t scale, bool negative,
                   std::string* out) {
  size_t first = 0;
  // When the field has no more digits than the scale, there is no integer part and the subtraction
  // must not be done, as it would wrap around.
  const size_t int_count = count > scale ? count - scale : 0;
  while (first < int_count && digits[first] == 0) ++first;
  // Zero is tracked over all digits so that a negative sign on a zero value does not produce "-0".
  bool zero = true;
  for (size_t i = 0; i < count; ++i) {
    if (digits[i] != 0) zero = false;
  }
  if (negative && !zero) out->push_back('-');
  // Keeps one digit before the point when all integer digits are zero or there are none, giving
  // "0.50" and not ".50".
  if (first == int_count) out->push_back('0');
  for (size_t i = first; i < int_count; ++i) out->push_back(static_cast<char>('0' + digits[i]));
  if (scale > 0) {
    out->push_back('.');
    // A field with fewer digits than its scale has leading fraction zeros.
    for (size_t pad = count; pad < scale; ++pad) out->push_back('0');
    for (size_t i = int_count; i < count; ++i) out->push_back(static_cast<char>('0' + digits[i]));
  }
}

}  // namespace

// ---- Binary numbers ------------------------------------------------------------

void PutInt16(int16_t v, uint8_t* out) {
  // Big-endian, independent of the machine's own byte order. Shifting the unsigned copy avoids
  // sign extension for negative values.
  const auto u = static_cast<uint16_t>(v);
  out[0] = static_cast<uint8_t>(u >> 8);
  out[1] = static_cast<uint8_t>(u);
}
void PutInt32(int32_t v, uint8_t* out) {
  const auto u = static_cast<uint32_t>(v);
  // The shifts run 24, 16, 8, 0, so the most significant byte comes first.
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(u >> (24 - 8 * i));
}
void PutInt64(int64_t v, uint8_t* out) {
  const auto u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(u >> (56 - 8 * i));
}
void PutFloat(float v, uint8_t* out) {
  // Stores the bit pattern of the float, not its value converted to an integer.
  PutInt32(static_cast<int32_t>(std::bit_cast<uint32_t>(v)), out);
}
void PutDouble(double v, uint8_t* out) {
  PutInt64(static_cast<int64_t>(std::bit_cast<uint64_t>(v)), out);
}
uint16_t GetUint16(const uint8_t* in) { return static_cast<uint16_t>((in[0] << 8) | in[1]); }
uint32_t GetUint32(const uint8_t* in) {
  // The bytes are widened to uint32_t before shifting; as plain int, a high first byte would be
  // shifted into the sign bit.
  return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3];
}
int16_t GetInt16(const uint8_t* in) { return static_cast<int16_t>(GetUint16(in)); }
int32_t GetInt32(const uint8_t* in) { return static_cast<int32_t>(GetUint32(in)); }
int64_t GetInt64(const uint8_t* in) {
  // The first word is the high half and must be 64 bits wide before the shift by 32.
  return static_cast<int64_t>((uint64_t{GetUint32(in)} << 32) | GetUint32(in + 4));
}
float GetFloat(const uint8_t* in) { return std::bit_cast<float>(GetUint32(in)); }
double GetDouble(const uint8_t* in) {
  return std::bit_cast<double>(static_cast<uint64_t>(GetInt64(in)));
}

// ---- Packed and zoned ----------------------------------------------------------

CodecStatus DecimalTextToPacked(std::string_view text, uint32_t precision, uint32_t scale,
                                std::span<uint8_t> out) {
  const uint32_t length = PackedLength(precision);
  if (out.size() < length) return CodecStatus::kBufferTooSmall;
  DecimalText d;
  // The scale test has to come before precision - scale is computed below, because both are
  // unsigned.
  if (precision < 1 || scale > precision || !ParseDecimal(text, &d)) return CodecStatus::kInvalid;
  if (!FitsIntegerDigits(d, precision - scale)) return CodecStatus::kOverflow;
  // The sign is decided after truncation, so a value whose stored digits are all zero gets the
  // positive sign.
  const bool negative = d.negative && NonZeroAfterTruncation(d, scale);
  // The last nibble is the sign. A length of 3 has 5 digit nibbles; with precision 4 the first of
  // them is filler.
  const uint32_t nibbles = 2 * length - 1;  // digit nibbles, the first may be a filler
  for (uint32_t j = 0; j < length; ++j) {
    auto digit = [&](uint32_t nibble) -> uint8_t {
      // Weights fall from left to right and end at -scale. "-12.345" with precision 5 and scale 2
      // in three bytes gives the digits 0 1 2 3 4 and is stored as 01 23 4D; the last 5 is
      // truncated, not rounded.
      const int64_t weight = static_cast<int64_t>(nibbles - 1 - nibble) - scale;
      if (weight >= static_cast<int64_t>(precision - scale)) return 0;
      return static_cast<uint8_t>(d.DigitOfWeight(weight));
    };
    const uint8_t high = digit(2 * j);
    const uint8_t low = 2 * j + 1 < nibbles ? digit(2 * j + 1) : (negative ? 0xD : 0xF);
    out[j] = static_cast<uint8_t>((high << 4) | low);
  }
  return CodecStatus::kOk;
}

CodecStatus DecimalTextToZoned(std::string_view text, uint32_t precision, uint32_t scale,
                               std::span<uint8_t> out) {
  if (out.size() < precision) return CodecStatus::kBufferTooSmall;
  DecimalText d;
  if (precision < 1 || scale > precision || !ParseDecimal(text, &d)) return CodecStatus::kInvalid;
  if (!FitsIntegerDigits(d, precision - scale)) return CodecStatus::kOverflow;
  const bool negative = d.negative && NonZeroAfterTruncation(d, scale);
  for (uint32_t j = 0; j < precision; ++j) {
    const int64_t weight = static_cast<int64_t>(precision - 1 - j) - scale;
    // One byte per digit: zone F in the high half, the digit in the low half.
    out[j] = static_cast<uint8_t>(0xF0 | d.DigitOfWeight(weight));
  }
  // The sign replaces the zone of the last digit only: -123 becomes F1 F2 D3. A positive number
  // keeps its F.
  if (negative) out[precision - 1] = static_cast<uint8_t>(0xD0 | (out[precision - 1] & 0x0F));
  return CodecStatus::kOk;
}

CodecStatus PackedToDecimalText(std::span<const uint8_t> in, uint32_t precision, uint32_t scale,
                                std::string* out) {
  // 32 bytes hold 63 digits and a sign, which fits the array below.
  if (in.empty() || in.size() > 32) return CodecStatus::kInvalid;
  uint8_t digits[64];
  size_t count = 0;
  for (size_t j = 0; j < in.size(); ++j) {
    const uint8_t high = in[j] >> 4, low = in[j] & 0x0F;
    if (high > 9) return CodecStatus::kInvalid;
    digits[count++] = high;
    // The low half of the last byte is the sign and is left out of the digits. It is checked
    // separately below.
    if (j + 1 < in.size()) {
      if (low > 9) return CodecStatus::kInvalid;
      digits[count++] = low;
    }
  }
  const uint8_t sign = in.back() & 0x0F;
  if (!ValidSign(sign)) return CodecStatus::kInvalid;
  (void)precision;
  // The digit count comes from the bytes, so it may include a filler nibble; AppendDecimal drops
  // it with the leading zeros.
  AppendDecimal(digits, count, scale, NegativeSign(sign), out);
  return CodecStatus::kOk;
}

CodecStatus ZonedToDecimalText(std::span<const uint8_t> in, uint32_t scale, std::string* out) {
  if (in.empty() || in.size() > 63) return CodecStatus::kInvalid;
  uint8_t digits[64];
  for (size_t j = 0; j < in.size(); ++j) {
    // The zone half is ignored except in the last byte, where it holds the sign.
    digits[j] = in[j] & 0x0F;
    if (digits[j] > 9) return CodecStatus::kInvalid;
  }
  const uint8_t sign = in.back() >> 4;
  if (!ValidSign(sign)) return CodecStatus::kInvalid;
  AppendDecimal(digits, in.size(), scale, NegativeSign(sign), out);
  return CodecStatus::kOk;
}

// ---- Integers and floats ----------------------------------------------------------

CodecStatus IntegerTextToBinary(std::string_view text, uint32_t width, std::span<uint8_t> out) {
  // An unsupported width is reported with the same status as a short buffer.
  if (out.size() < width || (width != 2 && width != 4 && width != 8)) {
    return CodecStatus::kBufferTooSmall;
  }
  std::string_view s = TrimBlanks(text);
  int64_t value = 0;
  // The engine's booleans, described as SMALLINT.
  if (s == "t" || s == "true") {
    value = 1;
  } else if (s == "f" || s == "false") {
    value = 0;
  } else if (auto r = std::from_chars(s.data(), s.data() + s.size(), value);
             r.ec == std::errc() && r.ptr == s.data() + s.size()) {
    // The engine's integer text: read directly.
  } else {
    // Reached by text that from_chars did not fully take, such as "+5", "12.0" or "1e3", and by
    // integers too large for 64 bits. Whatever value it left behind is overwritten below.
    DecimalText d;
    if (!ParseDecimal(s, &d)) return CodecStatus::kInvalid;
    // Nineteen digits stay below 10^19, which an unsigned 64-bit number can hold, so the loop
    // below cannot wrap.
    if (!FitsIntegerDigits(d, 19)) return CodecStatus::kOverflow;
    uint64_t magnitude = 0;
    // Stops at weight 0, so a fraction is truncated: "12.9" gives 12.
    for (int64_t w = 18; w >= 0; --w)
      magnitude = magnitude * 10 + static_cast<uint64_t>(d.DigitOfWeight(w));
    // The negative range reaches one further than the positive one, to exactly 2^63.
    const uint64_t limit = d.negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (magnitude > limit) return CodecStatus::kOverflow;
    // Negating in unsigned arithmetic lets a magnitude of 2^63 become the smallest int64_t, which
    // a signed negation could not produce without overflow.
    value = d.negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  }
  // The range is checked before the narrowing cast, so a value too large for the column is
  // reported and not cut. Width 8 needs no check.
  switch (width) {
    case 2:
      if (value < std::numeric_limits<int16_t>::min() ||
          value > std::numeric_limits<int16_t>::max())
        return CodecStatus::kOverflow;
      PutInt16(static_cast<int16_t>(value), out.data());
      break;
    case 4:
      if (value < std::numeric_limits<int32_t>::min() ||
          value > std::numeric_limits<int32_t>::max())
        return CodecStatus::kOverflow;
      PutInt32(static_cast<int32_t>(value), out.data());
      break;
    default:
      PutInt64(value, out.data());
      break;
  }
  return CodecStatus::kOk;
}

CodecStatus FloatTextToBinary(std::string_view text, uint32_t width, std::span<uint8_t> out) {
  if (out.size() < width || (width != 4 && width != 8)) return CodecStatus::kBufferTooSmall;
  std::string_view s = TrimBlanks(text);
  // from_chars does not accept a leading plus sign.
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return CodecStatus::kInvalid;
  const char* end = s.data() + s.size();
  // Single precision is parsed directly as float, so the text is rounded once and not first to
  // double and then again.
  if (width == 4) {
    float f = 0;
    auto r = std::from_chars(s.data(), end, f);
    // Tested before the general error so that a number outside the type's range gives overflow,
    // while malformed text gives invalid.
    if (r.ec == std::errc::result_out_of_range) return CodecStatus::kOverflow;
    if (r.ec != std::errc() || r.ptr != end) return CodecStatus::kInvalid;
    PutFloat(f, out.data());
  } else {
    double v = 0;
    auto r = std::from_chars(s.data(), end, v);
    if (r.ec == std::errc::result_out_of_range) return CodecStatus::kOverflow;
    // The second condition refuses trailing characters after a valid number.
    if (r.ec != std::errc() || r.ptr != end) return CodecStatus::kInvalid;
    PutDouble(v, out.data());
  }
  return CodecStatus::kOk;
}

void FloatToText(double value, bool single, std::string* out) {
  // NaN and the infinities are spelled out as words here; the rest goes through to_chars.
  if (std::isnan(value)) {
    out->append("NaN");
    return;
  }
  if (std::isinf(value)) {
    out->append(value < 0 ? "-Infinity" : "Infinity");
    return;
  }
  char buf[64];
  // to_chars gives the shortest text that reads back to the same value. The cast matters for
  // single precision: 0.1 held as a float prints as 0.1, while its widened double would print the
  // extra digits.
  auto r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(value))
                  : std::to_chars(buf, buf + sizeof buf, value);
  out->append(buf, r.ptr);
}

}  // namespace cwbsim
