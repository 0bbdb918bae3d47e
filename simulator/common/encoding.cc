#include "simulator/common/encoding.h"

#include <algorithm>
#include <bit>
#include <charconv>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

namespace cwbsim {
namespace {

// ---- Decimal text ----------------------------------------------------------

// A decimal number as written: digits of the integer and fraction parts
// (views into the text) and a power-of-ten exponent.
struct DecimalText {
  bool negative = false;
  std::string_view int_digits;
  std::string_view frac_digits;
  int64_t exponent = 0;

  size_t size() const { return int_digits.size() + frac_digits.size(); }
  char DigitAt(size_t i) const {
    return i < int_digits.size() ? int_digits[i] : frac_digits[i - int_digits.size()];
  }
  // Weight (power of ten) of digit i.
  int64_t WeightOf(size_t i) const {
    return static_cast<int64_t>(int_digits.size()) - 1 - static_cast<int64_t>(i) + exponent;
  }
  // The digit of weight w (0 when the text has none there).
  int DigitOfWeight(int64_t w) const {
    const int64_t i = static_cast<int64_t>(int_digits.size()) - 1 + exponent - w;
    if (i < 0 || i >= static_cast<int64_t>(size())) return 0;
    return DigitAt(static_cast<size_t>(i)) - '0';
  }
};

bool IsDigit(char c) { return c >= '0' && c <= '9'; }
bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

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
  if (out->size() == 0) return false;
  if (i < s.size() && (s[i] == 'e' || s[i] == 'E')) {
    ++i;
    bool neg = false;
    if (i < s.size() && (s[i] == '+' || s[i] == '-')) {
      neg = s[i] == '-';
      ++i;
    }
    if (i >= s.size()) return false;
    int64_t e = 0;
    for (; i < s.size() && IsDigit(s[i]); ++i) {
      e = e * 10 + (s[i] - '0');
      if (e > 100000) return false;  // far beyond any DB2 number
    }
    out->exponent = neg ? -e : e;
  }
  return i == s.size();
}

// Checks that the number fits precision - scale integer digits.
bool FitsIntegerDigits(const DecimalText& d, uint32_t integer_digits) {
  for (size_t i = 0; i < d.size(); ++i) {
    if (d.DigitAt(i) != '0' && d.WeightOf(i) >= static_cast<int64_t>(integer_digits)) {
      return false;
    }
  }
  return true;
}

// True when some digit survives the truncation to `scale` fraction digits.
bool NonZeroAfterTruncation(const DecimalText& d, uint32_t scale) {
  for (size_t i = 0; i < d.size(); ++i) {
    if (d.DigitAt(i) != '0' && d.WeightOf(i) >= -static_cast<int64_t>(scale)) return true;
  }
  return false;
}

bool NegativeSign(uint8_t nibble) { return nibble == 0xB || nibble == 0xD; }
bool ValidSign(uint8_t nibble) { return nibble >= 0xA; }

// Digits (most significant first) with the point `scale` from the right ->
// canonical text.
void AppendDecimal(const uint8_t* digits, size_t count, uint32_t scale, bool negative,
                   std::string* out) {
  size_t first = 0;
  const size_t int_count = count > scale ? count - scale : 0;
  while (first < int_count && digits[first] == 0) ++first;
  bool zero = true;
  for (size_t i = 0; i < count; ++i) {
    if (digits[i] != 0) zero = false;
  }
  if (negative && !zero) out->push_back('-');
  if (first == int_count) out->push_back('0');
  for (size_t i = first; i < int_count; ++i) out->push_back(static_cast<char>('0' + digits[i]));
  if (scale > 0) {
    out->push_back('.');
    // A field with fewer digits than its scale has leading fraction zeros.
    for (size_t pad = count; pad < scale; ++pad) out->push_back('0');
    for (size_t i = int_count; i < count; ++i) out->push_back(static_cast<char>('0' + digits[i]));
  }
}

// ---- EBCDIC invariant characters (CCSID 37) ---------------------------------

uint8_t ToEbcdic(char c) {
  if (IsDigit(c)) return static_cast<uint8_t>(0xF0 + (c - '0'));
  switch (c) {
    case '-': return 0x60;
    case '.': return 0x4B;
    case '/': return 0x61;
    case ',': return 0x6B;
    case ':': return 0x7A;
    case ' ': return 0x40;
    case 'A': return 0xC1;
    case 'M': return 0xD4;
    case 'P': return 0xD7;
    case 'T': return 0xE3;
    default: return 0x6F;  // '?'
  }
}

char FromEbcdic(uint8_t b) {
  if (b >= 0xF0 && b <= 0xF9) return static_cast<char>('0' + (b - 0xF0));
  switch (b) {
    case 0x60: return '-';
    case 0x4B: return '.';
    case 0x61: return '/';
    case 0x6B: return ',';
    case 0x7A: return ':';
    case 0x40: return ' ';
    case 0xC1: case 0x81: return 'A';
    case 0xD4: case 0x94: return 'M';
    case 0xD7: case 0x97: return 'P';
    case 0xE3: case 0xA3: return 'T';
    default: return '?';
  }
}

// ---- Dates -----------------------------------------------------------------

struct Date {
  int year = 0, month = 0, day = 0;
};
struct Time {
  int hour = 0, minute = 0, second = 0;
};

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}
bool ValidDate(const Date& d) {
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= DaysInMonth(d.year, d.month);
}
bool ValidTime(const Time& t) {
  if (t.hour == 24) return t.minute == 0 && t.second == 0;
  return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
         t.second < 60;
}
int DayOfYear(const Date& d) {
  int n = d.day;
  for (int m = 1; m < d.month; ++m) n += DaysInMonth(d.year, m);
  return n;
}

