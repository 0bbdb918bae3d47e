#include "flatapi/flat_parameters.h"

#include <array>
#include <charconv>
#include <bit>
#include <cmath>
#include <limits>
#include <span>
#include <system_error>

#include "flatapi/flat_types.h"
#include "statements/value_decoders.h"
#include "statements/value_encoders.h"

namespace dbx {

namespace {

// Digits a TBcd holds; a BIGINT's 19 digits and a sign fit in 20.
constexpr int32_t kInt64BcdPrecision = 20;

const char* TypeText(uint16_t field_type) noexcept {
  switch (field_type) {
    case fldZSTRING:
      return "text";
    case fldINT16:
      return "a 16-bit integer";
    case fldINT32:
      return "a 32-bit integer";
    case fldINT64:
      return "a 64-bit integer";
    case fldFLOAT:
      return "a double";
    case fldBCD:
      return "a decimal";
    case fldDATE:
      return "a day number";
    case fldTIME:
      return "milliseconds";
    default:
      return "that type";
  }
}

const char* KindText(FlatValue::Kind kind) noexcept {
  switch (kind) {
    case FlatValue::Kind::kInteger:
      return "an integer";
    case FlatValue::Kind::kDouble:
      return "a double";
    case FlatValue::Kind::kText:
      return "a text";
    case FlatValue::Kind::kDecimal:
      return "a decimal";
  }
  return "a value";
}

void Refuse(BoundValue* out, SQLResult result, std::string reason) {
  out->result = result;
  out->reason = std::move(reason);
  out->address = nullptr;
}

void NotOfType(const FlatValue& value, uint16_t field_type, BoundValue* out) {
  Refuse(out, DBXERR_INVALIDPARAM,
         std::string(KindText(value.kind)) + " value cannot be bound as field type " +
             std::to_string(field_type));
}

void DoesNotFit(std::string_view shown, uint16_t field_type, BoundValue* out) {
  Refuse(out, DBXERR_INVALIDXLATION,
         "the value " + std::string(shown) + " does not fit " + TypeText(field_type));
}

void BindText(std::string text, BoundValue* out) {
  out->text = std::move(text);
  out->field_type = fldZSTRING;
  out->precision = static_cast<int32_t>(out->text.size());
  out->address = out->text.c_str();
}

std::string IntegerText(int64_t v) {
  std::array<char, 24> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), v);
  return std::string(buffer.data(), ec == std::errc() ? end : buffer.data());
}

std::string DoubleText(double x, std::chars_format format) {
  std::array<char, 400> buffer{};
  const auto [end, ec] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), x, format);
  return std::string(buffer.data(), ec == std::errc() ? end : buffer.data());
}

// An integer of field type fldINT16 to fldINT64, fldDATE or fldTIME, range
// checked; `shown` is the value as the refusal names it.
void BindInteger(int64_t v, uint16_t field_type, std::string_view shown, BoundValue* out) {
  switch (field_type) {
    case fldINT16:
      if (v < INT16_MIN || v > INT16_MAX) return DoesNotFit(shown, field_type, out);
      out->int16 = static_cast<int16_t>(v);
      out->address = &out->int16;
      break;
    case fldINT32:
    case fldDATE:
    case fldTIME:
      if (v < INT32_MIN || v > INT32_MAX) return DoesNotFit(shown, field_type, out);
      out->int32 = static_cast<int32_t>(v);
      out->address = &out->int32;
      break;
    case fldINT64:
      out->int64 = v;
      out->address = &out->int64;
      break;
    default:
      return;
  }
  out->field_type = field_type;
}

// The integer part of a finite double inside the 64-bit range.
bool DoubleToInteger(double x, int64_t* v) noexcept {
  if (!std::isfinite(x)) return false;
  const double t = std::trunc(x);
  // -2^63 is a double and an int64; 2^63 is the first double beyond.
  if (t < -9223372036854775808.0 || t >= 9223372036854775808.0) return false;
  *v = static_cast<int64_t>(t);
  return true;
}

