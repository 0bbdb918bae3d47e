// Encoders from client values to the host parameter layouts (the layouts
// are described in value_decoders.h, whose byte-order operations SwapInt16 ...
// SwapDouble store binary numbers big-endian).
//
// Decimal encoders write the whole target field: every digit position, and
// the sign F for positive or zero, D for negative (a value whose written
// digits are all zero is written positive). Digits below the field's last
// decimal place are dropped, never rounded. When the value has more integer
// digits than the field holds, the leading digits are dropped and the cut
// value (the value modulo 10^integer positions) is written; the encoder then
// returns kOutOfRange so that the caller can tell the cut from a clean write.
// kInvalid means the input is no value at all and nothing was written.
//
// Every routine is pure: no allocation, no exceptions, thread-safe.
//
// How setParameter writes a value at P (HL = HostLength, HS = HostScale), by
// client type and host type; kInvalid is result 7 with nothing written, and
// kOutOfRange means the cut value stands in the buffer (the caller decides
// whether the cut is an error, as it does for a 16- or 32-bit field whose
// range test fails):
//   integers    3, 2, 20 SwapIntN(value, P) and OutOfRange where narrower;
//               6, 7 Int32/64ToPacked / ToZoned(value, HS, {P, HL})
//   fldFLOAT    4 SwapSingle(float(x), P); 5 SwapDouble(x, P);
//               6, 7 DoubleToPacked / DoubleToZoned(x, HS, {P, HL})
//   fldBCD      6, 7 BcdToPacked / BcdToZoned(bcd, HS, {P, HL});
//               20 BcdToInt64 then SwapInt64
//   fldDATE, fldTIME, fldDATETIME   DateToText / TimeToText / TimeStampToText
//               into a local array, then its first min(HL, length) bytes
#ifndef DBX_STATEMENTS_VALUE_ENCODERS_H_
#define DBX_STATEMENTS_VALUE_ENCODERS_H_

#include <cstdint>
#include <span>
#include <string_view>

#include "dbexptarn/dbxtypes.h"
#include "statements/value_decoders.h"

namespace dbx {

// Integers to decimals. target is the whole field: for packed its size is
// the byte count (2 * size - 1 digit positions), for zoned the digit count.
// The integer is placed at the field's decimal point: `scale` digits of 0
// follow it, so 5 written to a field of scale 2 reads back as 5.00. A
// negative scale counts as 0. An empty target is left alone (kOutOfRange
// unless the value is 0).
[[nodiscard]] ValueStatus Int32ToPacked(int32_t value, int32_t scale,
                                        std::span<uint8_t> target) noexcept;
[[nodiscard]] ValueStatus Int64ToPacked(int64_t value, int32_t scale,
                                        std::span<uint8_t> target) noexcept;
[[nodiscard]] ValueStatus Int32ToZoned(int32_t value, int32_t scale,
                                       std::span<uint8_t> target) noexcept;
[[nodiscard]] ValueStatus Int64ToZoned(int64_t value, int32_t scale,
                                       std::span<uint8_t> target) noexcept;

// Double to decimal: the digits of the double's shortest round-trip decimal
// form (the text that reads back as the same double), cut at the field's
// scale. So 0.29 into scale 2 writes 0.29, and 12.345 writes 12.34.
// kInvalid for NaN and infinities.
[[nodiscard]] ValueStatus DoubleToPacked(double value, int32_t scale,
                                         std::span<uint8_t> target) noexcept;
[[nodiscard]] ValueStatus DoubleToZoned(double value, int32_t scale,
                                        std::span<uint8_t> target) noexcept;

// TBcd to decimal, aligned at the decimal point: the TBcd's Precision digits
// with the low 6 bits of SignSpecialPlaces after the point, negative when
// bit 7 is set. kInvalid for a Precision above 64 or a digit nibble above 9.
[[nodiscard]] ValueStatus BcdToPacked(const TBcd& bcd, int32_t scale,
                                      std::span<uint8_t> target) noexcept;
[[nodiscard]] ValueStatus BcdToZoned(const TBcd& bcd, int32_t scale,
                                     std::span<uint8_t> target) noexcept;

// The integer part of a TBcd (fraction digits dropped, never rounded), with
// its sign. kOutOfRange when it lies outside 64 bits, kInvalid as above;
// nothing is written then.
[[nodiscard]] ValueStatus BcdToInt64(const TBcd& bcd, int64_t* out) noexcept;

// A TBcd from decimal text: an optional sign, digits, and optionally
// `separator` with more digits ("12.5", "-.5", "+007"). The result holds every
// digit of the text (Precision = their count, leading zeros included) and as
// many places as the text has after the separator. kInvalid for any other
// text (blanks included) and for more than 64 digits.
[[nodiscard]] ValueStatus TextToBcd(std::string_view text, char separator, TBcd* out) noexcept;

// Date, time and time-stamp text in CCSID 37, always of full length; the
// caller copies as much of it as the host field holds.

// yyyy-mm-dd of a day number (0001-01-01 = 1). kInvalid outside
// 0001-01-01 ... 9999-12-31.
[[nodiscard]] ValueStatus DateToText(int32_t day, std::span<uint8_t, kDateTextLength> out) noexcept;

// hh.mm.ss of milliseconds since midnight; the milliseconds are dropped and
// the hours are not taken modulo 24 (86400000 gives 24.00.00). kInvalid for
// a negative value or one of 100 hours or more, which the layout cannot hold.
[[nodiscard]] ValueStatus TimeToText(int32_t milliseconds,
                                     std::span<uint8_t, kTimeTextLength> out) noexcept;

// yyyy-mm-dd-hh.mm.ss.ffffff of a TSQLTimeStamp; the six fraction digits are
// the low 16 bits of Fractions (three digits) then the high 16 bits (three
// digits). The server judges the date and time; kInvalid only when a field
// does not fit its place in the text (a year outside 0 to 9999, month to
// second above 99, a fraction group above 999).
[[nodiscard]] ValueStatus TimeStampToText(const TSQLTimeStamp& ts,
                                          std::span<uint8_t, kTimeStampTextLength> out) noexcept;

}  // namespace dbx

#endif  // DBX_STATEMENTS_VALUE_ENCODERS_H_