// Reads exactly `n` digits at s[pos]; advances pos.
bool ReadDigits(std::string_view s, size_t* pos, size_t n, int* value) {
  if (*pos + n > s.size()) return false;
  int v = 0;
  for (size_t i = 0; i < n; ++i) {
    const char c = s[*pos + i];
    if (!IsDigit(c)) return false;
    v = v * 10 + (c - '0');
  }
  *pos += n;
  *value = v;
  return true;
}
bool ReadChar(std::string_view s, size_t* pos, char c) {
  if (*pos >= s.size() || s[*pos] != c) return false;
  ++*pos;
  return true;
}
bool ReadAnyOf(std::string_view s, size_t* pos, std::string_view set) {
  if (*pos >= s.size() || set.find(s[*pos]) == std::string_view::npos) return false;
  ++*pos;
  return true;
}

// The engine's "YYYY-MM-DD"; rejects BC dates, infinity and years past 9999.
bool ParsePgDate(std::string_view s, size_t* pos, Date* d) {
  return ReadDigits(s, pos, 4, &d->year) && ReadChar(s, pos, '-') &&
         ReadDigits(s, pos, 2, &d->month) && ReadChar(s, pos, '-') &&
         ReadDigits(s, pos, 2, &d->day) && ValidDate(*d);
}
// The engine's "HH:MM:SS[.ffffff]"; fraction digits go to *micros when given.
bool ParsePgTime(std::string_view s, size_t* pos, Time* t, int* micros) {
  if (!(ReadDigits(s, pos, 2, &t->hour) && ReadChar(s, pos, ':') &&
        ReadDigits(s, pos, 2, &t->minute) && ReadChar(s, pos, ':') &&
        ReadDigits(s, pos, 2, &t->second))) {
    return false;
  }
  int us = 0;
  if (*pos < s.size() && s[*pos] == '.') {
    ++*pos;
    int digits = 0;
    while (*pos < s.size() && IsDigit(s[*pos])) {
      if (digits < 6) us = us * 10 + (s[*pos] - '0');
      ++digits;
      ++*pos;
    }
    if (digits == 0) return false;
    for (; digits < 6; ++digits) us *= 10;
  }
  if (micros) *micros = us;
  return ValidTime(*t);
}
// What may follow a time: a zone offset such as "+02", "-05:30", or nothing.
bool OnlyZoneFollows(std::string_view s, size_t pos) {
  if (pos == s.size()) return true;
  if (s[pos] != '+' && s[pos] != '-') return false;
  for (size_t i = pos + 1; i < s.size(); ++i) {
    if (!IsDigit(s[i]) && s[i] != ':') return false;
  }
  return true;
}

class EbcdicWriter {
 public:
  explicit EbcdicWriter(std::span<uint8_t> out) : out_(out) {}
  void Char(char c) { out_[pos_++] = ToEbcdic(c); }
  void Number(int v, int width) {
    for (int i = width - 1; i >= 0; --i) {
      out_[pos_ + static_cast<size_t>(i)] = static_cast<uint8_t>(0xF0 + v % 10);
      v /= 10;
    }
    pos_ += static_cast<size_t>(width);
  }

 private:
  std::span<uint8_t> out_;
  size_t pos_ = 0;
};

bool TwoDigitYearFormat(DateFormat f) {
  return f == DateFormat::kJul || f == DateFormat::kMdy || f == DateFormat::kDmy ||
         f == DateFormat::kYmd;
}

void WriteDate(const Date& d, const DateTimeFormats& f, std::span<uint8_t> out) {
  EbcdicWriter w(out);
  const char sep = f.date_separator;
  switch (f.date) {
    case DateFormat::kIso:
    case DateFormat::kJis:
      w.Number(d.year, 4), w.Char('-'), w.Number(d.month, 2), w.Char('-'), w.Number(d.day, 2);
      break;
    case DateFormat::kUsa:
      w.Number(d.month, 2), w.Char('/'), w.Number(d.day, 2), w.Char('/'), w.Number(d.year, 4);
      break;
    case DateFormat::kEur:
      w.Number(d.day, 2), w.Char('.'), w.Number(d.month, 2), w.Char('.'), w.Number(d.year, 4);
      break;
    case DateFormat::kMdy:
      w.Number(d.month, 2), w.Char(sep), w.Number(d.day, 2), w.Char(sep),
          w.Number(d.year % 100, 2);
      break;
    case DateFormat::kDmy:
      w.Number(d.day, 2), w.Char(sep), w.Number(d.month, 2), w.Char(sep),
          w.Number(d.year % 100, 2);
      break;
    case DateFormat::kYmd:
      w.Number(d.year % 100, 2), w.Char(sep), w.Number(d.month, 2), w.Char(sep),
          w.Number(d.day, 2);
      break;
    case DateFormat::kJul:
      w.Number(d.year % 100, 2), w.Char(sep), w.Number(DayOfYear(d), 3);
      break;
  }
}

