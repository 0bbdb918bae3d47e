// The flat API's decimal text: any text the host passes to the decimal
// setter, and any TBcd bytes, through DecimalTextToBcd and BcdToDecimalText.
// A text the setter accepts comes back in its canonical form (sign only when
// not zero, no leading zeros, the same places); a TBcd's text reads back as
// the same text; no text is longer than the header's bounds for it.
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "dbexptarn/dbxflat.h"
#include "flatapi/flat_types.h"
#include "fuzz_support.h"
#include "statements/value_decoders.h"

namespace {

// The canonical text of an accepted decimal text, by its own reading.
std::string Canonical(std::string_view text, char separator) {
  bool negative = false;
  if (!text.empty() && (text[0] == '+' || text[0] == '-')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const size_t at = text.find(separator);
  std::string_view whole = text.substr(0, at);
  const std::string_view places = at == std::string_view::npos ? "" : text.substr(at + 1);
  while (whole.size() > 1 && whole[0] == '0') whole.remove_prefix(1);
  std::string out(whole.empty() ? "0" : std::string(whole));
  if (!places.empty()) {
    out += separator;
    out += places;
  }
  const bool zero = out.find_first_not_of(std::string("0") + separator) == std::string::npos;
  return negative && !zero ? "-" + out : out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  dbx::fuzz::Input in(data, size);
  const char separator = (in.Take<uint8_t>() & 1) ? ',' : '.';

  // Arbitrary TBcd bytes.
  if (in.size() >= sizeof(TBcd)) {
    TBcd bcd;
    std::memcpy(&bcd, in.data(), sizeof bcd);
    std::string text;
    if (dbx::BcdToDecimalText(bcd, separator, &text)) {
      DBX_FUZZ_CHECK(text.size() <= dbx::kMaxBcdTextLength, text);
      // The header's bounds: every text and its NUL fit DBXFLAT_DECIMAL_TEXT_SIZE,
      // and a value of precision p (scale at most p) needs p + 4 bytes.
      DBX_FUZZ_CHECK(text.size() + 1 <= DBXFLAT_DECIMAL_TEXT_SIZE, text);
      const int precision = bcd.Precision;
      const int scale = bcd.SignSpecialPlaces & 0x3f;
      if (scale <= precision) {
        DBX_FUZZ_CHECK(text.size() + 1 <= static_cast<size_t>(precision) + 4, text);
      }
      TBcd back{};
      DBX_FUZZ_CHECK(dbx::DecimalTextToBcd(text.c_str(), separator, &back), text);
      std::string again;
      DBX_FUZZ_CHECK(dbx::BcdToDecimalText(back, separator, &again), text);
      DBX_FUZZ_CHECK(again == text, text, again);
    }
  }

  // Arbitrary text, as a NUL-ended C string.
  const std::string text(in.Rest().substr(0, in.Rest().find('\0')));
  TBcd bcd{};
  if (dbx::DecimalTextToBcd(text.c_str(), separator, &bcd)) {
    std::string out;
    DBX_FUZZ_CHECK(dbx::BcdToDecimalText(bcd, separator, &out), text);
    DBX_FUZZ_CHECK(out == Canonical(text, separator), text, out, Canonical(text, separator));
    DBX_FUZZ_CHECK(out.size() <= dbx::kMaxBcdTextLength, text, out);
  }
  return 0;
}
