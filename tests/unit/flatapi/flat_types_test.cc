// The flat type and subtype tables, the decimal text in both directions and
// with both separators, and the small text routines of the exports.
#include "flatapi/flat_types.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

namespace dbx {
namespace {

TEST(FlatTypesTest, FlatTypeToFieldType) {
  const std::vector<std::pair<int32_t, uint16_t>> cases = {
      {0, fldUNKNOWN}, {1, fldZSTRING},    {2, fldBOOL},     {3, fldINT16},           {4, fldINT32},
      {5, fldINT64},   {6, fldFLOATIEEE},  {7, fldFLOAT},    {8, fldFMTBCD},          {9, fldDATE},
      {10, fldTIME},   {11, fldTIMESTAMP}, {12, fldBYTES},   {13, fldVARBYTES},       {14, fldBLOB},
      {15, fldCURSOR}, {16, fldUNKNOWN},   {17, fldADT},     {18, fldARRAY},          {19, fldREF},
      {20, fldTABLE},  {21, fldUNKNOWN},   {-1, fldUNKNOWN}, {65536 + 1, fldUNKNOWN},
  };
  for (const auto& [flat, field] : cases) {
    EXPECT_EQ(FlatTypeToFieldType(flat), field) << "flat type " << flat;
  }
}

TEST(FlatTypesTest, SettersBindDecimalsAsBcdAndDoublesAsFloat) {
  EXPECT_EQ(FlatTypeToBindType(8), fldBCD);
  EXPECT_EQ(FlatTypeToBindType(6), fldFLOAT);
  for (int32_t flat = -1; flat <= 21; ++flat) {
    if (flat == 6 || flat == 8) continue;
    EXPECT_EQ(FlatTypeToBindType(flat), FlatTypeToFieldType(flat)) << flat;
  }
}

TEST(FlatTypesTest, FieldTypeToFlatType) {
  const std::vector<std::pair<uint32_t, uint16_t>> cases = {
      {fldUNKNOWN, 0},   {fldZSTRING, 1}, {fldDATE, 9},      {fldBLOB, 14},
      {fldBOOL, 2},      {fldINT16, 3},   {fldINT32, 4},     {fldFLOAT, 6},
      {fldBCD, 8},       {fldBYTES, 12},  {fldTIME, 10},     {fldTIMESTAMP, 11},
      {fldUINT16, 3},    {fldUINT32, 4},  {fldFLOATIEEE, 6}, {fldVARBYTES, 13},
      {fldLOCKINFO, 0},  {fldCURSOR, 15}, {fldINT64, 5},     {fldUINT64, 5},
      {fldADT, 17},      {fldARRAY, 18},  {fldREF, 19},      {fldTABLE, 20},
      {fldDATETIME, 11}, {fldFMTBCD, 8},  {26, 0},           {0xffffffffu, 0},
  };
  for (const auto& [field, flat] : cases) {
    EXPECT_EQ(FieldTypeToFlatType(field), flat) << "field type " << field;
  }
  // No field type reports as flat 7 or 16.
  for (uint32_t t = 0; t < 64; ++t) {
    EXPECT_NE(FieldTypeToFlatType(t), 7);
    EXPECT_NE(FieldTypeToFlatType(t), 16);
  }
}

TEST(FlatTypesTest, SubtypesMapBothWaysAndEverythingElseToZero) {
  const std::vector<std::pair<int32_t, uint16_t>> pairs = {
      {51, fldstFIXED},   {52, fldstBINARY}, {53, fldstMEMO},
      {54, fldstHBINARY}, {55, fldstHMEMO},  {56, fldstBFILE},
  };
  for (const auto& [flat, field] : pairs) {
    EXPECT_EQ(FlatSubtypeToFieldSubtype(flat), field);
    EXPECT_EQ(FieldSubtypeToFlatSubtype(field), flat);
  }
  for (int32_t other : {0, 1, 31, 50, 57, -51}) EXPECT_EQ(FlatSubtypeToFieldSubtype(other), 0);
  for (uint32_t other : {0u, 1u, 51u, 35u, 37u}) EXPECT_EQ(FieldSubtypeToFlatSubtype(other), 0);
}

std::string Digits(const TBcd& bcd) {
  std::string digits;
  for (int i = 0; i < bcd.Precision; ++i) {
    const uint8_t byte = bcd.Fraction[i / 2];
    digits += static_cast<char>('0' + (i % 2 == 0 ? byte >> 4 : byte & 0x0f));
  }
  return digits;
}

struct DecimalCase {
  const char* text;
  char separator;
  int precision;
  int places;
  bool negative;
  const char* digits;
};

TEST(FlatDecimalTest, TextToBcdWithEitherSeparator) {
  const DecimalCase cases[] = {
      {"12.5", '.', 3, 1, false, "125"},
      {"12,5", ',', 3, 1, false, "125"},
      {"-0,25", ',', 3, 2, true, "025"},
      {"+7", '.', 1, 0, false, "7"},
      {"1234567890.123456789", '.', 19, 9, false, "1234567890123456789"},
  };
  for (const DecimalCase& c : cases) {
    TBcd bcd{};
    ASSERT_TRUE(DecimalTextToBcd(c.text, c.separator, &bcd)) << c.text;
    EXPECT_EQ(bcd.Precision, c.precision) << c.text;
    EXPECT_EQ(bcd.SignSpecialPlaces & 0x3f, c.places) << c.text;
    EXPECT_EQ((bcd.SignSpecialPlaces & 0x80) != 0, c.negative) << c.text;
    EXPECT_EQ(Digits(bcd), c.digits) << c.text;
  }
}

TEST(FlatDecimalTest, InvalidTextsAreRefused) {
  const char* refused[] = {
      "",     "-",   "abc", "1.2.3",
      "12,5", " 12", "1e5", "12345678901234567890123456789012345678901234567890123456789012345"};
  for (const char* text : refused) {
    TBcd bcd{};
    EXPECT_FALSE(DecimalTextToBcd(text, '.', &bcd)) << '"' << text << '"';
  }
  TBcd bcd{};
  EXPECT_FALSE(DecimalTextToBcd(nullptr, '.', &bcd));
  EXPECT_FALSE(DecimalTextToBcd("12.5", ',', &bcd)) << "the point is no separator here";
}

TEST(FlatDecimalTest, BcdToTextKeepsScaleAndUsesTheSeparator) {
  TBcd bcd{};
  ASSERT_TRUE(DecimalTextToBcd("-0012.50", '.', &bcd));
  std::string text;
  ASSERT_TRUE(BcdToDecimalText(bcd, ',', &text));
  EXPECT_EQ(text, "-12,50");
  ASSERT_TRUE(BcdToDecimalText(bcd, '.', &text));
  EXPECT_EQ(text, "-12.50");
  TBcd broken{};
  broken.Precision = 2;
  broken.Fraction[0] = 0xaa;  // no digit
  EXPECT_FALSE(BcdToDecimalText(broken, '.', &text));
}

TEST(FlatDecimalTest, SeparatorComesFromTheNumericLocale) {
  // The C locale (the only one every system has) writes a point.
  EXPECT_EQ(ClientDecimalSeparator(), '.');
}

TEST(FlatTextTest, CopyBoundedCutsAndTerminates) {
  char buffer[8];
  std::memset(buffer, 'x', sizeof buffer);
  CopyBounded("abcdefgh", buffer, 3);
  EXPECT_STREQ(buffer, "abc");
  CopyBounded("ab", buffer, 7);
  EXPECT_STREQ(buffer, "ab");
  CopyBounded("ab", buffer, 0);
  EXPECT_STREQ(buffer, "");
  CopyBounded("ab", buffer, -5);
  EXPECT_STREQ(buffer, "");
}

TEST(FlatTextTest, TrimRemovesControlsAndBlanksAtBothEnds) {
  const std::vector<std::pair<std::string, std::string>> cases = {
      {"  MYLIB   ", "MYLIB"}, {"\t\r\nA B\x01", "A B"}, {"    ", ""}, {"", ""}, {"X", "X"},
  };
  for (const auto& [in, want] : cases) {
    std::string buffer = in;
    TrimInPlace(buffer.data());
    EXPECT_STREQ(buffer.c_str(), want.c_str()) << '"' << in << '"';
  }
}

}  // namespace
}  // namespace dbx