void WriteTime(const Time& t, const DateTimeFormats& f, std::span<uint8_t> out) {
  EbcdicWriter w(out);
  switch (f.time) {
    case TimeFormat::kIso:
    case TimeFormat::kEur:
      w.Number(t.hour, 2), w.Char('.'), w.Number(t.minute, 2), w.Char('.'), w.Number(t.second, 2);
      break;
    case TimeFormat::kJis:
      w.Number(t.hour, 2), w.Char(':'), w.Number(t.minute, 2), w.Char(':'), w.Number(t.second, 2);
      break;
    case TimeFormat::kHms:
      w.Number(t.hour, 2), w.Char(f.time_separator), w.Number(t.minute, 2),
          w.Char(f.time_separator), w.Number(t.second, 2);
      break;
    case TimeFormat::kUsa: {
      // hh:mm AM/PM; seconds are not shown. 00:xx is 12:xx AM, 12:xx is 12:xx PM.
      const int h = t.hour % 24;
      const int h12 = h % 12 == 0 ? 12 : h % 12;
      w.Number(h12, 2), w.Char(':'), w.Number(t.minute, 2), w.Char(' ');
      w.Char(h < 12 ? 'A' : 'P'), w.Char('M');
      break;
    }
  }
}

int WindowYear(int yy) { return yy >= 40 ? 1900 + yy : 2000 + yy; }

// Host date text (ASCII already) in one format.
bool ParseHostDate(std::string_view s, DateFormat f, char sep, Date* d) {
  size_t p = 0;
  int yy = 0;
  bool ok = false;
  const std::string_view seps = "/-., ";
  switch (f) {
    case DateFormat::kIso:
    case DateFormat::kJis:
      ok = ReadDigits(s, &p, 4, &d->year) && ReadChar(s, &p, '-') &&
           ReadDigits(s, &p, 2, &d->month) && ReadChar(s, &p, '-') &&
           ReadDigits(s, &p, 2, &d->day);
      break;
    case DateFormat::kUsa:
      ok = ReadDigits(s, &p, 2, &d->month) && ReadChar(s, &p, '/') &&
           ReadDigits(s, &p, 2, &d->day) && ReadChar(s, &p, '/') &&
           ReadDigits(s, &p, 4, &d->year);
      break;
    case DateFormat::kEur:
      ok = ReadDigits(s, &p, 2, &d->day) && ReadChar(s, &p, '.') &&
           ReadDigits(s, &p, 2, &d->month) && ReadChar(s, &p, '.') &&
           ReadDigits(s, &p, 4, &d->year);
      break;
    case DateFormat::kMdy:
      ok = ReadDigits(s, &p, 2, &d->month) && ReadAnyOf(s, &p, seps) &&
           ReadDigits(s, &p, 2, &d->day) && ReadAnyOf(s, &p, seps) && ReadDigits(s, &p, 2, &yy);
      d->year = WindowYear(yy);
      break;
    case DateFormat::kDmy:
      ok = ReadDigits(s, &p, 2, &d->day) && ReadAnyOf(s, &p, seps) &&
           ReadDigits(s, &p, 2, &d->month) && ReadAnyOf(s, &p, seps) &&
           ReadDigits(s, &p, 2, &yy);
      d->year = WindowYear(yy);
      break;
    case DateFormat::kYmd:
      ok = ReadDigits(s, &p, 2, &yy) && ReadAnyOf(s, &p, seps) &&
           ReadDigits(s, &p, 2, &d->month) && ReadAnyOf(s, &p, seps) &&
           ReadDigits(s, &p, 2, &d->day);
      d->year = WindowYear(yy);
      break;
    case DateFormat::kJul: {
      int doy = 0;
      ok = ReadDigits(s, &p, 2, &yy) && ReadAnyOf(s, &p, seps) && ReadDigits(s, &p, 3, &doy);
      d->year = WindowYear(yy);
      if (ok) {
        const int days = IsLeap(d->year) ? 366 : 365;
        if (doy < 1 || doy > days) return false;
        d->month = 1;
        while (doy > DaysInMonth(d->year, d->month)) doy -= DaysInMonth(d->year, d->month++);
        d->day = doy;
      }
      break;
    }
  }
  (void)sep;
  return ok && p == s.size() && ValidDate(*d);
}

bool ParseHostTime(std::string_view s, TimeFormat f, char sep, Time* t) {
  size_t p = 0;
  bool ok = false;
  switch (f) {
    case TimeFormat::kIso:
    case TimeFormat::kEur:
    case TimeFormat::kJis:
    case TimeFormat::kHms:
      ok = ReadDigits(s, &p, 2, &t->hour) && ReadAnyOf(s, &p, ".:, ") &&
           ReadDigits(s, &p, 2, &t->minute);
      if (ok && p < s.size()) {
        ok = ReadAnyOf(s, &p, ".:, ") && ReadDigits(s, &p, 2, &t->second);
      }
      break;
    case TimeFormat::kUsa: {
      ok = ReadDigits(s, &p, 2, &t->hour) && ReadChar(s, &p, ':') &&
           ReadDigits(s, &p, 2, &t->minute) && ReadChar(s, &p, ' ');
      if (!ok || p + 2 != s.size() || s[p + 1] != 'M' || (s[p] != 'A' && s[p] != 'P') ||
          t->hour < 1 || t->hour > 12) {
        return false;
      }
      const bool pm = s[p] == 'P';
      t->hour = t->hour % 12 + (pm ? 12 : 0);
      p += 2;
      break;
    }
  }
  (void)sep;
  return ok && p == s.size() && ValidTime(*t);
}

