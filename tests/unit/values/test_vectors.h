// Helpers shared by the value tests: host bytes as hex, CCSID-37 text, and
// the rows of the JTOpen vector files in tests/oracle.
#ifndef DBX_TESTS_UNIT_VALUES_TEST_VECTORS_H_
#define DBX_TESTS_UNIT_VALUES_TEST_VECTORS_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "dbexptarn/dbxtypes.h"

namespace dbx::test {

// "12345F" -> {0x12, 0x34, 0x5F}; upper- or lower-case.
std::vector<uint8_t> FromHex(std::string_view hex);
std::string ToHex(std::span<const uint8_t> bytes);

// CCSID-37 bytes of text made of digits, '-', '.', ':', ' ' and upper-case
// letters A to Z.
std::vector<uint8_t> Ebcdic(std::string_view text);

// Rows of a tab-separated vector file (comment lines dropped), each with
// its fields and the line number for failure messages.
struct VectorRow {
  std::vector<std::string> fields;
  int line = 0;
};
std::vector<VectorRow> ReadVectors(std::string_view file_name);

// The two decimal layouts, and a row of a vector file of one of them.
enum class Layout { kPacked, kZoned };
using LayoutRow = std::pair<Layout, VectorRow>;
// The rows of `packed_file`, then those of `zoned_file`, each with its layout.
std::vector<LayoutRow> ReadLayoutVectors(std::string_view packed_file, std::string_view zoned_file);
// A row's test name: "packed_line12", "zoned_line7".
std::string LayoutRowName(const LayoutRow& row);

// Decimal text as BcdToText writes it for the given scale: no leading zeros,
// exactly scale fraction digits, no sign on zero ("-0.010", 4 -> "-0.0100").
std::string CanonicalDecimal(std::string_view text, int scale);

// The digits of a TBcd as a string of Precision characters.
std::string BcdDigits(const TBcd& bcd);

}  // namespace dbx::test

#endif  // DBX_TESTS_UNIT_VALUES_TEST_VECTORS_H_
