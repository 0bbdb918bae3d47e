// Host data formats of the simulated IBM i, both directions.
//
// Out (fetch): the engine's text form of a value -> host bytes in a caller's
// buffer. In (parameter markers): host bytes -> text the engine accepts as a
// literal value. Numbers never pass through binary floating point unless the
// host type is floating point.
//
// Layouts: packed decimal (two digits a byte, sign in the low nibble of the
// last byte, F written for positive and D for negative; on read B and D are
// negative, A, C, E and F positive); zoned decimal (one digit a byte, sign in
// the zone of the last byte); big-endian binary integers and IEEE floats;
// DATE, TIME and TIMESTAMP as CCSID 37 text in the connection's formats; text
// in the column's CCSID (fixed CHAR padded with the CCSID's blank, VARCHAR
// with a 2-byte big-endian length); GRAPHIC in UCS-2 big-endian; LOBs in the
// row as a 4-byte big-endian length and the bytes.
//
// None of these functions allocates on the Encode* paths except through the
// text converter's reused buffers.

#ifndef CWBSIM_COMMON_ENCODING_H_
#define CWBSIM_COMMON_ENCODING_H_

#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <unordered_map>

#include "simulator/common/ccsid.h"
#include "simulator/common/db2_types.h"

namespace cwbsim {

enum class CodecStatus : uint8_t {
  kOk,
  kOverflow,        // the number has more integer digits than the type holds,
                    // or is outside the integer type's range  (SQL0802 / -302)
  kInvalid,         // not a number / date / time of the expected form (-180/-181,
                    // -302); bad packed or zoned nibbles
  kTooLong,         // text or bytes longer than the column; what fits was written
  kBufferTooSmall,  // the caller's buffer is smaller than the value's layout
  kConversion,      // text cannot be represented (e.g. a NUL character on the
                    // way to the engine, an unknown CCSID)
};

[[nodiscard]] std::string_view CodecStatusText(CodecStatus status);

// ---- Big-endian binary numbers -------------------------------------------

void PutInt16(int16_t value, uint8_t* out);
void PutInt32(int32_t value, uint8_t* out);
void PutInt64(int64_t value, uint8_t* out);
void PutFloat(float value, uint8_t* out);
void PutDouble(double value, uint8_t* out);
[[nodiscard]] int16_t GetInt16(const uint8_t* in);
[[nodiscard]] int32_t GetInt32(const uint8_t* in);
[[nodiscard]] int64_t GetInt64(const uint8_t* in);
[[nodiscard]] uint16_t GetUint16(const uint8_t* in);
[[nodiscard]] uint32_t GetUint32(const uint8_t* in);
[[nodiscard]] float GetFloat(const uint8_t* in);
[[nodiscard]] double GetDouble(const uint8_t* in);

// ---- Decimal text <-> packed / zoned --------------------------------------
//
// Text is an optional sign, digits, an optional '.' and digits (what the
// engine prints for numeric; leading and trailing blanks allowed; an exponent
// such as "1.5e3" is accepted too). Fraction digits beyond `scale` are
// truncated, never rounded; more integer digits than precision - scale give
// kOverflow and leave `out` untouched. "NaN" gives kInvalid.

// Bytes a packed DECIMAL(precision, s) takes: precision / 2 + 1.
[[nodiscard]] constexpr uint32_t PackedLength(uint32_t precision) { return precision / 2 + 1; }

// REQUIRES: 1 <= precision <= 63, scale <= precision; out.size() >=
// PackedLength(precision) (else kBufferTooSmall).
[[nodiscard]] CodecStatus DecimalTextToPacked(std::string_view text, uint32_t precision,
                                              uint32_t scale, std::span<uint8_t> out);
// out.size() >= precision.
[[nodiscard]] CodecStatus DecimalTextToZoned(std::string_view text, uint32_t precision,
                                             uint32_t scale, std::span<uint8_t> out);

// Host bytes -> canonical decimal text ("-12.30", "0.05", "0"): no leading
// zeros, exactly `scale` fraction digits, '-' only for a non-zero negative
// value. Appends to *out. kInvalid for a digit nibble above 9 or a sign
// nibble 0-9.
[[nodiscard]] CodecStatus PackedToDecimalText(std::span<const uint8_t> in, uint32_t precision,
                                              uint32_t scale, std::string* out);
[[nodiscard]] CodecStatus ZonedToDecimalText(std::span<const uint8_t> in, uint32_t scale,
                                             std::string* out);

// ---- Integers and floats as text ------------------------------------------

// Integer text (optionally with a fraction, which is truncated: DB2 assignment
// of 12.7 to INTEGER gives 12) -> big-endian integer of `width` 2, 4 or 8 bytes.
[[nodiscard]] CodecStatus IntegerTextToBinary(std::string_view text, uint32_t width,
                                              std::span<uint8_t> out);
// The engine's float text ("1.5", "-1e+20", "Infinity", "NaN") -> IEEE big-endian
// of `width` 4 or 8 bytes.
[[nodiscard]] CodecStatus FloatTextToBinary(std::string_view text, uint32_t width,
                                            std::span<uint8_t> out);
// Shortest text that reads back as the same value; "Infinity", "-Infinity", "NaN".
void FloatToText(double value, bool single, std::string* out);

// ---- Dates and times -------------------------------------------------------

// Connection formats (cwbDB_SetDateFormat / SetTimeFormat and separators).
enum class DateFormat : uint8_t {
  kJul = 0,
  kMdy = 1,
  kDmy = 2,
  kYmd = 3,
  kUsa = 4,
  kIso = 5,
  kEur = 6,
  kJis = 7
};
enum class TimeFormat : uint8_t { kHms = 0, kUsa = 1, kIso = 2, kEur = 3, kJis = 4 };

struct DateTimeFormats {
  DateFormat date = DateFormat::kIso;
  char date_separator = '-';  // only used by JUL, MDY, DMY, YMD: '/', '-', '.', ',', ' '
  TimeFormat time = TimeFormat::kIso;
  char time_separator = ':';  // only used by HMS: ':', '.', ',', ' '
};

// Length of a DATE / TIME value's text in these formats (10, or 8 for the
// two-digit-year formats, 6 for JUL; TIME 8). TIMESTAMP is always 26.
[[nodiscard]] uint32_t DateTextLength(const DateTimeFormats& formats);
[[nodiscard]] uint32_t TimeTextLength(const DateTimeFormats& formats);
inline constexpr uint32_t kTimestampTextLength = 26;

// The engine's ISO text ("2004-02-29", "13:45:30[.fff]", "2004-02-29
// 13:45:30[.ffffff][+hh]") -> CCSID 37 text in the formats. Years outside
// 0001-9999 (also "infinity" and BC dates) give kInvalid. Two-digit-year
// formats need a year in 1940-2039 (the host's window), else kOverflow.
// out.size() >= the text length (else kBufferTooSmall).
[[nodiscard]] CodecStatus EncodeDate(std::string_view pg_text, const DateTimeFormats& formats,
                                     std::span<uint8_t> out);
[[nodiscard]] CodecStatus EncodeTime(std::string_view pg_text, const DateTimeFormats& formats,
                                     std::span<uint8_t> out);
// Always yyyy-mm-dd-hh.mm.ss.ffffff, whatever the formats.
[[nodiscard]] CodecStatus EncodeTimestamp(std::string_view pg_text, std::span<uint8_t> out);

// The same from the engine's binary forms: a date as days since 2000-01-01,
// a time as microseconds since midnight (up to 24:00:00), a timestamp as
// microseconds since 2000-01-01 00:00 (the int32 and int64 extremes are the
// engine's infinities). Each gives what the text of that value gives above.
[[nodiscard]] CodecStatus EncodeDateDays(int64_t days, const DateTimeFormats& formats,
                                         std::span<uint8_t> out);
[[nodiscard]] CodecStatus EncodeTimeMicros(int64_t micros, const DateTimeFormats& formats,
                                           std::span<uint8_t> out);
[[nodiscard]] CodecStatus EncodeTimestampMicros(int64_t micros, std::span<uint8_t> out);

// CCSID 37 host text in the formats -> the engine's ISO literal text. Trailing
// blanks are ignored; the value is range-checked (month 1-12, day in month,
// hour 0-24 with 24 only as 24.00.00, minute and second 0-59): kInvalid.
// Timestamps also accept the ISO form with a blank or 'T' and ':' separators
// and fewer fraction digits.
[[nodiscard]] CodecStatus DecodeDate(std::span<const uint8_t> in, const DateTimeFormats& formats,
                                     std::string* out);
[[nodiscard]] CodecStatus DecodeTime(std::span<const uint8_t> in, const DateTimeFormats& formats,
                                     std::string* out);
[[nodiscard]] CodecStatus DecodeTimestamp(std::span<const uint8_t> in, std::string* out);

// A string constant of an SQL statement that the engine could not read as a
// date ('d'), time ('t') or timestamp ('s'; 0: whichever it is) -> the
// engine's ISO text of the value, as DB2 reads the constant: in the job's
// formats or any of ISO, USA, EUR and JIS ('02/29/2024', '29.02.2024',
// '13.45.30', '01:45 PM', '2024-02-29-13.45.30.123456'). False when it is
// none of them or not a valid value.
[[nodiscard]] bool DatetimeConstantToPg(std::string_view text, char kind,
                                        const DateTimeFormats& formats, std::string* out);

// ---- Text ------------------------------------------------------------------

// Converters between the engine's UTF-8 and host CCSIDs, created on first use.
// One per connection: not thread-safe.
class TextCodecs {
 public:
  TextCodecs() = default;
  // nullptr when the CCSID is unknown (error text in *error when given).
  Converter* ToHost(uint32_t ccsid, std::string* error = nullptr);
  Converter* FromHost(uint32_t ccsid, std::string* error = nullptr);