// Host bytes (CCSID 37) -> ASCII text without trailing blanks, in a small
// stack buffer.
size_t HostTextToAscii(std::span<const uint8_t> in, char* buffer, size_t room) {
  size_t n = std::min(in.size(), room);
  for (size_t i = 0; i < n; ++i) buffer[i] = FromEbcdic(in[i]);
  while (n > 0 && buffer[n - 1] == ' ') --n;
  return n;
}

void AppendNumber(int v, int width, std::string* out) {
  char buf[8];
  for (int i = width - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  out->append(buf, static_cast<size_t>(width));
}

void AppendPgDate(const Date& d, std::string* out) {
  AppendNumber(d.year, 4, out), out->push_back('-'), AppendNumber(d.month, 2, out);
  out->push_back('-'), AppendNumber(d.day, 2, out);
}
void AppendPgTime(const Time& t, std::string* out) {
  AppendNumber(t.hour, 2, out), out->push_back(':'), AppendNumber(t.minute, 2, out);
  out->push_back(':'), AppendNumber(t.second, 2, out);
}

bool BadBuffer(std::span<uint8_t> out, size_t need) { return out.size() < need; }

CodecStatus FromConvert(const ConvertResult& r) {
  switch (r.status) {
    case ConvertStatus::kOk: return CodecStatus::kOk;
    case ConvertStatus::kTargetTooSmall: return CodecStatus::kTooLong;
    case ConvertStatus::kInvalid: return CodecStatus::kConversion;
  }
  return CodecStatus::kConversion;
}

std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

uint16_t BaseSqlType(const HostDescription& d) { return static_cast<uint16_t>(d.sql_type & ~1u); }

}  // namespace

std::string_view CodecStatusText(CodecStatus status) {
  switch (status) {
    case CodecStatus::kOk: return "ok";
    case CodecStatus::kOverflow: return "value out of range for the type";
    case CodecStatus::kInvalid: return "value not valid for the type";
    case CodecStatus::kTooLong: return "value too long for the column";
    case CodecStatus::kBufferTooSmall: return "buffer too small for the value";
    case CodecStatus::kConversion: return "character conversion not possible";
  }
  return "unknown";
}

// ---- Binary numbers ------------------------------------------------------------

void PutInt16(int16_t v, uint8_t* out) {
  const auto u = static_cast<uint16_t>(v);
  out[0] = static_cast<uint8_t>(u >> 8);
  out[1] = static_cast<uint8_t>(u);
}
void PutInt32(int32_t v, uint8_t* out) {
  const auto u = static_cast<uint32_t>(v);
  for (int i = 0; i < 4; ++i) out[i] = static_cast<uint8_t>(u >> (24 - 8 * i));
}
void PutInt64(int64_t v, uint8_t* out) {
  const auto u = static_cast<uint64_t>(v);
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(u >> (56 - 8 * i));
}
void PutFloat(float v, uint8_t* out) { PutInt32(static_cast<int32_t>(std::bit_cast<uint32_t>(v)), out); }
void PutDouble(double v, uint8_t* out) {
  PutInt64(static_cast<int64_t>(std::bit_cast<uint64_t>(v)), out);
}
uint16_t GetUint16(const uint8_t* in) { return static_cast<uint16_t>((in[0] << 8) | in[1]); }
uint32_t GetUint32(const uint8_t* in) {
  return (uint32_t{in[0]} << 24) | (uint32_t{in[1]} << 16) | (uint32_t{in[2]} << 8) | in[3];
}
int16_t GetInt16(const uint8_t* in) { return static_cast<int16_t>(GetUint16(in)); }
int32_t GetInt32(const uint8_t* in) { return static_cast<int32_t>(GetUint32(in)); }
int64_t GetInt64(const uint8_t* in) {
  return static_cast<int64_t>((uint64_t{GetUint32(in)} << 32) | GetUint32(in + 4));
}
float GetFloat(const uint8_t* in) { return std::bit_cast<float>(GetUint32(in)); }
double GetDouble(const uint8_t* in) { return std::bit_cast<double>(static_cast<uint64_t>(GetInt64(in))); }

// ---- Packed and zoned ----------------------------------------------------------

