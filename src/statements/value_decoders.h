// Decoders from the host row layouts to the client values of the host
// contract, and the byte-order operations both directions share.
//
// Host layouts (all read in place, from any alignment):
//   binary numbers   big-endian two's complement / IEEE 754
//   packed decimal   two digits a byte, high nibble first; the last byte holds
//                    the last digit high and the sign low. n bytes hold 2n - 1
//                    digit positions (an even precision leaves a leading 0).
//   zoned decimal    one digit a byte in the low nibble; the zone (high
//                    nibble) of the last byte is the sign.
//   date/time text   CCSID 37: yyyy-mm-dd, hh.mm.ss, yyyy-mm-dd-hh.mm.ss.ffffff
// A decimal is negative if and only if its sign nibble is 0xD; every other
// sign counts as positive. A zero is always returned as a positive zero.
// The decimal point lies `scale` digits from the right; a negative scale
// counts as 0, and a scale beyond the digit count is allowed (0.00d).
//
// Every routine is pure: no allocation, no exceptions, thread-safe. Routines
// that can fail return ValueStatus and write their output only on kOk.
//
// How ReadValue reads a value at P (HL = HostLength, HS = HostScale,
// Prec = Precision & 0xFF), by requested type and host type; any status
// other than kOk, and any range test that fails, is result 7:
//   fldINT16    3 SwapInt16(P); 2, 20 SwapInt32/64(P) and OutOfRange(16, v);
//               6, 7 PackedToInt32 / ZonedToInt32({P, HL}, HS) and
//               OutOfRange(16, v)
//   fldINT32    3, 2 SwapInt16/32(P); 20 SwapInt64(P) and OutOfRange(32, v);
//               6, 7 PackedToInt32 / ZonedToInt32({P, HL}, HS)
//   fldINT64    3, 2, 20 SwapIntN(P); 6, 7 PackedToInt64 / ZonedToInt64
//   fldFLOAT    4 SwapSingle(P) widened; 5 SwapDouble(P);
//               6, 7 PackedToDouble / ZonedToDouble({P, HL}, HS)
//   fldBCD      6, 7 PackedToBcd / ZonedToBcd({P, HL}, HS, Prec, buffer);
//               20 Int64ToBcd(SwapInt64(P), Prec, buffer)
//   fldDATE     TextToDate({P, HL}, &day); kInvalid raises the conversion
//               failure kInvalidDateEncode
//   fldTIME     TextToTime({P, HL});  fldDATETIME TextToTimeStamp({P, HL})
// The client's buffer need not be aligned: numbers are decoded into a local
// and copied with memcpy; TBcd (alignment 1) may be decoded in place.
#ifndef DBX_STATEMENTS_VALUE_DECODERS_H_
#define DBX_STATEMENTS_VALUE_DECODERS_H_

#include <bit>
#include <cstdint>
#include <cstring>
#include <span>

#include "dbexptarn/dbxtypes.h"

