// DATE, TIME and TIMESTAMP text in CCSID 37, in the connection's formats.

#include <algorithm>
#include <cstdint>
#include <limits>

#include "simulator/common/encoding.h"
#include "simulator/common/encoding_internal.h"

namespace cwbsim {
namespace {

using encoding_internal::IsDigit;
using encoding_internal::TrimBlanks;

// ---- EBCDIC invariant characters (CCSID 37) ---------------------------------

uint8_t ToEbcdic(char c) {
  // EBCDIC digits are contiguous from 0xF0, as ASCII digits are from '0', so the offset carries
  // over: '7' becomes 0xF7. Letters and punctuation have no such common offset and need the table
  // below.
  if (IsDigit(c)) return static_cast<uint8_t>(0xF0 + (c - '0'));
  switch (c) {
    case '-':
      return 0x60;
    case '.':
      return 0x4B;
    case '/':
      return 0x61;
    case ',':
      return 0x6B;
    case ':':
      return 0x7A;
    case ' ':
      return 0x40;
    case 'A':
      return 0xC1;
    case 'M':
      return 0xD4;
    case 'P':
      return 0xD7;
    case 'T':
      return 0xE3;
    default:
      // A character outside this small set becomes a question mark, which none of the parsers
      // below accept.
      return 0x6F;  // '?'
  }
}

// Reverses ToEbcdic and also folds lower case: 0x81 and 0xC1 both give 'A'. The host parsers
// therefore compare with upper-case letters only. An unmapped byte turns into '?', which makes the
// parse fail instead of being skipped.
char FromEbcdic(uint8_t b) {
  if (b >= 0xF0 && b <= 0xF9) return static_cast<char>('0' + (b - 0xF0));
  switch (b) {
    case 0x60:
      return '-';
    case 0x4B:
      return '.';
    case 0x61:
      return '/';
    case 0x6B:
      return ',';
    case 0x7A:
      return ':';
    case 0x40:
      return ' ';
    case 0xC1:
    case 0x81:
      return 'A';
    case 0xD4:
    case 0x94:
      return 'M';
    case 0xD7:
    case 0x97:
      return 'P';
    case 0xE3:
    case 0xA3:
      return 'T';
    default:
      return '?';
  }
}

// ---- Dates -----------------------------------------------------------------

struct Date {
  // The zero month and day are not a valid date, so a Date that was not filled in fails ValidDate.
  int year = 0, month = 0, day = 0;
};
struct Time {
  int hour = 0, minute = 0, second = 0;
};

// Century years are leap only when divisible by 400: 2000 is, 1900 is not.
bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }
// The month must be 1 to 12, because m - 1 indexes the table without a check.
int DaysInMonth(int y, int m) {
  static constexpr int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && IsLeap(y) ? 29 : kDays[m - 1];
}
bool ValidDate(const Date& d) {
  // The month range has to be tested before DaysInMonth is called; the short-circuit keeps a month
  // of 0 or 13 from indexing outside its table.
  return d.year >= 1 && d.year <= 9999 && d.month >= 1 && d.month <= 12 && d.day >= 1 &&
         d.day <= DaysInMonth(d.year, d.month);
}
bool ValidTime(const Time& t) {
  // Hour 24 stands for the end of the day and is valid only as 24:00:00. The timestamp functions
  // accept this check's result but then refuse hour 24 themselves.
  if (t.hour == 24) return t.minute == 0 && t.second == 0;
  return t.hour >= 0 && t.hour < 24 && t.minute >= 0 && t.minute < 60 && t.second >= 0 &&
         t.second < 60;
}
// Adds the lengths of the earlier months to the day: 2024-03-01 gives 1 + 31 + 29 = 61. The date
// must already be valid.
int DayOfYear(const Date& d) {
  int n = d.day;
  for (int m = 1; m < d.month; ++m) n += DaysInMonth(d.year, m);
  return n;
}

// Reads exactly `n` digits at s[pos]; advances pos.
bool ReadDigits(std::string_view s, size_t* pos, size_t n, int* value) {
  // On failure neither *pos nor *value changes; both are stored only after all n digits have been
  // read. The callers ask for at most four digits, so the int cannot overflow.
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
// Consumes the character only on a match, so a failed read leaves the position where it was.
bool ReadChar(std::string_view s, size_t* pos, char c) {
  if (*pos >= s.size() || s[*pos] != c) return false;
  ++*pos;
  return true;
}
// Like ReadChar, but any one character of the set will do.
bool ReadAnyOf(std::string_view s, size_t* pos, std::string_view set) {
  if (*pos >= s.size() || set.find(s[*pos]) == std::string_view::npos) return false;
  ++*pos;
  return true;
}

// The engine's "YYYY-MM-DD"; rejects BC dates, infinity and years past 9999.
bool ParsePgDate(std::string_view s, size_t* pos, Date* d) {
  // Text after the day is left at *pos for the caller to judge. A five-digit year fails at the
  // first separator: "12024-01-01" reads 1202 and then finds '4' where '-' must be. On failure *d
  // may be partly filled.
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
  // Scales the fraction to microseconds: ".5" becomes 500000. Digits past the sixth are consumed
  // but dropped, so ".1234567" gives 123456, truncated and not rounded.
  int us = 0;
  if (*pos < s.size() && s[*pos] == '.') {
    ++*pos;
    int digits = 0;
    while (*pos < s.size() && IsDigit(s[*pos])) {
      if (digits < 6) us = us * 10 + (s[*pos] - '0');
      ++digits;
      ++*pos;
    }
    // A point with no digit after it is refused.
    if (digits == 0) return false;
    for (; digits < 6; ++digits) us *= 10;
  }
  // EncodeTime passes null because its output has no fraction; the fraction is still parsed, so
  // that *pos ends up behind it.
  if (micros) *micros = us;
  return ValidTime(*t);
}
// What may follow a time: a zone offset such as "+02", "-05:30", or nothing.
bool OnlyZoneFollows(std::string_view s, size_t pos) {
  // Only the characters of the offset are checked. Its value is not applied: the callers write the
  // time as it stands in the text, without moving it to another zone.
  if (pos == s.size()) return true;
  if (s[pos] != '+' && s[pos] != '-') return false;
  for (size_t i = pos + 1; i < s.size(); ++i) {
    if (!IsDigit(s[i]) && s[i] != ':') return false;
  }
  return true;
}

// Writes characters and zero-padded numbers from left to right, starting at the first byte of the
// span. It does no bounds check, so callers must compare the buffer with the full text length
// before they create one.
class EbcdicWriter {
 public:
  explicit EbcdicWriter(std::span<uint8_t> out) : out_(out) {}
  void Char(char c) { out_[pos_++] = ToEbcdic(c); }
  void Number(int v, int width) {
    // Fills the field from its last digit backwards, which gives leading zeros: Number(7, 2)
    // writes F0 F7. The value must not be negative, and digits beyond the width are lost.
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

// These formats drop the century. That decides both the text length and whether the encoders
// restrict the year to 1940 through 2039.
bool TwoDigitYearFormat(DateFormat f) {
  return f == DateFormat::kJul || f == DateFormat::kMdy || f == DateFormat::kDmy ||
         f == DateFormat::kYmd;
}

// Relies on the caller for a valid date, enough room for DateTextLength bytes and, in the
// two-digit-year formats, a year inside the window. The ISO, JIS, USA and EUR layouts have fixed
// separators; the others use the connection's.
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
      w.Number(d.month, 2), w.Char(sep), w.Number(d.day, 2), w.Char(sep), w.Number(d.year % 100, 2);
      break;
    case DateFormat::kDmy:
      w.Number(d.day, 2), w.Char(sep), w.Number(d.month, 2), w.Char(sep), w.Number(d.year % 100, 2);
      break;
    case DateFormat::kYmd:
      w.Number(d.year % 100, 2), w.Char(sep), w.Number(d.month, 2), w.Char(sep), w.Number(d.day, 2);
      break;
    case DateFormat::kJul:
      // The day of the year takes three digits, so with '/' as separator 2024-03-01 is written as
      // 24/061.
      w.Number(d.year % 100, 2), w.Char(sep), w.Number(DayOfYear(d), 3);
      break;
  }
}

// Each layout fills exactly the eight bytes that TimeTextLength promises, the USA one because "
// AM" or " PM" takes the place of the separator and seconds.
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

// Maps 40 to 99 onto 1940 to 1999 and 0 to 39 onto 2000 to 2039. This is the same window the
// encoders check, so a year written with two digits reads back unchanged; the two must be changed
// together.
int WindowYear(int yy) { return yy >= 40 ? 1900 + yy : 2000 + yy; }

// Host date text (ASCII already) in one format.
bool ParseHostDate(std::string_view s, DateFormat f, char sep, Date* d) {
  size_t p = 0;
  int yy = 0;
  bool ok = false;
  // The two-digit-year layouts take any of these at each separator position, and the two
  // separators of one date need not match.
  const std::string_view seps = "/-., ";
  switch (f) {
    case DateFormat::kIso:
    case DateFormat::kJis:
      ok = ReadDigits(s, &p, 4, &d->year) && ReadChar(s, &p, '-') &&
           ReadDigits(s, &p, 2, &d->month) && ReadChar(s, &p, '-') && ReadDigits(s, &p, 2, &d->day);
      break;
    case DateFormat::kUsa:
      ok = ReadDigits(s, &p, 2, &d->month) && ReadChar(s, &p, '/') &&
           ReadDigits(s, &p, 2, &d->day) && ReadChar(s, &p, '/') && ReadDigits(s, &p, 4, &d->year);
      break;
    case DateFormat::kEur:
      ok = ReadDigits(s, &p, 2, &d->day) && ReadChar(s, &p, '.') &&
           ReadDigits(s, &p, 2, &d->month) && ReadChar(s, &p, '.') &&
           ReadDigits(s, &p, 4, &d->year);
      break;
    case DateFormat::kMdy:
      ok = ReadDigits(s, &p, 2, &d->month) && ReadAnyOf(s, &p, seps) &&
           ReadDigits(s, &p, 2, &d->day) && ReadAnyOf(s, &p, seps) && ReadDigits(s, &p, 2, &yy);
      // Also runs when the read failed; yy then still holds 0 and the year is meaningless, but ok
      // stays false and the date is refused at the end.
      d->year = WindowYear(yy);
      break;
    case DateFormat::kDmy:
      ok = ReadDigits(s, &p, 2, &d->day) && ReadAnyOf(s, &p, seps) &&
           ReadDigits(s, &p, 2, &d->month) && ReadAnyOf(s, &p, seps) && ReadDigits(s, &p, 2, &yy);
      d->year = WindowYear(yy);
      break;
    case DateFormat::kYmd:
      ok = ReadDigits(s, &p, 2, &yy) && ReadAnyOf(s, &p, seps) && ReadDigits(s, &p, 2, &d->month) &&
           ReadAnyOf(s, &p, seps) && ReadDigits(s, &p, 2, &d->day);
      d->year = WindowYear(yy);
      break;
    case DateFormat::kJul: {
      int doy = 0;
      ok = ReadDigits(s, &p, 2, &yy) && ReadAnyOf(s, &p, seps) && ReadDigits(s, &p, 3, &doy);
      d->year = WindowYear(yy);
      if (ok) {
        // The year must be known before the day number can be judged: day 366 exists only in a
        // leap year.
        const int days = IsLeap(d->year) ? 366 : 365;
        // This range check also bounds the loop below: with at most 366 days in a leap year, or
        // 365 otherwise, it stops by December and the month index stays inside the table. For
        // 24/061, 61 - 31 - 29 leaves day 1 of month 3.
        if (doy < 1 || doy > days) return false;
        d->month = 1;
        while (doy > DaysInMonth(d->year, d->month)) doy -= DaysInMonth(d->year, d->month++);
        d->day = doy;
      }
      break;
    }
  }
  (void)sep;
  // The layout must use up the whole text, so trailing characters make the date invalid. The range
  // check comes last, since the reads above accept any digits, such as month 13.
  return ok && p == s.size() && ValidDate(*d);
}

bool ParseHostTime(std::string_view s, TimeFormat f, char sep, Time* t) {
  size_t p = 0;
  bool ok = false;
  switch (f) {
    case TimeFormat::kIso:
    // The four numeric layouts are read alike, whatever separator they write, so "12.30.45" and
    // "12:30:45" are both accepted under any of them.
    case TimeFormat::kEur:
    case TimeFormat::kJis:
    case TimeFormat::kHms:
      ok = ReadDigits(s, &p, 2, &t->hour) && ReadAnyOf(s, &p, ".:, ") &&
           ReadDigits(s, &p, 2, &t->minute);
      // Seconds are optional. When the text ends after the minutes, t->second keeps its initial 0.
      if (ok && p < s.size()) {
        ok = ReadAnyOf(s, &p, ".:, ") && ReadDigits(s, &p, 2, &t->second);
      }
      break;
    case TimeFormat::kUsa: {
      ok = ReadDigits(s, &p, 2, &t->hour) && ReadChar(s, &p, ':') &&
           ReadDigits(s, &p, 2, &t->minute) && ReadChar(s, &p, ' ');
      // The length test has to come first: it guarantees that exactly two characters remain before
      // s[p] and s[p + 1] are read. Hours run from 1 to 12 here, so "00:15 AM" and "13:15 PM" are
      // refused.
      if (!ok || p + 2 != s.size() || s[p + 1] != 'M' || (s[p] != 'A' && s[p] != 'P') ||
          t->hour < 1 || t->hour > 12) {
        return false;
      }
      const bool pm = s[p] == 'P';
      // The remainder turns 12 into 0 before the afternoon offset is added: 12 AM gives 0, 12 PM
      // gives 12 and 1 PM gives 13.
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
  // Copies no more than the buffer holds. No terminator is written; callers build a string_view
  // from the returned length.
  size_t n = std::min(in.size(), room);
  for (size_t i = 0; i < n; ++i) buffer[i] = FromEbcdic(in[i]);
  while (n > 0 && buffer[n - 1] == ' ') --n;
  // An all-blank field gives length 0, which the date and time parsers refuse because their first
  // digit read fails.
  return n;
}

void AppendNumber(int v, int width, std::string* out) {
  // The width must not exceed this buffer. The callers here use 2, 4 and 6.
  char buf[8];
  for (int i = width - 1; i >= 0; --i) {
    buf[i] = static_cast<char>('0' + v % 10);
    v /= 10;
  }
  out->append(buf, static_cast<size_t>(width));
}

// Appends the same YYYY-MM-DD shape that ParsePgDate reads, whatever format the host text had.
void AppendPgDate(const Date& d, std::string* out) {
  AppendNumber(d.year, 4, out), out->push_back('-'), AppendNumber(d.month, 2, out);
  out->push_back('-'), AppendNumber(d.day, 2, out);
}
void AppendPgTime(const Time& t, std::string* out) {
  AppendNumber(t.hour, 2, out), out->push_back(':'), AppendNumber(t.minute, 2, out);
  out->push_back(':'), AppendNumber(t.second, 2, out);
}

// A larger buffer is accepted; bytes beyond the needed length are left untouched.
bool BadBuffer(std::span<uint8_t> out, size_t need) { return out.size() < need; }

}  // namespace

// ---- Dates and times ----------------------------------------------------------------

uint32_t DateTextLength(const DateTimeFormats& f) {
  // Two year digits, one separator and three day digits.
  if (f.date == DateFormat::kJul) return 6;
  // Two separators are counted in both cases: 2 + 2 + 2 digits give 8 characters, 4 + 2 + 2 give
  // 10.
  return TwoDigitYearFormat(f.date) ? 8 : 10;
}
uint32_t TimeTextLength(const DateTimeFormats&) { return 8; }

CodecStatus EncodeDate(std::string_view pg_text, const DateTimeFormats& f, std::span<uint8_t> out) {
  // All checks run before the first write, so out is unchanged unless the result is kOk.
  if (BadBuffer(out, DateTextLength(f))) return CodecStatus::kBufferTooSmall;
  std::string_view s = TrimBlanks(pg_text);
  size_t p = 0;
  Date d;
  // Requiring the parse to end at the end of the text is what refuses a suffix such as " BC".
  if (!ParsePgDate(s, &p, &d) || p != s.size()) return CodecStatus::kInvalid;
  // The date itself is valid but its century could not be recovered from two digits, hence
  // overflow and not invalid: 1939 would read back as 2039.
  if (TwoDigitYearFormat(f.date) && (d.year < 1940 || d.year > 2039)) return CodecStatus::kOverflow;
  WriteDate(d, f, out);
  return CodecStatus::kOk;
}

CodecStatus EncodeTime(std::string_view pg_text, const DateTimeFormats& f, std::span<uint8_t> out) {
  if (BadBuffer(out, TimeTextLength(f))) return CodecStatus::kBufferTooSmall;
  std::string_view s = TrimBlanks(pg_text);
  size_t p = 0;
  Time t;
  // A fraction and a zone offset are accepted in the input but do not appear in the output.
  // 24:00:00 passes here, unlike in a timestamp.
  if (!ParsePgTime(s, &p, &t, nullptr) || !OnlyZoneFollows(s, p)) return CodecStatus::kInvalid;
  WriteTime(t, f, out);
  return CodecStatus::kOk;
}

// Takes no format settings, because the host timestamp has one fixed layout:
// YYYY-MM-DD-HH.MM.SS.ffffff.
CodecStatus EncodeTimestamp(std::string_view pg_text, std::span<uint8_t> out) {
  if (BadBuffer(out, kTimestampTextLength)) return CodecStatus::kBufferTooSmall;
  std::string_view s = TrimBlanks(pg_text);
  size_t p = 0;
  Date d;
  Time t;
  int micros = 0;
  // The position runs through all the reads, so their order must follow the text. ParsePgTime lets
  // 24:00:00 through; it is refused here because it would really belong to the next day.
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

namespace {

// The 64-bit operand matters: the product, 86,400,000,000, does not fit in 32 bits.
constexpr int64_t kMicrosPerDay = int64_t{86400} * 1000000;

// A day of the engine's calendar as a host date: years 1 to 9999 only (its
// text has a fifth digit or " BC" otherwise, which no host date reads).
bool DateOfDays(int64_t days, Date* d) {
  // Values beyond the 32-bit range are refused too, which also keeps the calendar arithmetic below
  // far from overflow.
  if (days <= std::numeric_limits<int32_t>::min() || days >= std::numeric_limits<int32_t>::max()) {
    return false;  // the engine's -infinity and infinity
  }
  int64_t year = 0;
  // Day 0 is 2000-01-01, and earlier dates have negative counts.
  encoding_internal::CivilFromDays(days, &year, &d->month, &d->day);
  // The check is done on the 64-bit year, so the narrowing below cannot lose anything.
  if (year < 1 || year > 9999) return false;
  d->year = static_cast<int>(year);
  return true;
}

}  // namespace

// The binary counterpart of EncodeDate: only the source of the Date differs, while the
// two-digit-year window and the writing are the same.
CodecStatus EncodeDateDays(int64_t days, const DateTimeFormats& f, std::span<uint8_t> out) {
  if (BadBuffer(out, DateTextLength(f))) return CodecStatus::kBufferTooSmall;
  Date d;
  if (!DateOfDays(days, &d)) return CodecStatus::kInvalid;
  if (TwoDigitYearFormat(f.date) && (d.year < 1940 || d.year > 2039)) return CodecStatus::kOverflow;
  WriteDate(d, f, out);
  return CodecStatus::kOk;
}

CodecStatus EncodeTimeMicros(int64_t micros, const DateTimeFormats& f, std::span<uint8_t> out) {
  if (BadBuffer(out, TimeTextLength(f))) return CodecStatus::kBufferTooSmall;
  // Exactly one full day is allowed and comes out as hour 24 with zero minutes and seconds,
  // matching what the text path accepts.
  if (micros < 0 || micros > kMicrosPerDay) return CodecStatus::kInvalid;
  const int64_t seconds = micros / 1000000;  // the fraction is not shown
  Time t;
  // For example, 45296 seconds give hour 12, minute 34 and second 56.
  t.hour = static_cast<int>(seconds / 3600);
  t.minute = static_cast<int>(seconds / 60 % 60);
  t.second = static_cast<int>(seconds % 60);
  WriteTime(t, f, out);
  return CodecStatus::kOk;
}

CodecStatus EncodeTimestampMicros(int64_t micros, std::span<uint8_t> out) {
  if (BadBuffer(out, kTimestampTextLength)) return CodecStatus::kBufferTooSmall;
  if (micros == std::numeric_limits<int64_t>::min() ||
      micros == std::numeric_limits<int64_t>::max()) {
    return CodecStatus::kInvalid;  // the engine's infinities
  }
  // Division truncates toward zero, so times before 2000 leave a negative remainder that must be
  // moved into the previous day. For -1 the result is 0 days and -1, corrected to day -1 and
  // 86,399,999,999, which is 1999-12-31 23:59:59.999999.
  int64_t days = micros / kMicrosPerDay;
  int64_t rest = micros % kMicrosPerDay;
  if (rest < 0) {
    rest += kMicrosPerDay;
    --days;
  }
  Date d;
  if (!DateOfDays(days, &d)) return CodecStatus::kInvalid;
  // The remainder is less than a day, so this is at most 86399: it fits an int and the hour cannot
  // reach 24.
  const auto seconds = static_cast<int>(rest / 1000000);
  EbcdicWriter w(out);
  w.Number(d.year, 4), w.Char('-'), w.Number(d.month, 2), w.Char('-'), w.Number(d.day, 2);
  w.Char('-'), w.Number(seconds / 3600, 2), w.Char('.'), w.Number(seconds / 60 % 60, 2);
  w.Char('.'), w.Number(seconds % 60, 2), w.Char('.');
  w.Number(static_cast<int>(rest % 1000000), 6);
  return CodecStatus::kOk;
}

CodecStatus DecodeDate(std::span<const uint8_t> in, const DateTimeFormats& f, std::string* out) {
  char buf[32];
  // The view points into buf and is valid only as long as this function's frame.
  const std::string_view s(buf, HostTextToAscii(in, buf, sizeof buf));
  // The attempts share this Date. A failed one may leave fields behind, but a successful one sets
  // all three, so nothing stale reaches the output.
  Date d;
  // The connection's format first, then the standard forms every job accepts.
  if (ParseHostDate(s, f.date, f.date_separator, &d) || ParseHostDate(s, DateFormat::kIso, 0, &d) ||
      ParseHostDate(s, DateFormat::kUsa, 0, &d) || ParseHostDate(s, DateFormat::kEur, 0, &d)) {
    // Appends to *out without clearing it, and only after a parse succeeded.
    AppendPgDate(d, out);
    return CodecStatus::kOk;
  }
  return CodecStatus::kInvalid;
}

CodecStatus DecodeTime(std::span<const uint8_t> in, const DateTimeFormats& f, std::string* out) {
  char buf[32];
  const std::string_view s(buf, HostTextToAscii(in, buf, sizeof buf));
  Time t;
  // The ISO attempt covers all the numeric layouts, so only the USA form needs another try. "01:30
  // PM" fails as ISO, where digits must follow the blank, and is then read as 13:30.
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
  // Both the host layout with '-' and dots and the engine's with a blank and colons are accepted.
  // Unlike in DecodeTime, the seconds are required.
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
      // Up to twelve fraction digits are accepted and a thirteenth is refused. Only the first six
      // count; the rest are truncated.
      if (!IsDigit(s[p]) || digits >= 12) return CodecStatus::kInvalid;
      if (digits < 6) micros = micros * 10 + (s[p] - '0');
    }
  }
  // Scales a short or absent fraction to microseconds: ".25" reads as 25 and becomes 250000 after
  // four steps.
  for (; digits < 6; ++digits) micros *= 10;
  AppendPgDate(d, out);
  out->push_back(' ');
  AppendPgTime(t, out);
  out->push_back('.');
  AppendNumber(micros, 6, out);
  return CodecStatus::kOk;
}

bool DatetimeConstantToPg(std::string_view text, char kind, const DateTimeFormats& formats,
                          std::string* out) {
  // The parsers read host text: the constant's invariant characters in
  // CCSID 37 (anything else cannot be a date or time).
  uint8_t host[48];
  // The size limit protects the fixed array that the loop fills. *out is not touched on this path.
  if (text.empty() || text.size() > sizeof host) return false;
  for (size_t i = 0; i < text.size(); ++i) {
    // USA times end in AM or PM, which DB2 takes in either case.
    const char c = text[i] == 'a' ? 'A' : text[i] == 'p' ? 'P' : text[i] == 'm' ? 'M' : text[i];
    // 'T' is not in the set, so a timestamp constant must separate date and time with '-' or a
    // blank.
    if (!IsDigit(c) && std::string_view("-./,: APM").find(c) == std::string_view::npos) {
      return false;
    }
    host[i] = ToEbcdic(c);
  }
  const std::span<const uint8_t> in(host, text.size());
  // The decoders append, so the string has to be emptied before each attempt; whatever the caller
  // had in it is replaced.
  out->clear();
  // A kind of 0 tries timestamp, then date, then time, and the first success wins. With 's', 'd'
  // or 't' only that one decoder runs.
  if ((kind == 0 || kind == 's') && DecodeTimestamp(in, out) == CodecStatus::kOk) return true;
  out->clear();
  if ((kind == 0 || kind == 'd') && DecodeDate(in, formats, out) == CodecStatus::kOk) return true;
  out->clear();
  if ((kind == 0 || kind == 't') && DecodeTime(in, formats, out) == CodecStatus::kOk) return true;
  out->clear();
  return false;
}

}  // namespace cwbsim
