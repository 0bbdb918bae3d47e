/*
 * Decodes values in the engine's big-endian binary result format and delivers them either as the
 * engine's text or directly as bytes in a host slot. ChooseBinaryRoute picks a route from the
 * column's types, and EncodeBinaryValue then applies that route to each value. The direct routes
 * copy numbers, build packed or zoned decimals from the numeric's base-10000 groups, or pass date
 * and time counts to the encoders. The remaining pairs of types go through BinaryToText and
 * EncodeValue, using a scratch string that the caller owns. The low-level byte readers check no
 * lengths, so each caller tests the size of the value first.
 */
#include "simulator/common/pg_binary.h"

#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>

#include "simulator/common/encoding_internal.h"

namespace cwbsim {
namespace {

// Reads byte by byte, so the data needs no alignment. The casts to uint8_t matter where char is
// signed: a byte such as 0xFF would otherwise extend its sign into the upper half.
uint16_t Be16(const char* p) {
  return static_cast<uint16_t>((static_cast<uint8_t>(p[0]) << 8) | static_cast<uint8_t>(p[1]));
}

// The high half is widened before the shift; left as uint16_t it would be promoted to int, and a
// set top bit would be shifted into the sign.
uint32_t Be32(const char* p) {
  return (uint32_t{Be16(p)} << 16) | Be16(p + 2);
}

uint64_t Be64(const char* p) { return (uint64_t{Be32(p)} << 32) | Be32(p + 4); }

void AppendInt(int64_t v, std::string* out) {
  char buf[24];
  // The longest int64_t takes 20 characters including the minus, so the conversion cannot run out
  // of room. It writes no terminating zero, which is why r.ptr marks the end.
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  out->append(buf, r.ptr);
}

// Appends `v` with at least `width` digits (zeros in front).
void AppendPadded(int64_t v, int width, std::string* out) {
  char buf[24];
  const auto r = std::to_chars(buf, buf + sizeof buf, v);
  // The width is a minimum: 7 at width 2 gives 07, and a five-digit year at width 4 is not cut.
  // Values must not be negative, or the zeros would land in front of the minus.
  for (int n = static_cast<int>(r.ptr - buf); n < width; ++n) out->push_back('0');
  out->append(buf, r.ptr);
}

void AppendFloat(double v, bool single, std::string* out) {
  if (std::isnan(v)) {
    out->append("NaN");
  } else if (std::isinf(v)) {
    out->append(v < 0 ? "-Infinity" : "Infinity");
  } else {
    char buf[64];
    // Without a precision, to_chars writes the shortest digits that read back to the same value.
    // Narrowing to float first is essential for REAL: 0.1f printed as a double would give
    // 0.10000000149011612 rather than 0.1.
    const auto r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(v))
                          : std::to_chars(buf, buf + sizeof buf, v);
    out->append(buf, r.ptr);
  }
}

using encoding_internal::CivilFromDays;

// Writes only the date and reports the era through *bc, because in a timestamp the BC mark belongs
// after the time. The day count goes to CivilFromDays without any shift.
void AppendDate(int64_t days, bool* bc, std::string* out) {
  int64_t year = 0;
  int month = 0, day = 0;
  CivilFromDays(days, &year, &month, &day);
  *bc = year <= 0;
  // Calendar year 0 is 1 BC, so the year shown is 1 - year: year -43 is written as 0044.
  AppendPadded(*bc ? 1 - year : year, 4, out);
  out->push_back('-');
  AppendPadded(month, 2, out);
  out->push_back('-');
  AppendPadded(day, 2, out);
}

// Microseconds since midnight as HH:MM:SS, with the fraction's significant
// digits when there is one, as the engine writes times.
void AppendTime(int64_t micros, std::string* out) {
  // Takes a count that is not negative. For example 45296500000 splits into 45296 seconds and
  // 500000 microseconds and is written as 12:34:56.5. A full day of 86400000000 comes out as
  // 24:00:00, since the hours are not wrapped.
  const int64_t seconds = micros / 1000000;
  const int64_t fraction = micros % 1000000;
  AppendPadded(seconds / 3600, 2, out);
  out->push_back(':');
  AppendPadded(seconds / 60 % 60, 2, out);
  out->push_back(':');
  AppendPadded(seconds % 60, 2, out);
  if (fraction != 0) {
    char digits[7];
    int64_t f = fraction;
    // Filling from the right keeps the fraction's leading zeros: 1500 microseconds become 001500,
    // and trimming then leaves .0015. A non-zero fraction always has a digit that stops the
    // trimming, so the point is never left bare.
    for (int i = 5; i >= 0; --i, f /= 10) digits[i] = static_cast<char>('0' + f % 10);
    int n = 6;
    while (n > 0 && digits[n - 1] == '0') --n;
    out->push_back('.');
    out->append(digits, static_cast<size_t>(n));
  }
}

// The value starts with four 16-bit fields (group count, weight, sign, display scale), followed by
// groups of four decimal digits, where group i counts for 10000 to the power weight - i. So
// 1234567.89 has the groups 123, 4567 and 8900, weight 1 and scale 2.
CodecStatus NumericToText(std::string_view b, std::string* out) {
  if (b.size() < 8) return CodecStatus::kInvalid;
  const auto ndigits = static_cast<int16_t>(Be16(b.data()));
  const auto weight = static_cast<int16_t>(Be16(b.data() + 2));
  const uint16_t sign = Be16(b.data() + 4);
  const auto dscale = static_cast<int16_t>(Be16(b.data() + 6));
  // The special values are settled before the checks on group count and length, as they have no
  // digits to read.
  if (sign == 0xC000) {
    out->append("NaN");
    return CodecStatus::kOk;
  }
  if (sign == 0xD000 || sign == 0xF000) {
    out->append(sign == 0xF000 ? "-Infinity" : "Infinity");
    return CodecStatus::kOk;
  }
  // The test for a negative group count comes before its conversion to size_t, where a negative
  // number would turn into a huge one. The length must match exactly, which keeps the later group
  // reads inside the value.
  if ((sign != 0x0000 && sign != 0x4000) || ndigits < 0 || dscale < 0 ||
      b.size() != 8 + 2 * static_cast<size_t>(ndigits)) {
    return CodecStatus::kInvalid;
  }
  auto digit = [&](int i) -> int {
    // Groups that are not stored count as zero. 10000 may arrive as the single group 1 with weight
    // 1, and the missing second group supplies 0000. Negative indexes are asked for when the
    // weight is below -1.
    if (i < 0 || i >= ndigits) return 0;
    return static_cast<int16_t>(Be16(b.data() + 8 + 2 * i));
  };
  // All groups are checked before the first character is written, so an invalid value leaves *out
  // as it was.
  for (int i = 0; i < ndigits; ++i) {
    if (digit(i) < 0 || digit(i) > 9999) return CodecStatus::kInvalid;
  }
  if (sign == 0x4000) out->push_back('-');
  if (weight < 0) {
    out->push_back('0');
  } else {
    // Only the leading group goes without padding. The later ones need all four digits: groups 1
    // and 5 with weight 1 mean 10005, not 15.
    AppendInt(digit(0), out);
    for (int i = 1; i <= weight; ++i) AppendPadded(digit(i), 4, out);
  }
  if (dscale > 0) {
    out->push_back('.');
    int written = 0;
    // Starts at the first group after the decimal point. With weight -2, scale 8 and the single
    // group 1234, index -1 gives 0000 and index 0 gives 1234, so the text is 0.00001234.
    for (int i = weight + 1; written < dscale; ++i) {
      int d = digit(i);
      char group[4];
      for (int k = 3; k >= 0; --k, d /= 10) group[k] = static_cast<char>('0' + d % 10);
      // The last group is cut at the display scale: 8900 with two places left adds 89. The scale
      // also decides how many trailing zeros appear, so zero with scale 2 is 0.00.
      const int take = std::min(4, dscale - written);
      out->append(group, static_cast<size_t>(take));
      written += take;
    }
  }
  return CodecStatus::kOk;
}

}  // namespace

