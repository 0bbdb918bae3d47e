// The parameter encoders, each checked by a round trip through its decoder:
// integers, doubles and TBcd values into packed and zoned fields of any size
// and scale, and dates, times and time stamps into their host text. A clean
// write reads back as the value (a double to within the field's last place);
// a cut write reads back as the value modulo the field's integer positions.
#include <array>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_support.h"
#include "statements/value_decoders.h"
#include "statements/value_encoders.h"

namespace {

using dbx::ValueStatus;

// 10^k for k <= 18, else 0.
int64_t Power10(int32_t k) {
  if (k < 0 || k > 18) return 0;
  int64_t p = 1;
  while (k-- > 0) p *= 10;
  return p;
}

std::string BcdText(const TBcd& bcd) {
  std::array<char, dbx::kMaxBcdTextLength> out{};
  size_t length = 0;
  if (dbx::BcdToText(bcd, '.', std::span<char, dbx::kMaxBcdTextLength>(out), &length) !=
      ValueStatus::kOk) {
    return "invalid";
  }
  return std::string(out.data(), length);
}

// A decimal text with exactly `places` places (cut or padded), the integer
// part cut to `positions` digits, canonical (no "-" for zero).
std::string Adjusted(const std::string& text, int32_t places, int32_t positions) {
  std::string digits = text;
  const bool negative = !digits.empty() && digits[0] == '-';
  if (negative) digits.erase(0, 1);
  const size_t dot = digits.find('.');
  std::string whole = digits.substr(0, dot);
  std::string fraction = dot == std::string::npos ? "" : digits.substr(dot + 1);
  fraction.resize(static_cast<size_t>(places), '0');
  if (whole.size() > static_cast<size_t>(positions)) {
    whole = whole.substr(whole.size() - static_cast<size_t>(positions));
  }
  while (whole.size() > 1 && whole[0] == '0') whole.erase(0, 1);
  if (whole.empty()) whole = "0";
  std::string out = whole;
  if (places > 0) out += "." + fraction;
  const bool zero = out.find_first_not_of("0.") == std::string::npos;
  return negative && !zero ? "-" + out : out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dbx::fuzz::Input in(data, size);
  const uint8_t kind = in.Take<uint8_t>();
  const bool zoned = (kind & 0x80) != 0;
  // Packed: 1 to 16 bytes (up to 31 digits); zoned: 1 to 31 digits.
  const uint8_t width_byte = in.Take<uint8_t>();
  const size_t bytes = zoned ? 1 + width_byte % 31 : 1 + width_byte % 16;
  const int32_t digits = zoned ? static_cast<int32_t>(bytes) : static_cast<int32_t>(2 * bytes - 1);
  const int32_t scale = in.Take<uint8_t>() % (digits + 1);
  const int32_t positions = digits - scale;
  std::vector<uint8_t> field(bytes, 0xEE);
  const std::span<uint8_t> target(field);

  switch ((kind & 0x7f) % 7) {
    case 0: {  // 64-bit integers
      const int64_t v = in.Take<int64_t>();
      const ValueStatus s = zoned ? dbx::Int64ToZoned(v, scale, target)
                                  : dbx::Int64ToPacked(v, scale, target);
      int64_t back = 0;
      const ValueStatus r = zoned ? dbx::ZonedToInt64(target, scale, &back)
                                  : dbx::PackedToInt64(target, scale, &back);
      if (s == ValueStatus::kOk) {
        DBX_FUZZ_CHECK(r == ValueStatus::kOk && back == v);
      } else if (s == ValueStatus::kOutOfRange && Power10(positions) != 0) {
        DBX_FUZZ_CHECK(r == ValueStatus::kOk && back == v % Power10(positions));
      }
      break;
    }
    case 1: {  // 32-bit integers
      const int32_t v = in.Take<int32_t>();
      const ValueStatus s = zoned ? dbx::Int32ToZoned(v, scale, target)
                                  : dbx::Int32ToPacked(v, scale, target);
      int64_t back = 0;
      const ValueStatus r = zoned ? dbx::ZonedToInt64(target, scale, &back)
                                  : dbx::PackedToInt64(target, scale, &back);
      if (s == ValueStatus::kOk) {
        DBX_FUZZ_CHECK(r == ValueStatus::kOk && back == v);
      } else if (s == ValueStatus::kOutOfRange && Power10(positions) != 0) {
        DBX_FUZZ_CHECK(r == ValueStatus::kOk && back == v % Power10(positions));
      }
      int32_t back32 = 0;
      if (s == ValueStatus::kOk) {
        const ValueStatus r32 = zoned ? dbx::ZonedToInt32(target, scale, &back32)
                                      : dbx::PackedToInt32(target, scale, &back32);
        DBX_FUZZ_CHECK(r32 == ValueStatus::kOk && back32 == v);
      }
      break;
    }
    case 2: {  // doubles
      const double v = in.Take<double>();
      const ValueStatus s = zoned ? dbx::DoubleToZoned(v, scale, target)
                                  : dbx::DoubleToPacked(v, scale, target);
      if (!std::isfinite(v)) {
        DBX_FUZZ_CHECK(s == ValueStatus::kInvalid);
        break;
      }
      if (s == ValueStatus::kOk) {
        const double back = zoned ? dbx::ZonedToDouble(target, scale)
                                  : dbx::PackedToDouble(target, scale);
        const double place = std::pow(10.0, -scale);
        DBX_FUZZ_CHECK(std::fabs(back - v) <= place * (1 + 1e-9) + std::fabs(v) * 1e-15);
        DBX_FUZZ_CHECK(std::fabs(back) <= std::fabs(v) * (1 + 1e-15));  // cut, never rounded up
      }
      break;
    }
    case 3: {  // TBcd
      TBcd bcd{};
      const std::string_view raw = in.TakeText(sizeof bcd);
      std::memcpy(&bcd, raw.data(), raw.size());
      const std::string text = BcdText(bcd);
      const ValueStatus s = zoned ? dbx::BcdToZoned(bcd, scale, target)
                                  : dbx::BcdToPacked(bcd, scale, target);
      if (text == "invalid") {
        DBX_FUZZ_CHECK(s == ValueStatus::kInvalid, text);
        break;
      }
      if (s == ValueStatus::kInvalid) break;
      TBcd back{};
      const ValueStatus r = zoned ? dbx::ZonedToBcd(target, scale, digits, &back)
                                  : dbx::PackedToBcd(target, scale, digits, &back);
      DBX_FUZZ_CHECK(r == ValueStatus::kOk, text);
      const std::string expected = Adjusted(text, scale, positions);
      DBX_FUZZ_CHECK(BcdText(back) == expected, text, BcdText(back), expected);
      int64_t whole = 0;
      if (dbx::BcdToInt64(bcd, &whole) == ValueStatus::kOk) {
        TBcd again{};
        if (dbx::Int64ToBcd(whole, 20, &again) == ValueStatus::kOk) {
          int64_t whole2 = 0;
          DBX_FUZZ_CHECK(dbx::BcdToInt64(again, &whole2) == ValueStatus::kOk && whole2 == whole,
                         text);
        }
      }
      break;
    }
    case 4: {  // dates
      const int32_t day = in.Take<int32_t>();
      std::array<uint8_t, dbx::kDateTextLength> text{};
      if (dbx::DateToText(day, text) == ValueStatus::kOk) {
        int32_t back = 0;
        DBX_FUZZ_CHECK(dbx::TextToDate(text, &back) == ValueStatus::kOk && back == day);
      }
      break;
    }
    case 5: {  // times
      const int32_t ms = in.Take<int32_t>();
      std::array<uint8_t, dbx::kTimeTextLength> text{};
      if (dbx::TimeToText(ms, text) == ValueStatus::kOk) {
        DBX_FUZZ_CHECK(dbx::TextToTime(text) == ms - ms % 1000);
      }
      break;
    }
    case 6: {  // time stamps
      TSQLTimeStamp ts{};
      const std::string_view raw = in.TakeText(sizeof ts);
      std::memcpy(&ts, raw.data(), raw.size());
      std::array<uint8_t, dbx::kTimeStampTextLength> text{};
      if (dbx::TimeStampToText(ts, text) == ValueStatus::kOk) {
        const TSQLTimeStamp back = dbx::TextToTimeStamp(text);
        DBX_FUZZ_CHECK(back.Year == ts.Year && back.Month == ts.Month && back.Day == ts.Day &&
                       back.Hour == ts.Hour && back.Minute == ts.Minute &&
                       back.Second == ts.Second && back.Fractions == ts.Fractions);
      }
      break;
    }
  }
  return 0;
}