CodecStatus DecimalTextToPacked(std::string_view text, uint32_t precision, uint32_t scale,
                                std::span<uint8_t> out) {
  const uint32_t length = PackedLength(precision);
  if (out.size() < length) return CodecStatus::kBufferTooSmall;
  DecimalText d;
  if (precision < 1 || scale > precision || !ParseDecimal(text, &d)) return CodecStatus::kInvalid;
  if (!FitsIntegerDigits(d, precision - scale)) return CodecStatus::kOverflow;
  const bool negative = d.negative && NonZeroAfterTruncation(d, scale);
  const uint32_t nibbles = 2 * length - 1;  // digit nibbles, the first may be a filler
  for (uint32_t j = 0; j < length; ++j) {
    auto digit = [&](uint32_t nibble) -> uint8_t {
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
    out[j] = static_cast<uint8_t>(0xF0 | d.DigitOfWeight(weight));
  }
  if (negative) out[precision - 1] = static_cast<uint8_t>(0xD0 | (out[precision - 1] & 0x0F));
  return CodecStatus::kOk;
}

CodecStatus PackedToDecimalText(std::span<const uint8_t> in, uint32_t precision, uint32_t scale,
                                std::string* out) {
  if (in.empty() || in.size() > 32) return CodecStatus::kInvalid;
  uint8_t digits[64];
  size_t count = 0;
  for (size_t j = 0; j < in.size(); ++j) {
    const uint8_t high = in[j] >> 4, low = in[j] & 0x0F;
    if (high > 9) return CodecStatus::kInvalid;
    digits[count++] = high;
    if (j + 1 < in.size()) {
      if (low > 9) return CodecStatus::kInvalid;
      digits[count++] = low;
    }
  }
  const uint8_t sign = in.back() & 0x0F;
  if (!ValidSign(sign)) return CodecStatus::kInvalid;
  (void)precision;
  AppendDecimal(digits, count, scale, NegativeSign(sign), out);
  return CodecStatus::kOk;
}

CodecStatus ZonedToDecimalText(std::span<const uint8_t> in, uint32_t scale, std::string* out) {
  if (in.empty() || in.size() > 63) return CodecStatus::kInvalid;
  uint8_t digits[64];
  for (size_t j = 0; j < in.size(); ++j) {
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
    DecimalText d;
    if (!ParseDecimal(s, &d)) return CodecStatus::kInvalid;
    if (!FitsIntegerDigits(d, 19)) return CodecStatus::kOverflow;
    uint64_t magnitude = 0;
    for (int64_t w = 18; w >= 0; --w) magnitude = magnitude * 10 + static_cast<uint64_t>(d.DigitOfWeight(w));
    const uint64_t limit = d.negative ? uint64_t{1} << 63 : (uint64_t{1} << 63) - 1;
    if (magnitude > limit) return CodecStatus::kOverflow;
    value = d.negative ? static_cast<int64_t>(0 - magnitude) : static_cast<int64_t>(magnitude);
  }
  switch (width) {
    case 2:
      if (value < std::numeric_limits<int16_t>::min() || value > std::numeric_limits<int16_t>::max())
        return CodecStatus::kOverflow;
      PutInt16(static_cast<int16_t>(value), out.data());
      break;
    case 4:
      if (value < std::numeric_limits<int32_t>::min() || value > std::numeric_limits<int32_t>::max())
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
  if (!s.empty() && s.front() == '+') s.remove_prefix(1);
  if (s.empty()) return CodecStatus::kInvalid;
  const char* end = s.data() + s.size();
  if (width == 4) {
    float f = 0;
    auto r = std::from_chars(s.data(), end, f);
    if (r.ec == std::errc::result_out_of_range) return CodecStatus::kOverflow;
    if (r.ec != std::errc() || r.ptr != end) return CodecStatus::kInvalid;
    PutFloat(f, out.data());
  } else {
    double v = 0;
    auto r = std::from_chars(s.data(), end, v);
    if (r.ec == std::errc::result_out_of_range) return CodecStatus::kOverflow;
    if (r.ec != std::errc() || r.ptr != end) return CodecStatus::kInvalid;
    PutDouble(v, out.data());
  }
  return CodecStatus::kOk;
}

void FloatToText(double value, bool single, std::string* out) {
  if (std::isnan(value)) {
    out->append("NaN");
    return;
  }
  if (std::isinf(value)) {
    out->append(value < 0 ? "-Infinity" : "Infinity");
    return;
  }
  char buf[64];
  auto r = single ? std::to_chars(buf, buf + sizeof buf, static_cast<float>(value))
                  : std::to_chars(buf, buf + sizeof buf, value);
  out->append(buf, r.ptr);
}

// ---- Dates and times ----------------------------------------------------------------

uint32_t DateTextLength(const DateTimeFormats& f) {
  if (f.date == DateFormat::kJul) return 6;
  return TwoDigitYearFormat(f.date) ? 8 : 10;
}
uint32_t TimeTextLength(const DateTimeFormats&) { return 8; }

CodecStatus EncodeDate(std::string_view pg_text, const DateTimeFormats& f, std::span<uint8_t> out) {
  if (BadBuffer(out, DateTextLength(f))) return CodecStatus::kBufferTooSmall;
  std::string_view s = TrimBlanks(pg_text);
  size_t p = 0;
  Date d;
  if (!ParsePgDate(s, &p, &d) || p != s.size()) return CodecStatus::kInvalid;
  if (TwoDigitYearFormat(f.date) && (d.year < 1940 || d.year > 2039)) return CodecStatus::kOverflow;
  WriteDate(d, f, out);
  return CodecStatus::kOk;
}

CodecStatus EncodeTime(std::string_view pg_text, const DateTimeFormats& f, std::span<uint8_t> out) {
  if (BadBuffer(out, TimeTextLength(f))) return CodecStatus::kBufferTooSmall;
  std::string_view s = TrimBlanks(pg_text);
  size_t p = 0;
  Time t;
  if (!ParsePgTime(s, &p, &t, nullptr) || !OnlyZoneFollows(s, p)) return CodecStatus::kInvalid;
  WriteTime(t, f, out);
  return CodecStatus::kOk;
}

CodecStatus EncodeTimestamp(std::string_view pg_text, std::span<uint8_t> out) {
  if (BadBuffer(out, kTimestampTextLength)) return CodecStatus::kBufferTooSmall;
  std::string_view s = TrimBlanks(pg_text);
  size_t p = 0;
  Date d;
  Time t;
  int micros = 0;
  if (!ParsePgDate(s, &p, &d) || !ReadAnyOf(s, &p, " T") || !ParsePgTime(s, &p, &t, &micros) ||
      !OnlyZoneFollows(s, p) || t.hour == 24) {
    return CodecStatus::kInvalid;
  }
  EbcdicWriter w(out);
  w.Number(d.year, 4), w.Char('-'), w.Number(d.month, 2), w.Char('-'), w.Number(d.day, 2);
  w.Char('-'), w.Number(t.hour, 2), w.Char('.'), w.Number(t.minute, 2), w.Char('.');
  w.Number(t.second, 2), w.Char('.'), w.Number(micros, 6);
  return CodecStatus::kOk;
}

CodecStatus DecodeDate(std::span<const uint8_t> in, const DateTimeFormats& f, std::string* out) {
  char buf[32];
  const std::string_view s(buf, HostTextToAscii(in, buf, sizeof buf));
  Date d;
  // The connection's format first, then the standard forms every job accepts.
  if (ParseHostDate(s, f.date, f.date_separator, &d) || ParseHostDate(s, DateFormat::kIso, 0, &d) ||
      ParseHostDate(s, DateFormat::kUsa, 0, &d) || ParseHostDate(s, DateFormat::kEur, 0, &d)) {
    AppendPgDate(d, out);
    return CodecStatus::kOk;
  }
  return CodecStatus::kInvalid;
}

CodecStatus DecodeTime(std::span<const uint8_t> in, const DateTimeFormats& f, std::string* out) {
  char buf[32];
  const std::string_view s(buf, HostTextToAscii(in, buf, sizeof buf));
  Time t;
  if (ParseHostTime(s, f.time, f.time_separator, &t) || ParseHostTime(s, TimeFormat::kIso, 0, &t) ||
      ParseHostTime(s, TimeFormat::kUsa, 0, &t)) {
    AppendPgTime(t, out);
    return CodecStatus::kOk;
  }
  return CodecStatus::kInvalid;
}

CodecStatus DecodeTimestamp(std::span<const uint8_t> in, std::string* out) {
  char buf[48];
  const std::string_view s(buf, HostTextToAscii(in, buf, sizeof buf));
  size_t p = 0;
  Date d;
  Time t;
  if (!ReadDigits(s, &p, 4, &d.year) || !ReadChar(s, &p, '-') || !ReadDigits(s, &p, 2, &d.month) ||
      !ReadChar(s, &p, '-') || !ReadDigits(s, &p, 2, &d.day) || !ReadAnyOf(s, &p, "- T") ||
      !ReadDigits(s, &p, 2, &t.hour) || !ReadAnyOf(s, &p, ".:") ||
      !ReadDigits(s, &p, 2, &t.minute) || !ReadAnyOf(s, &p, ".:") ||
      !ReadDigits(s, &p, 2, &t.second) || !ValidDate(d) || !ValidTime(t) || t.hour == 24) {
    return CodecStatus::kInvalid;
  }
  int micros = 0, digits = 0;
  if (p < s.size()) {
    if (s[p] != '.') return CodecStatus::kInvalid;
    ++p;
    for (; p < s.size(); ++p, ++digits) {
      if (!IsDigit(s[p]) || digits >= 12) return CodecStatus::kInvalid;
      if (digits < 6) micros = micros * 10 + (s[p] - '0');
    }
  }
  for (; digits < 6; ++digits) micros *= 10;
  AppendPgDate(d, out);
  out->push_back(' ');
  AppendPgTime(t, out);
  out->push_back('.');
  AppendNumber(micros, 6, out);
  return CodecStatus::kOk;
}

// ---- Text ------------------------------------------------------------------------------

Converter* TextCodecs::ToHost(uint32_t ccsid, std::string* error) {
  auto& slot = to_host_[ccsid];
  if (!slot) slot = Converter::Create(kUtf8Ccsid, ccsid, error);
  return slot.get();
}

Converter* TextCodecs::FromHost(uint32_t ccsid, std::string* error) {
  auto& slot = from_host_[ccsid];
  if (!slot) slot = Converter::Create(ccsid, kUtf8Ccsid, error);
  return slot.get();
}

namespace {
void Pad(std::span<uint8_t> out, size_t from, std::string_view blank) {
  size_t k = 0;
  for (size_t i = from; i < out.size(); ++i, ++k) out[i] = static_cast<uint8_t>(blank[k % blank.size()]);
}
}  // namespace

CodecStatus EncodeFixedText(std::string_view utf8, uint32_t ccsid, TextCodecs& codecs,
                            std::span<uint8_t> out) {
  if (ccsid == kBinaryCcsid) return EncodeFixedBinary(Bytes(utf8), out);
  Converter* conv = codecs.ToHost(ccsid);
  if (conv == nullptr) return CodecStatus::kConversion;
  const ConvertResult r = conv->Convert(Bytes(utf8), out);
  Pad(out, r.written, BlankOf(ccsid));
  return FromConvert(r);
}

CodecStatus EncodeVarText(std::string_view utf8, uint32_t ccsid, TextCodecs& codecs,
                          std::span<uint8_t> out) {
  if (out.size() < 2) return CodecStatus::kBufferTooSmall;
  if (ccsid == kBinaryCcsid) return EncodeVarBinary(Bytes(utf8), out);
  Converter* conv = codecs.ToHost(ccsid);
  if (conv == nullptr) return CodecStatus::kConversion;
  const size_t room = std::min<size_t>(out.size() - 2, 0xFFFF);
  const ConvertResult r = conv->Convert(Bytes(utf8), out.subspan(2, room));
  PutInt16(static_cast<int16_t>(r.written), out.data());
  std::fill(out.begin() + 2 + static_cast<ptrdiff_t>(r.written), out.end(), uint8_t{0});
  return FromConvert(r);
}

CodecStatus EncodeFixedBinary(std::span<const uint8_t> bytes, std::span<uint8_t> out) {
  const size_t n = std::min(bytes.size(), out.size());
  if (n > 0) std::memcpy(out.data(), bytes.data(), n);
  std::fill(out.begin() + static_cast<ptrdiff_t>(n), out.end(), uint8_t{0x40});
  return n < bytes.size() ? CodecStatus::kTooLong : CodecStatus::kOk;
}

CodecStatus EncodeVarBinary(std::span<const uint8_t> bytes, std::span<uint8_t> out) {
  if (out.size() < 2) return CodecStatus::kBufferTooSmall;
  const size_t room = std::min<size_t>(out.size() - 2, 0xFFFF);
  const size_t n = std::min(bytes.size(), room);
  PutInt16(static_cast<int16_t>(n), out.data());
  if (n > 0) std::memcpy(out.data() + 2, bytes.data(), n);
  std::fill(out.begin() + 2 + static_cast<ptrdiff_t>(n), out.end(), uint8_t{0});
  return n < bytes.size() ? CodecStatus::kTooLong : CodecStatus::kOk;
}

CodecStatus EncodeLob(std::string_view data, uint32_t ccsid, TextCodecs& codecs,
                      std::span<uint8_t> out) {
  if (out.size() < 4) return CodecStatus::kBufferTooSmall;
  std::span<uint8_t> room = out.subspan(4);
  size_t written = 0;
  CodecStatus status = CodecStatus::kOk;
  if (ccsid == kBinaryCcsid) {
    written = std::min(data.size(), room.size());
    if (written > 0) std::memcpy(room.data(), data.data(), written);
    if (written < data.size()) status = CodecStatus::kTooLong;
  } else {
    Converter* conv = codecs.ToHost(ccsid);
    if (conv == nullptr) return CodecStatus::kConversion;
    const ConvertResult r = conv->Convert(Bytes(data), room);
    written = r.written;
    status = FromConvert(r);
  }
  PutInt32(static_cast<int32_t>(written), out.data());
  std::fill(room.begin() + static_cast<ptrdiff_t>(written), room.end(), uint8_t{0});
  return status;
}

CodecStatus DecodeText(std::span<const uint8_t> in, uint32_t ccsid, TextCodecs& codecs,
                       std::string* out) {
  Converter* conv = codecs.FromHost(ccsid);
  if (conv == nullptr) return CodecStatus::kConversion;
  const size_t start = out->size();
  out->resize(start + in.size() * 3 + 8);
  auto* target = reinterpret_cast<uint8_t*>(out->data() + start);
  ConvertResult r = conv->Convert(in, std::span<uint8_t>(target, out->size() - start));
  if (r.status == ConvertStatus::kTargetTooSmall) {
    out->resize(start + r.required);
    target = reinterpret_cast<uint8_t*>(out->data() + start);
    r = conv->Convert(in, std::span<uint8_t>(target, r.required));
  }
  out->resize(start + r.written);
  // The engine cannot store a NUL character in text.
  if (r.status != ConvertStatus::kOk || out->find('\0', start) != std::string::npos) {
    out->resize(start);
    return CodecStatus::kConversion;
  }
  return CodecStatus::kOk;
}

CodecStatus ByteaTextToBytes(std::string_view text, std::string* out) {
  if (text.size() >= 2 && text[0] == '\\' && text[1] == 'x') {
    if (text.size() % 2 != 0) return CodecStatus::kInvalid;
    out->reserve(out->size() + (text.size() - 2) / 2);
    for (size_t i = 2; i < text.size(); i += 2) {
      const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
      if (hi < 0 || lo < 0) return CodecStatus::kInvalid;
      out->push_back(static_cast<char>((hi << 4) | lo));
    }
    return CodecStatus::kOk;
  }
  // The escape form: \\ is a backslash, \ooo an octal byte, anything else itself.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out->push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      out->push_back('\\');
      ++i;
    } else if (i + 3 < text.size() + 0 && text[i + 1] >= '0' && text[i + 1] <= '3' &&
               text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' &&
               text[i + 3] <= '7') {
      out->push_back(static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) |
                                       (text[i + 3] - '0')));
      i += 3;
    } else {
      return CodecStatus::kInvalid;
    }
  }
  return CodecStatus::kOk;
}