// The list must match the cases in BinaryToText. A type added only here would be reported as
// readable and then fail there with kInvalid.
bool ReadsBinary(uint32_t oid) {
  switch (oid) {
    case kOidInt2:
    case kOidInt4:
    case kOidInt8:
    case kOidFloat4:
    case kOidFloat8:
    case kOidNumeric:
    case kOidDate:
    case kOidTime:
    case kOidTimestamp:
    case kOidText:
    case kOidVarchar:
    case kOidBpchar:
      return true;
    default:
      return false;
  }
}

// Each fixed-width type requires its exact length before the bytes are read. Failures are found
// before anything is appended, so *out is empty on kInvalid. The value must not be a view into
// *out, which is cleared first.
CodecStatus BinaryToText(uint32_t oid, std::string_view b, std::string* out) {
  out->clear();
  switch (oid) {
    case kOidInt2:
      if (b.size() != 2) return CodecStatus::kInvalid;
      // The cast to the signed type of the same width brings back the sign: bytes FF FF read as
      // 65535 and become -1. Appending the unsigned value would lose it.
      AppendInt(static_cast<int16_t>(Be16(b.data())), out);
      return CodecStatus::kOk;
    case kOidInt4:
      if (b.size() != 4) return CodecStatus::kInvalid;
      AppendInt(static_cast<int32_t>(Be32(b.data())), out);
      return CodecStatus::kOk;
    case kOidInt8:
      if (b.size() != 8) return CodecStatus::kInvalid;
      AppendInt(static_cast<int64_t>(Be64(b.data())), out);
      return CodecStatus::kOk;
    case kOidFloat4: {
      if (b.size() != 4) return CodecStatus::kInvalid;
      const uint32_t bits = Be32(b.data());
      float f;
      // Copying the bits is the defined way to reinterpret an integer as a floating-point number;
      // a pointer cast would break the aliasing rules.
      std::memcpy(&f, &bits, sizeof f);
      AppendFloat(f, true, out);
      return CodecStatus::kOk;
    }
    case kOidFloat8: {
      if (b.size() != 8) return CodecStatus::kInvalid;
      const uint64_t bits = Be64(b.data());
      double d;
      std::memcpy(&d, &bits, sizeof d);
      AppendFloat(d, false, out);
      return CodecStatus::kOk;
    }
    case kOidNumeric:
      return NumericToText(b, out);
    case kOidDate: {
      if (b.size() != 4) return CodecStatus::kInvalid;
      const auto days = static_cast<int32_t>(Be32(b.data()));
      // The two extreme day counts stand for the infinities and must be caught before the calendar
      // arithmetic. They are written in lower case, unlike those of the float and numeric types.
      if (days == std::numeric_limits<int32_t>::min()) {
        out->append("-infinity");
      } else if (days == std::numeric_limits<int32_t>::max()) {
        out->append("infinity");
      } else {
        bool bc = false;
        AppendDate(days, &bc, out);
        if (bc) out->append(" BC");
      }
      return CodecStatus::kOk;
    }
    case kOidTime: {
      if (b.size() != 8) return CodecStatus::kInvalid;
      const auto micros = static_cast<int64_t>(Be64(b.data()));
      // The upper bound is inclusive, because the engine's time type accepts 24:00:00 as a value.
      if (micros < 0 || micros > int64_t{86400} * 1000000) return CodecStatus::kInvalid;
      AppendTime(micros, out);
      return CodecStatus::kOk;
    }
    case kOidTimestamp: {
      if (b.size() != 8) return CodecStatus::kInvalid;
      const auto micros = static_cast<int64_t>(Be64(b.data()));
      if (micros == std::numeric_limits<int64_t>::min()) {
        out->append("-infinity");
        return CodecStatus::kOk;
      }
      if (micros == std::numeric_limits<int64_t>::max()) {
        out->append("infinity");
        return CodecStatus::kOk;
      }
      constexpr int64_t kDay = int64_t{86400} * 1000000;
      // Division truncates toward zero, so a moment before day zero leaves a negative remainder.
      // For -1 it gives day 0 and rest -1, which the correction turns into day -1 and 86399999999,
      // or 23:59:59.999999 on the day before.
      int64_t days = micros / kDay;
      int64_t rest = micros % kDay;
      if (rest < 0) {
        rest += kDay;
        --days;
      }
      bool bc = false;
      AppendDate(days, &bc, out);
      out->push_back(' ');
      AppendTime(rest, out);
      if (bc) out->append(" BC");
      return CodecStatus::kOk;
    }
    case kOidText:
    case kOidVarchar:
    case kOidBpchar:
      out->assign(b);  // the same bytes in both forms
      return CodecStatus::kOk;
    default:
      return CodecStatus::kInvalid;
  }
}