// A double that is exactly `v`: its significant bits, from the highest one
// to the lowest one, fit a double's 53. Decided on the integer, because a
// round trip through double proves nothing on 32-bit x86, where the
// conversion runs on the x87 unit and the compiler may convert its 64-bit
// intermediate back without the rounding to double in between.
bool ExactDouble(int64_t v, double* x) noexcept {
  uint64_t magnitude = v < 0 ? uint64_t{0} - static_cast<uint64_t>(v) : static_cast<uint64_t>(v);
  if (magnitude != 0) magnitude >>= std::countr_zero(magnitude);
  if (magnitude >= (uint64_t{1} << 53)) return false;
  *x = static_cast<double>(v);
  return true;
}

// A TBcd of the shortest decimal text of a finite double; places beyond
// what a TBcd holds are dropped (decimal conversions truncate).
bool DoubleToBcd(double x, TBcd* bcd) {
  if (!std::isfinite(x)) return false;
  std::string text = DoubleText(x, std::chars_format::fixed);
  const size_t point = text.find('.');
  const size_t sign = (!text.empty() && text[0] == '-') ? 1 : 0;
  const size_t integer_digits = (point == std::string::npos ? text.size() : point) - sign;
  if (integer_digits > kMaxBcdDigits) return false;
  if (point != std::string::npos) {
    const size_t places = kMaxBcdDigits - integer_digits;
    if (text.size() - point - 1 > places) text.resize(point + 1 + places);
    if (text.back() == '.') text.pop_back();
  }
  return TextToBcd(text, '.', bcd) == ValueStatus::kOk;
}

std::string_view TrimBlanks(std::string_view text) noexcept {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t')) text.remove_prefix(1);
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t')) text.remove_suffix(1);
  return text;
}

// The whole text (blanks around it aside) as a 64-bit integer.
bool TextToInteger(std::string_view text, int64_t* v) noexcept {
  text = TrimBlanks(text);
  if (!text.empty() && text.front() == '+') text.remove_prefix(1);
  if (text.empty() || text.front() == '+') return false;
  const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), *v);
  return ec == std::errc() && end == text.data() + text.size();
}

// The whole text (blanks around it aside) as a finite double; the decimal
// separator is `separator` or the point.
bool TextToDouble(std::string_view text, char separator, double* x) {
  std::string s(TrimBlanks(text));
  if (!s.empty() && s.front() == '+') s.erase(0, 1);
  if (s.empty() || s.front() == '+') return false;
  if (separator != '.') {
    for (char& c : s) {
      if (c == separator) c = '.';
    }
  }
  const auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), *x);
  return ec == std::errc() && end == s.data() + s.size() && std::isfinite(*x);
}

void FromInteger(int64_t v, uint16_t field_type, BoundValue* out) {
  const std::string shown = IntegerText(v);
  switch (field_type) {
    case fldZSTRING:
      return BindText(shown, out);
    case fldINT16:
    case fldINT32:
    case fldINT64:
    case fldDATE:
    case fldTIME:
      return BindInteger(v, field_type, shown, out);
    case fldFLOAT:
      if (!ExactDouble(v, &out->real)) return DoesNotFit(shown, field_type, out);
      out->field_type = fldFLOAT;
      out->address = &out->real;
      return;
    case fldBCD:
      if (Int64ToBcd(v, kInt64BcdPrecision, &out->bcd) != ValueStatus::kOk) {
        return DoesNotFit(shown, field_type, out);
      }
      out->field_type = fldBCD;
      out->address = &out->bcd;
      return;
    default:
      return NotOfType(FlatValue{}, field_type, out);
  }
}

void FromDouble(double x, uint16_t field_type, BoundValue* out) {
  const std::string shown = DoubleText(x, std::chars_format::general);
  switch (field_type) {
    case fldZSTRING:
      if (!std::isfinite(x)) return DoesNotFit(shown, field_type, out);
      return BindText(shown, out);
    case fldINT16:
    case fldINT32:
    case fldINT64: {
      int64_t v = 0;
      if (!DoubleToInteger(x, &v)) return DoesNotFit(shown, field_type, out);
      return BindInteger(v, field_type, shown, out);
    }
    case fldFLOAT:
      out->real = x;
      out->field_type = fldFLOAT;
      out->address = &out->real;
      return;
    case fldBCD:
      if (!DoubleToBcd(x, &out->bcd)) return DoesNotFit(shown, field_type, out);
      out->field_type = fldBCD;
      out->address = &out->bcd;
      return;
    default: {
      FlatValue kind;
      kind.kind = FlatValue::Kind::kDouble;
      return NotOfType(kind, field_type, out);
    }
  }
}