namespace dbx {

// Outcome of a value conversion. Every failure maps to result 7
// (DBXERR_INVALIDXLATION) through StatusResult.
enum class ValueStatus : uint8_t {
  kOk = 0,
  // The value exists but does not fit the requested type or field. Decoders
  // then write nothing; encoders document whether they wrote a cut value.
  kOutOfRange,
  // The input is not a value of its kind (an impossible date, a NaN, a BCD
  // with a nibble above 9, a precision outside 1 to 64). Nothing is written.
  kInvalid,
};

[[nodiscard]] constexpr SQLResult StatusResult(ValueStatus status) noexcept {
  return status == ValueStatus::kOk ? SQLResult{DBXERR_NONE} : SQLResult{DBXERR_INVALIDXLATION};
}

// Message of the conversion failure the caller raises when TextToDate
// reports kInvalid.
inline constexpr const char kInvalidDateEncode[] = "Invalid argument to date encode";

// Lengths of the date, time and time-stamp texts in the host buffers.
inline constexpr size_t kDateTextLength = 10;
inline constexpr size_t kTimeTextLength = 8;
inline constexpr size_t kTimeStampTextLength = 26;

// The most digits a TBcd holds.
inline constexpr int32_t kMaxBcdDigits = 64;

// ---------------------------------------------------------------------------
// Byte order. SwapX(src) loads a big-endian value from 2, 4 or 8 bytes at src;
// SwapX(value, dst) stores value big-endian at dst. Neither needs alignment
// and neither depends on the byte order of the machine.

[[nodiscard]] inline uint16_t LoadBigEndian16(const void* src) noexcept {
  uint8_t b[2];
  std::memcpy(b, src, 2);
  return static_cast<uint16_t>((b[0] << 8) | b[1]);
}
[[nodiscard]] inline uint32_t LoadBigEndian32(const void* src) noexcept {
  uint8_t b[4];
  std::memcpy(b, src, 4);
  return (uint32_t{b[0]} << 24) | (uint32_t{b[1]} << 16) | (uint32_t{b[2]} << 8) | b[3];
}
[[nodiscard]] inline uint64_t LoadBigEndian64(const void* src) noexcept {
  uint8_t b[8];
  std::memcpy(b, src, 8);
  return (uint64_t{b[0]} << 56) | (uint64_t{b[1]} << 48) | (uint64_t{b[2]} << 40) |
         (uint64_t{b[3]} << 32) | (uint64_t{b[4]} << 24) | (uint64_t{b[5]} << 16) |
         (uint64_t{b[6]} << 8) | uint64_t{b[7]};
}
inline void StoreBigEndian16(uint16_t v, void* dst) noexcept {
  const uint8_t b[2] = {static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  std::memcpy(dst, b, 2);
}
inline void StoreBigEndian32(uint32_t v, void* dst) noexcept {
  const uint8_t b[4] = {static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v)};
  std::memcpy(dst, b, 4);
}
inline void StoreBigEndian64(uint64_t v, void* dst) noexcept {
  const uint8_t b[8] = {static_cast<uint8_t>(v >> 56), static_cast<uint8_t>(v >> 48),
                        static_cast<uint8_t>(v >> 40), static_cast<uint8_t>(v >> 32),
                        static_cast<uint8_t>(v >> 24), static_cast<uint8_t>(v >> 16),
                        static_cast<uint8_t>(v >> 8),  static_cast<uint8_t>(v)};
  std::memcpy(dst, b, 8);
}

[[nodiscard]] inline int16_t SwapInt16(const void* src) noexcept {
  return static_cast<int16_t>(LoadBigEndian16(src));
}
[[nodiscard]] inline int32_t SwapInt32(const void* src) noexcept {
  return static_cast<int32_t>(LoadBigEndian32(src));
}
[[nodiscard]] inline int64_t SwapInt64(const void* src) noexcept {
  return static_cast<int64_t>(LoadBigEndian64(src));
}
[[nodiscard]] inline float SwapSingle(const void* src) noexcept {
  return std::bit_cast<float>(LoadBigEndian32(src));
}
[[nodiscard]] inline double SwapDouble(const void* src) noexcept {
  return std::bit_cast<double>(LoadBigEndian64(src));
}
inline void SwapInt16(int16_t value, void* dst) noexcept {
  StoreBigEndian16(static_cast<uint16_t>(value), dst);
}
inline void SwapInt32(int32_t value, void* dst) noexcept {
  StoreBigEndian32(static_cast<uint32_t>(value), dst);
}
inline void SwapInt64(int64_t value, void* dst) noexcept {
  StoreBigEndian64(static_cast<uint64_t>(value), dst);
}
inline void SwapSingle(float value, void* dst) noexcept {
  StoreBigEndian32(std::bit_cast<uint32_t>(value), dst);
}
inline void SwapDouble(double value, void* dst) noexcept {
  StoreBigEndian64(std::bit_cast<uint64_t>(value), dst);
}

// True when value lies outside the signed range of width bits (16 or 32);
// false for any other width.
[[nodiscard]] constexpr bool OutOfRange(int32_t width, int64_t value) noexcept {
  if (width == 16) return value < INT16_MIN || value > INT16_MAX;
  if (width == 32) return value < INT32_MIN || value > INT32_MAX;
  return false;
}

// ---------------------------------------------------------------------------
// Decimals to integers. data is the whole field (its size is the byte count
// for packed, the digit count for zoned). The scale's digits are dropped,
// never rounded (-12.3 gives -12). An empty field reads as 0. A digit nibble
// above 9 is taken at its value, as the host never sends one.
// Returns kOutOfRange, writing nothing, when the integer part does not fit
// the type (a wide DECIMAL read as 32 or 64 bits). For a 16-bit client value
// decode 32 bits and test OutOfRange(16, v).

[[nodiscard]] ValueStatus PackedToInt32(std::span<const uint8_t> data, int32_t scale,
                                        int32_t* out) noexcept;
[[nodiscard]] ValueStatus PackedToInt64(std::span<const uint8_t> data, int32_t scale,
                                        int64_t* out) noexcept;
[[nodiscard]] ValueStatus ZonedToInt32(std::span<const uint8_t> data, int32_t scale,
                                       int32_t* out) noexcept;
[[nodiscard]] ValueStatus ZonedToInt64(std::span<const uint8_t> data, int32_t scale,
                                       int64_t* out) noexcept;

// Decimals to double: the double nearest to the decimal value (correctly
// rounded), so that 0.07 reads as the same double as the literal 0.07 and
// writing the value back to a field of the same scale gives the same digits.
// An empty field reads as 0.
[[nodiscard]] double PackedToDouble(std::span<const uint8_t> data, int32_t scale) noexcept;
[[nodiscard]] double ZonedToDouble(std::span<const uint8_t> data, int32_t scale) noexcept;

// Decimals to TBcd. The result has `precision` digits (raised to `scale` if
// the scale is larger) and the field's scale; the field's digits are aligned
// at the right, so an even precision skips the packed filler nibble. Nibbles
// after the last digit are 0 and a zero is never negative.
// Returns kInvalid for a precision outside 1 to 64, a scale above 63 or a
// digit nibble above 9, and kOutOfRange when a non-zero leading digit of the
// field falls outside the precision; nothing is written then.
[[nodiscard]] ValueStatus PackedToBcd(std::span<const uint8_t> data, int32_t scale,
                                      int32_t precision, TBcd* out) noexcept;
[[nodiscard]] ValueStatus ZonedToBcd(std::span<const uint8_t> data, int32_t scale,
                                     int32_t precision, TBcd* out) noexcept;

// A 64-bit integer as a TBcd of `precision` digits and scale 0 (a BIGINT is
// described with precision 20). kInvalid for a precision outside 1 to 64,
// kOutOfRange when the value has more digits than the precision.
[[nodiscard]] ValueStatus Int64ToBcd(int64_t value, int32_t precision, TBcd* out) noexcept;

// The decimal text of a TBcd: '-' for a negative non-zero value, the
// integer digits without leading zeros (at least one digit), then, when the
// scale is not 0, `separator` and exactly scale digits ("-0.50", "7.000").
// Writes *length characters, no NUL; kInvalid for a Precision above 64 or a
// digit nibble above 9.
inline constexpr size_t kMaxBcdTextLength = 1 + kMaxBcdDigits + 2;  // sign, 0, separator
[[nodiscard]] ValueStatus BcdToText(const TBcd& bcd, char separator,
                                    std::span<char, kMaxBcdTextLength> out,
                                    size_t* length) noexcept;

// ---------------------------------------------------------------------------
// Date and time text in CCSID 37. Fields are read at fixed character
// positions whatever the separators; a field that is not all digits (or lies
// beyond the text) takes its default.

// yyyy-mm-dd to a day number (0001-01-01 = 1). Defaults: year 2000, month 1,
// day 1. kInvalid, writing nothing, for a date outside the calendar (year
// 1 to 9999); the caller raises kInvalidDateEncode.
[[nodiscard]] ValueStatus TextToDate(std::span<const uint8_t> text, int32_t* day) noexcept;

// hh.mm.ss to milliseconds since midnight; fields default to 0 and are not
// range checked (24.00.00 gives 86400000).
[[nodiscard]] int32_t TextToTime(std::span<const uint8_t> text) noexcept;

// yyyy-mm-dd-hh.mm.ss.ffffff to a TSQLTimeStamp, Fractions packed as
// digits 1-3 + digits 4-6 * 65536. Defaults: year 2000, month 1, day 1, the
// rest 0. No field is range checked and no calendar check is made.
[[nodiscard]] TSQLTimeStamp TextToTimeStamp(std::span<const uint8_t> text) noexcept;

}  // namespace dbx

#endif  // DBX_STATEMENTS_VALUE_DECODERS_H_