// Copies only when host type and engine type are the same kind and width. An int2 headed for an
// INTEGER slot is refused, since its two bytes would not fill the four. On false nothing has been
// written.
bool CopyBinary(HostType host_type, uint32_t oid, std::string_view b, std::span<uint8_t> out) {
  size_t width = 0;
  switch (host_type) {
    case HostType::kShort:
      width = oid == kOidInt2 ? 2 : 0;
      break;
    case HostType::kLong:
      width = oid == kOidInt4 ? 4 : 0;
      break;
    case HostType::kBigint:
      width = oid == kOidInt8 ? 8 : 0;
      break;
    case HostType::kFloat:
      width = oid == kOidFloat4 ? 4 : 0;
      break;
    case HostType::kDouble:
      width = oid == kOidFloat8 ? 8 : 0;
      break;
    default:
      break;
  }
  // Zero width marks a pair without a direct copy. Both lengths are checked before memcpy, and
  // bytes of out beyond the width stay untouched.
  if (width == 0 || b.size() != width || out.size() < width) return false;
  std::memcpy(out.data(), b.data(), width);
  return true;
}

namespace {

// A numeric's decimal digits that a DECIMAL(precision, scale) keeps, as the
// text of the value would give them: digits[k] is the digit of weight
// k - scale (k < precision). kOverflow when a non-zero digit lies at or
// above the type's integer digits; *negative when a kept digit is non-zero
// and the value is negative.
CodecStatus NumericDigits(std::string_view b, uint32_t precision, uint32_t scale, uint8_t* digits,
                          bool* negative) {
  // The upper limit keeps the digits inside the callers' 64-byte arrays, and a scale within the
  // precision keeps the count of integer digits from going negative.
  if (precision < 1 || precision > 63 || scale > precision) return CodecStatus::kInvalid;
  if (b.size() < 8) return CodecStatus::kInvalid;
  const auto ndigits = static_cast<int16_t>(Be16(b.data()));
  const auto weight = static_cast<int16_t>(Be16(b.data() + 2));
  const uint16_t sign = Be16(b.data() + 4);
  const auto dscale = static_cast<int16_t>(Be16(b.data() + 6));
  // NaN and the infinities have no decimal form.
  if ((sign != 0x0000 && sign != 0x4000) || ndigits < 0 || dscale < 0 ||
      b.size() != 8 + 2 * static_cast<size_t>(ndigits)) {
    return CodecStatus::kInvalid;
  }
  // Every group is checked before any is read: a bad group after an
  // overflowing one still makes the value no number.
  for (int i = 0; i < ndigits; ++i) {
    const auto group = static_cast<int16_t>(Be16(b.data() + 8 + 2 * i));
    if (group < 0 || group > 9999) return CodecStatus::kInvalid;
  }
  std::memset(digits, 0, precision);
  const int64_t integer_digits = precision - scale;
  // Tracks whether any kept digit is non-zero, so that a value cut to zero loses its sign: -0.004
  // at scale 2 becomes plain 0.
  bool nonzero = false;
  for (int i = 0; i < ndigits; ++i) {
    int group = static_cast<int16_t>(Be16(b.data() + 8 + 2 * i));
    // The group's units digit has weight 4 * (weight - i); the text shows
    // no fraction digit beyond dscale.
    const int64_t units = 4 * (int64_t{weight} - i);
    // Walks a group from its units digit upwards, with w as the power of ten. In 1234567.89 the
    // group 8900 starts at w = -4, so its 9 has weight -2 and its 8 has weight -1; at scale 2 they
    // land in digits[0] and digits[1].
    for (int64_t w = units; group != 0; ++w, group /= 10) {
      const int digit = group % 10;
      // Zeros are skipped because the array is already cleared, and a zero above the type's range
      // must not count as overflow.
      if (digit == 0 || w < -int64_t{dscale}) continue;
      // DECIMAL(5,2) has three integer digits, so the 1 of 1234, with weight 3, overflows. The
      // array may be partly filled by then, and callers discard it.
      if (w >= integer_digits) return CodecStatus::kOverflow;
      // Surplus fraction digits are dropped without rounding: 1.239 at scale 2 keeps 1.23.
      if (w < -static_cast<int64_t>(scale)) continue;  // truncated
      digits[w + scale] = static_cast<uint8_t>(digit);
      nonzero = true;
    }
  }
  *negative = sign == 0x4000 && nonzero;
  return CodecStatus::kOk;
}

CodecStatus NumericToPacked(std::string_view b, uint32_t precision, uint32_t scale,
                            std::span<uint8_t> out) {
  const uint32_t length = PackedLength(precision);
  // Room is checked before the value is decoded, so a short slot is reported even for a malformed
  // numeric. Decoding finishes before the first byte is written, so a failure leaves the slot
  // unchanged.
  if (out.size() < length) return CodecStatus::kBufferTooSmall;
  uint8_t digits[64];
  bool negative = false;
  const CodecStatus cs = NumericDigits(b, precision, scale, digits, &negative);
  if (cs != CodecStatus::kOk) return cs;
  // Nibbles from the right: the sign, then digits of weight -scale upwards;
  // an even precision leaves the first nibble a zero filler.
  uint32_t k = 0;
  // Fills bytes from the last to the first while k climbs from the lowest digit. For -123.45 as
  // DECIMAL(5,2) the digits from the bottom are 5, 4, 3, 2, 1, and the bytes become 5D, 34 and 12,
  // stored as 12 34 5D.
  for (uint32_t j = length; j-- > 0;) {
    uint8_t low, high;
    if (j == length - 1) {
      low = negative ? 0xD : 0xF;
    } else {
      low = k < precision ? digits[k] : 0;
      ++k;
    }
    // With an even precision the digits run out at the first byte's high half: 1234 at precision 4
    // is stored as 01 23 4F.
    high = k < precision ? digits[k] : 0;
    ++k;
    out[j] = static_cast<uint8_t>((high << 4) | low);
  }
  return CodecStatus::kOk;
}

CodecStatus NumericToZoned(std::string_view b, uint32_t precision, uint32_t scale,
                           std::span<uint8_t> out) {
  if (out.size() < precision) return CodecStatus::kBufferTooSmall;
  uint8_t digits[64];
  bool negative = false;
  const CodecStatus cs = NumericDigits(b, precision, scale, digits, &negative);
  if (cs != CodecStatus::kOk) return cs;
  for (uint32_t j = 0; j < precision; ++j) {
    // The array holds the lowest digit first and the slot the highest, hence the reversed index.
    // Each digit takes one byte with F in its upper half.
    out[j] = static_cast<uint8_t>(0xF0 | digits[precision - 1 - j]);
  }
  // The sign lives in the upper half of the last byte, so it is set after the loop: -123.45 at
  // scale 2 becomes F1 F2 F3 F4 D5. The index is valid because NumericDigits has refused a
  // precision of 0.
  if (negative) out[precision - 1] = static_cast<uint8_t>(0xD0 | (out[precision - 1] & 0x0F));
  return CodecStatus::kOk;
}

// In DB2 type numbers the odd value is the nullable variant, so clearing the low bit lets 385
// match the case for 384.
uint16_t BaseSqlType(const HostDescription& d) { return static_cast<uint16_t>(d.sql_type & ~1u); }

}  // namespace