void FromText(std::string_view text, uint16_t field_type, BoundValue* out) {
  const auto not_a_number = [&] {
    Refuse(out, DBXERR_INVALIDXLATION,
           "the text is no " + std::string(field_type == fldBCD ? "decimal" : "number") + " of " +
               TypeText(field_type));
  };
  switch (field_type) {
    case fldZSTRING:
    case fldDATE:
    case fldTIME:
    case fldTIMESTAMP:
    case fldDATETIME:
      // The marker receives the text; the server reads a date or time from it.
      out->field_type = fldZSTRING;
      out->precision = static_cast<int32_t>(text.size());
      out->address = text.data();
      return;
    case fldINT16:
    case fldINT32:
    case fldINT64: {
      int64_t v = 0;
      if (!TextToInteger(text, &v)) return not_a_number();
      return BindInteger(v, field_type, TrimBlanks(text), out);
    }
    case fldFLOAT:
      if (!TextToDouble(text, ClientDecimalSeparator(), &out->real)) return not_a_number();
      out->field_type = fldFLOAT;
      out->address = &out->real;
      return;
    case fldBCD:
      if (TextToBcd(TrimBlanks(text), ClientDecimalSeparator(), &out->bcd) != ValueStatus::kOk) {
        return not_a_number();
      }
      out->field_type = fldBCD;
      out->address = &out->bcd;
      return;
    case fldBYTES:
    case fldBLOB:
      out->field_type = field_type;
      out->length = static_cast<uint32_t>(text.size());
      out->address = text.data();
      return;
    default: {
      FlatValue kind;
      kind.kind = FlatValue::Kind::kText;
      return NotOfType(kind, field_type, out);
    }
  }
}

void FromDecimal(const FlatValue& value, uint16_t field_type, BoundValue* out) {
  switch (field_type) {
    case fldBCD:
      out->bcd = value.bcd;
      out->field_type = fldBCD;
      out->address = &out->bcd;
      return;
    case fldZSTRING:
      out->field_type = fldZSTRING;
      out->precision = static_cast<int32_t>(value.text.size());
      out->address = value.text.data();
      return;
    case fldINT16:
    case fldINT32:
    case fldINT64: {
      int64_t v = 0;
      if (BcdToInt64(value.bcd, &v) != ValueStatus::kOk) {
        return DoesNotFit(value.text, field_type, out);
      }
      return BindInteger(v, field_type, value.text, out);
    }
    case fldFLOAT: {
      std::array<char, kMaxBcdTextLength> text{};
      size_t length = 0;
      if (BcdToText(value.bcd, '.', std::span<char, kMaxBcdTextLength>(text), &length) !=
              ValueStatus::kOk ||
          !TextToDouble(std::string_view(text.data(), length), '.', &out->real)) {
        return DoesNotFit(value.text, field_type, out);
      }
      out->field_type = fldFLOAT;
      out->address = &out->real;
      return;
    }
    default:
      return NotOfType(value, field_type, out);
  }
}

}  // namespace

void ConvertFlatValue(const FlatValue& value, uint16_t field_type, BoundValue* out) {
  *out = BoundValue{};
  switch (value.kind) {
    case FlatValue::Kind::kInteger:
      FromInteger(value.integer, field_type, out);
      break;
    case FlatValue::Kind::kDouble:
      FromDouble(value.real, field_type, out);
      break;
    case FlatValue::Kind::kText:
      FromText(value.text, field_type, out);
      break;
    case FlatValue::Kind::kDecimal:
      FromDecimal(value, field_type, out);
      break;
  }
  if (out->result == DBXERR_NONE && out->address == nullptr) {
    NotOfType(value, field_type, out);
  }
}

}  // namespace dbx
