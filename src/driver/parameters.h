// Keyword parameters: the text rules shared by the connection's
// ParseParameters, SetRoleName and SetServerCharSet (their keyword table is
// in parameters.cc with them).
//
// A parameter text is a list of items KEY=value. Items are separated by ";";
// only in a remainder that holds no ";" does "/" separate them. Neither key
// nor value is trimmed, so "LIBS = A" has the key "LIBS " and is ignored.
#ifndef DBX_DRIVER_PARAMETERS_H_
#define DBX_DRIVER_PARAMETERS_H_

#include <cstdint>
#include <optional>
#include <string_view>
#include <vector>

namespace dbx {

// One item of a parameter text; both views point into the text.
struct KeywordItem {
  std::string_view key;    // as written (not upper-cased)
  std::string_view value;  // empty when the item holds no "="
};

// The items of `text` in order (an empty item between two separators is
// kept, with an empty key).
[[nodiscard]] std::vector<KeywordItem> SplitParameters(std::string_view text);

// An optionally signed decimal whole number that fits 32 bits, with nothing
// before or after it; nullopt for anything else (also an empty text).
[[nodiscard]] std::optional<int32_t> ParseInteger(std::string_view text);

// The integer `text` holds, or `fallback` when it holds none.
[[nodiscard]] int32_t IntegerOr(std::string_view text, int32_t fallback);

// The integer `text` holds; raises EDriverError "'<text>' is not a valid
// integer value" when it holds none.
[[nodiscard]] int32_t IntegerOrFail(std::string_view text);

// A flag keyword's value: false only for "FALSE" in any case; true for every
// other value, the empty one included.
[[nodiscard]] bool FlagValue(std::string_view value);

}  // namespace dbx

#endif  // DBX_DRIVER_PARAMETERS_H_