void BytesToByteaText(std::span<const uint8_t> bytes, std::string* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  out->append("\\x");
  for (uint8_t b : bytes) {
    out->push_back(kHex[b >> 4]);
    out->push_back(kHex[b & 0x0F]);
  }
}

// ---- Whole values -------------------------------------------------------------------------

CodecStatus EncodeValue(const HostDescription& desc, std::string_view pg_text,
                        const DateTimeFormats& formats, TextCodecs& codecs,
                        std::span<uint8_t> out) {
  if (out.size() < desc.RowBytes()) return CodecStatus::kBufferTooSmall;
  out = out.first(desc.RowBytes());
  const bool binary = desc.ccsid == kBinaryCcsid;
  std::string bytes;  // bytea values only
  if (binary && (desc.host_type == HostType::kString || desc.host_type == HostType::kVarString ||
                 desc.host_type == HostType::kBlob)) {
    if (ByteaTextToBytes(pg_text, &bytes) != CodecStatus::kOk) return CodecStatus::kInvalid;
  }
  switch (desc.host_type) {
    case HostType::kString:
      switch (BaseSqlType(desc)) {
        case 384: return EncodeDate(pg_text, formats, out);
        case 388: return EncodeTime(pg_text, formats, out);
        case 392: return EncodeTimestamp(pg_text, out);
        default: break;
      }
      return binary ? EncodeFixedBinary(Bytes(bytes), out)
                    : EncodeFixedText(pg_text, desc.ccsid, codecs, out);
    case HostType::kVarString:
      return binary ? EncodeVarBinary(Bytes(bytes), out)
                    : EncodeVarText(pg_text, desc.ccsid, codecs, out);
    case HostType::kGraphic:
      return EncodeFixedText(pg_text, desc.ccsid, codecs, out);
    case HostType::kVarGraphic:
      return EncodeVarText(pg_text, desc.ccsid, codecs, out);
    case HostType::kShort: return IntegerTextToBinary(pg_text, 2, out);
    case HostType::kLong: return IntegerTextToBinary(pg_text, 4, out);
    case HostType::kBigint: return IntegerTextToBinary(pg_text, 8, out);
    case HostType::kFloat: return FloatTextToBinary(pg_text, 4, out);
    case HostType::kDouble: return FloatTextToBinary(pg_text, 8, out);
    case HostType::kPacked: return DecimalTextToPacked(pg_text, desc.precision, desc.scale, out);
    case HostType::kZoned: return DecimalTextToZoned(pg_text, desc.precision, desc.scale, out);
    case HostType::kBlob: return EncodeLob(bytes, kBinaryCcsid, codecs, out);
    case HostType::kClob:
    case HostType::kDbclob: return EncodeLob(pg_text, desc.ccsid, codecs, out);
    default: return CodecStatus::kInvalid;
  }
}

