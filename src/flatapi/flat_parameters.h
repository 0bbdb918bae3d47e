// The values the flat parameter setters hand to setParameter.
//
// Each setter is given one value of its own kind (a 32-bit or 64-bit
// integer, a double, a text, a decimal text) and a flat type that says what
// the marker is to receive. The value is converted here to a client value of
// exactly that type, with range checks, and only that value goes on: the
// command never reads more than the setter was given. A value that cannot be
// of the requested type is refused before it reaches the command.
#ifndef DBX_FLATAPI_FLAT_PARAMETERS_H_
#define DBX_FLATAPI_FLAT_PARAMETERS_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbexptarn/dbxtypes.h"

namespace dbx {

// What a setter was given.
struct FlatValue {
  enum class Kind : uint8_t { kInteger, kDouble, kText, kDecimal };
  Kind kind = Kind::kInteger;
  int64_t integer = 0;
  double real = 0;
  // kText and kDecimal: the bytes of the text (no NUL needed after them).
  std::string_view text;
  // kDecimal: the text read as a decimal.
  TBcd bcd{};
};

// A client value of one field type, ready for setParameter, or the reason
// it could not be made.
struct BoundValue {
  SQLResult result = DBXERR_NONE;  // 0: bind it; 7 or 9: refused
  std::string reason;              // why it was refused
  uint16_t field_type = 0;
  int32_t precision = 0;  // fldZSTRING: the text's length in bytes
  uint32_t length = 0;    // fldBYTES, fldBLOB: the value's length in bytes
  const void* address = nullptr;
  // Storage of the converted value (address points into it, or into the
  // setter's text).
  int16_t int16 = 0;
  int32_t int32 = 0;
  int64_t int64 = 0;
  double real = 0;
  TBcd bcd{};
  std::string text;
};

// Converts `value` to field type `field_type` (what FlatTypeToBindType
// gives for the caller's flat type):
//   integer   to text (its decimal digits), fldINT16/fldINT32 (7 outside
//             their range), fldINT64, fldFLOAT (7 unless exact), fldBCD,
//             fldDATE and fldTIME (a 32-bit day number or milliseconds);
//   double    to text, integers (fraction dropped; 7 for NaN or outside the
//             range), fldFLOAT, fldBCD (its shortest decimal text; 7 for a
//             value beyond 64 digits or not finite);
//   text      to text, dates, times and time stamps (the marker receives the
//             text), integers, fldFLOAT and fldBCD (7 unless the whole text,
//             blanks around it aside, is such a number), fldBYTES and fldBLOB
//             (its bytes);
//   decimal   to fldBCD, integers (fraction dropped; 7 outside the range),
//             fldFLOAT and text (the decimal text as given).
// Every other pair is refused with 9. `out` must stay where it is while
// out->address is used.
void ConvertFlatValue(const FlatValue& value, uint16_t field_type, BoundValue* out);

}  // namespace dbx

#endif  // DBX_FLATAPI_FLAT_PARAMETERS_H_