 private:
  std::unordered_map<uint32_t, std::unique_ptr<Converter>> to_host_;
  std::unordered_map<uint32_t, std::unique_ptr<Converter>> from_host_;
  // The last converter to the host handed out: a fetch asks for the same one
  // value after value.
  uint32_t last_to_host_ccsid_ = 0;
  Converter* last_to_host_ = nullptr;
};

// UTF-8 text -> `out.size()` bytes in `ccsid`, padded with the CCSID's blank
// (CHAR, GRAPHIC in UCS-2). kTooLong when it does not fit (what fits written,
// padded). 65535: the bytes as they are, padded with 0x40 as CHAR FOR BIT DATA
// is on the host.
[[nodiscard]] CodecStatus EncodeFixedText(std::string_view utf8, uint32_t ccsid, TextCodecs& codecs,
                                          std::span<uint8_t> out);
// UTF-8 text -> 2-byte big-endian length + bytes in `ccsid`; the room for the
// bytes is out.size() - 2. Unused room is zeroed. For UCS-2 CCSIDs the length
// counts bytes (the driver's layout for VARGRAPHIC).
[[nodiscard]] CodecStatus EncodeVarText(std::string_view utf8, uint32_t ccsid, TextCodecs& codecs,
                                        std::span<uint8_t> out);
// Bytes (already decoded from the engine's bytea form) into a fixed or varying
// binary slot: fixed pads with 0x40 (CHAR FOR BIT DATA), varying zero-fills.
[[nodiscard]] CodecStatus EncodeFixedBinary(std::span<const uint8_t> bytes, std::span<uint8_t> out);
[[nodiscard]] CodecStatus EncodeVarBinary(std::span<const uint8_t> bytes, std::span<uint8_t> out);
// LOB in the row: 4-byte big-endian length, then the bytes (text converted to
// `ccsid`, 65535 for BLOB). The room is out.size() - 4; unused room zeroed.
[[nodiscard]] CodecStatus EncodeLob(std::string_view data, uint32_t ccsid, TextCodecs& codecs,
                                    std::span<uint8_t> out);

// Host text in `ccsid` -> UTF-8 appended to *out. kConversion when the text
// holds a character the engine cannot store (NUL) or the CCSID is unknown.
[[nodiscard]] CodecStatus DecodeText(std::span<const uint8_t> in, uint32_t ccsid,
                                     TextCodecs& codecs, std::string* out);

// The engine's bytea text ("\x0a1b" hex form, or the old escape form) -> bytes.
[[nodiscard]] CodecStatus ByteaTextToBytes(std::string_view text, std::string* out);
// Bytes -> the engine's hex bytea literal text "\x0a1b".
void BytesToByteaText(std::span<const uint8_t> bytes, std::string* out);

// ---- Whole values ------------------------------------------------------------

// Encodes the engine's text form of one value into its slot in a row, as the
// description lays it out (out.size() must be desc.RowBytes()). Locator
// columns are not handled here (the runtime hands out locators): kInvalid.
[[nodiscard]] CodecStatus EncodeValue(const HostDescription& desc, std::string_view pg_text,
                                      const DateTimeFormats& formats, TextCodecs& codecs,
                                      std::span<uint8_t> out);

// Decodes one parameter value from its slot into the text the engine accepts
// for it (numbers canonical, dates ISO, bytea in hex form, text UTF-8 with
// CHAR's trailing blanks kept). Appends to *out.
[[nodiscard]] CodecStatus DecodeValue(const HostDescription& desc, std::span<const uint8_t> in,
                                      const DateTimeFormats& formats, TextCodecs& codecs,
                                      std::string* out);

}  // namespace cwbsim

#endif  // CWBSIM_COMMON_ENCODING_H_