CodecStatus DecodeValue(const HostDescription& desc, std::span<const uint8_t> in,
                        const DateTimeFormats& formats, TextCodecs& codecs, std::string* out) {
  if (in.size() < desc.RowBytes()) return CodecStatus::kBufferTooSmall;
  in = in.first(desc.RowBytes());
  // Binary numbers need their full width, whatever the description claims.
  static constexpr std::pair<HostType, size_t> kWidths[] = {
      {HostType::kShort, 2}, {HostType::kLong, 4}, {HostType::kBigint, 8},
      {HostType::kFloat, 4}, {HostType::kDouble, 8}};
  for (const auto& [type, width] : kWidths) {
    if (desc.host_type == type && in.size() < width) return CodecStatus::kBufferTooSmall;
  }
  const bool binary = desc.ccsid == kBinaryCcsid;
  auto text_or_bytes = [&](std::span<const uint8_t> v) {
    if (binary) {
      BytesToByteaText(v, out);
      return CodecStatus::kOk;
    }
    return DecodeText(v, desc.ccsid, codecs, out);
  };
  auto var_part = [&](std::span<const uint8_t> v, std::span<const uint8_t>* part) {
    if (v.size() < 2) return false;
    const uint16_t n = GetUint16(v.data());
    if (n > v.size() - 2) return false;
    *part = v.subspan(2, n);
    return true;
  };
  std::span<const uint8_t> part;
  switch (desc.host_type) {
    case HostType::kString:
      switch (BaseSqlType(desc)) {
        case 384: return DecodeDate(in, formats, out);
        case 388: return DecodeTime(in, formats, out);
        case 392: return DecodeTimestamp(in, out);
        default: break;
      }
      return text_or_bytes(in);
    case HostType::kVarString:
      if (!var_part(in, &part)) return CodecStatus::kInvalid;
      return text_or_bytes(part);
    case HostType::kGraphic:
      return DecodeText(in, desc.ccsid, codecs, out);
    case HostType::kVarGraphic:
      if (!var_part(in, &part)) return CodecStatus::kInvalid;
      return DecodeText(part, desc.ccsid, codecs, out);
    case HostType::kShort: out->append(std::to_string(GetInt16(in.data()))); return CodecStatus::kOk;
    case HostType::kLong: out->append(std::to_string(GetInt32(in.data()))); return CodecStatus::kOk;
    case HostType::kBigint: out->append(std::to_string(GetInt64(in.data()))); return CodecStatus::kOk;
    case HostType::kFloat: FloatToText(GetFloat(in.data()), true, out); return CodecStatus::kOk;
    case HostType::kDouble: FloatToText(GetDouble(in.data()), false, out); return CodecStatus::kOk;
    case HostType::kPacked: return PackedToDecimalText(in, desc.precision, desc.scale, out);
    case HostType::kZoned: return ZonedToDecimalText(in, desc.scale, out);
    case HostType::kBlob:
    case HostType::kClob:
    case HostType::kDbclob: {
      if (in.size() < 4) return CodecStatus::kInvalid;
      const uint32_t n = GetUint32(in.data());
      if (n > in.size() - 4) return CodecStatus::kInvalid;
      part = in.subspan(4, n);
      if (desc.host_type == HostType::kBlob) {
        BytesToByteaText(part, out);
        return CodecStatus::kOk;
      }
      return DecodeText(part, desc.ccsid, codecs, out);
    }
    default: return CodecStatus::kInvalid;
  }
}

}  // namespace cwbsim
