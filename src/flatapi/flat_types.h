// The flat API's own type codes and its decimal text.
//
// Flat field types and subtypes are a numbering of their own (dbxflat.h);
// these fixed tables translate them to and from the host framework's field
// types and subtypes. Decimal values cross the flat API as text in the
// client's locale (its decimal separator), and inside as TBcd.
#ifndef DBX_FLATAPI_FLAT_TYPES_H_
#define DBX_FLATAPI_FLAT_TYPES_H_

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "dbexptarn/dbxtypes.h"

namespace dbx {

// The field type setParameter receives for a flat type; 0 for an unknown code.
[[nodiscard]] uint16_t FlatTypeToFieldType(int32_t flat_type) noexcept;
// The field type the parameter setters hand to setParameter for a flat
// type: FlatTypeToFieldType, except that the two codes the command cannot
// bind become the ones that read the same value: 8 (fldFMTBCD) gives
// fldBCD, the TBcd the decimal setter makes, and 6 (fldFLOATIEEE) gives
// fldFLOAT, the 64-bit double the Float and Double setters pass.
[[nodiscard]] uint16_t FlatTypeToBindType(int32_t flat_type) noexcept;
// The flat type a field type is reported as; 0 for field types above 25.
[[nodiscard]] uint16_t FieldTypeToFlatType(uint32_t field_type) noexcept;
// Subtypes, the same pairs both ways; any other value maps to 0.
[[nodiscard]] uint16_t FlatSubtypeToFieldSubtype(int32_t flat_subtype) noexcept;
[[nodiscard]] uint16_t FieldSubtypeToFlatSubtype(uint32_t field_subtype) noexcept;

// The decimal separator of the client's locale (on Windows the user's
// locale setting, elsewhere the C library's current numeric locale); '.'
// when it has none of one byte.
[[nodiscard]] char ClientDecimalSeparator() noexcept;

// A TBcd from a decimal text: optional sign, digits, optionally `separator`
// and more digits. Precision is the number of digits, the places those after
// the separator ("12.5" gives precision 3, scale 1). False for any other text
// (null, empty, blanks, a second separator, more than 64 digits).
[[nodiscard]] bool DecimalTextToBcd(const char* text, char separator, TBcd* out) noexcept;

// The decimal text of a TBcd ("-12.50": sign when negative and non-zero,
// integer digits without leading zeros, `separator` and exactly scale
// places). False for a TBcd that holds no valid number.
[[nodiscard]] bool BcdToDecimalText(const TBcd& bcd, char separator, std::string* out);

// Copies at most `max_length` characters of `text` and a NUL into `buffer`
// (which must hold max_length + 1 bytes); a negative max_length copies none.
void CopyBounded(std::string_view text, char* buffer, int32_t max_length) noexcept;

// Removes the characters of code 32 or less at both ends of the NUL-ended
// text in `buffer`, in place.
void TrimInPlace(char* buffer) noexcept;

}  // namespace dbx

#endif  // DBX_FLATAPI_FLAT_TYPES_H_