BinaryRoute ChooseBinaryRoute(const HostDescription& desc, uint32_t oid) {
  // Tested before the host type, so a text value takes this route whatever the slot is, numbers
  // and dates included.
  if (oid == kOidText || oid == kOidVarchar || oid == kOidBpchar) return BinaryRoute::kText;
  switch (desc.host_type) {
    case HostType::kShort:
      // The kCopy pairs here must agree with those in CopyBinary; a pair accepted only here would
      // make every value of the column kInvalid.
      return oid == kOidInt2 ? BinaryRoute::kCopy : BinaryRoute::kViaText;
    case HostType::kLong:
      return oid == kOidInt4 ? BinaryRoute::kCopy : BinaryRoute::kViaText;
    case HostType::kBigint:
      return oid == kOidInt8 ? BinaryRoute::kCopy : BinaryRoute::kViaText;
    case HostType::kFloat:
      return oid == kOidFloat4 ? BinaryRoute::kCopy : BinaryRoute::kViaText;
    case HostType::kDouble:
      return oid == kOidFloat8 ? BinaryRoute::kCopy : BinaryRoute::kViaText;
    case HostType::kPacked:
      return oid == kOidNumeric ? BinaryRoute::kPacked : BinaryRoute::kViaText;
    case HostType::kZoned:
      return oid == kOidNumeric ? BinaryRoute::kZoned : BinaryRoute::kViaText;
    case HostType::kString:
      // Dates and times are CHAR slots of their SQL type (as EncodeValue reads them).
      if (desc.ccsid == kBinaryCcsid) return BinaryRoute::kViaText;
      // A direct route needs the slot's SQL type and the engine type to agree. A date going into
      // an ordinary character slot or a timestamp slot is converted through its text.
      switch (BaseSqlType(desc)) {
        case 384:
          return oid == kOidDate ? BinaryRoute::kDate : BinaryRoute::kViaText;
        case 388:
          return oid == kOidTime ? BinaryRoute::kTime : BinaryRoute::kViaText;
        case 392:
          return oid == kOidTimestamp ? BinaryRoute::kTimestamp : BinaryRoute::kViaText;
        default:
          return BinaryRoute::kViaText;
      }
    default:
      return BinaryRoute::kViaText;
  }
}

CodecStatus EncodeBinaryValue(BinaryRoute route, const HostDescription& desc, uint32_t oid,
                              std::string_view b, const DateTimeFormats& formats,
                              TextCodecs& codecs, std::span<uint8_t> out, std::string* scratch) {
  // Direct routes need the whole slot and are narrowed to exactly its size, so they cannot reach
  // the next column. The two text routes pass out on unchanged to EncodeValue.
  if (route != BinaryRoute::kViaText && route != BinaryRoute::kText) {
    if (out.size() < desc.RowBytes()) return CodecStatus::kBufferTooSmall;
    out = out.first(desc.RowBytes());
  }
  switch (route) {
    case BinaryRoute::kCopy:
      // A value of the wrong width is not one of its type.
      return CopyBinary(desc.host_type, oid, b, out) ? CodecStatus::kOk : CodecStatus::kInvalid;
    case BinaryRoute::kPacked:
      return NumericToPacked(b, desc.precision, desc.scale, out);
    case BinaryRoute::kZoned:
      return NumericToZoned(b, desc.precision, desc.scale, out);
    case BinaryRoute::kDate:
      // Be32 reads four bytes without checking, so the length test has to come first; the time and
      // timestamp cases do the same for eight.
      if (b.size() != 4) return CodecStatus::kInvalid;
      return EncodeDateDays(static_cast<int32_t>(Be32(b.data())), formats, out);
    case BinaryRoute::kTime:
      if (b.size() != 8) return CodecStatus::kInvalid;
      return EncodeTimeMicros(static_cast<int64_t>(Be64(b.data())), formats, out);
    case BinaryRoute::kTimestamp:
      if (b.size() != 8) return CodecStatus::kInvalid;
      return EncodeTimestampMicros(static_cast<int64_t>(Be64(b.data())), out);
    case BinaryRoute::kText:
      // The bytes already are the text, so they go to the encoder without a copy into scratch.
      return EncodeValue(desc, b, formats, codecs, out);
    case BinaryRoute::kViaText:
      break;
  }
  // The fallback for all other pairs: an int4 of 42 bound for a packed slot becomes the text 42
  // and is then encoded as such. Each use overwrites *scratch, so one string can serve many
  // values, and a value that cannot be read returns before out is touched.
  const CodecStatus cs = BinaryToText(oid, b, scratch);
  if (cs != CodecStatus::kOk) return cs;
  return EncodeValue(desc, *scratch, formats, codecs, out);
}

}  // namespace cwbsim
