#include "value_text.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include "param_name.h"

namespace dbxsql {
namespace {

TBcd MakeBcd(uint8_t precision, uint8_t scale, bool negative, std::string_view digits) {
  TBcd b{};
  b.Precision = precision;
  b.SignSpecialPlaces = static_cast<uint8_t>(scale | (negative ? 0x80 : 0));
  for (size_t i = 0; i < digits.size(); ++i) {
    const int d = digits[i] - '0';
    b.Fraction[i / 2] |= static_cast<uint8_t>(i % 2 == 0 ? d << 4 : d);
  }
  return b;
}

struct BcdCase {
  uint8_t precision, scale;
  bool negative;
  const char* digits;
  const char* text;
};

class BcdTextTest : public ::testing::TestWithParam<BcdCase> {};

TEST_P(BcdTextTest, RendersAndReadsBack) {
  const BcdCase& c = GetParam();
  const auto text = BcdToText(MakeBcd(c.precision, c.scale, c.negative, c.digits));
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, c.text);
  // The text builds a record that renders the same.
  const auto back = TextToBcd(*text);
  ASSERT_TRUE(back.has_value());
  EXPECT_EQ(BcdToText(*back), *text);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, BcdTextTest,
    ::testing::Values(
        BcdCase{5, 2, false, "12345", "123.45"}, BcdCase{5, 2, true, "12345", "-123.45"},
        BcdCase{3, 1, true, "123", "-12.3"}, BcdCase{4, 2, false, "0015", "0.15"},
        BcdCase{20, 0, false, "00000000000000012345", "12345"},
        BcdCase{3, 3, false, "005", "0.005"}, BcdCase{4, 2, true, "0000", "0.00"},  // no "-0.00"
        BcdCase{1, 0, false, "0", "0"}, BcdCase{0, 0, false, "", "0"},
        BcdCase{31, 5, false, "1234567890123456789012345678901",
                "12345678901234567890123456.78901"},
        BcdCase{64, 0, false, "9999999999999999999999999999999999999999999999999999999999999999",
                "9999999999999999999999999999999999999999999999999999999999999999"}),
                         ::dbxtest::CaseName());

TEST(BcdText, MalformedRecordsAreRefused) {
  TBcd bad_nibble = MakeBcd(2, 0, false, "12");
  bad_nibble.Fraction[0] = 0x1A;
  EXPECT_FALSE(BcdToText(bad_nibble).has_value());
  EXPECT_FALSE(BcdToText(MakeBcd(2, 3, false, "12")).has_value());  // scale > precision
  TBcd too_long{};
  too_long.Precision = 65;
  EXPECT_FALSE(BcdToText(too_long).has_value());
}

TEST(BcdText, TextToBcdRefusesWhatIsNotADecimal) {
  for (const char* t : {"", "-", ".", "1e5", " 1", "1.2.3", "12a", "+"}) {
    EXPECT_FALSE(TextToBcd(t).has_value()) << t;
  }
  const auto b = TextToBcd("-007.50");
  ASSERT_TRUE(b.has_value());
  EXPECT_EQ(b->Precision, 3);
  EXPECT_EQ(b->SignSpecialPlaces, 0x80 | 2);
  EXPECT_EQ(BcdToText(*b), "-7.50");
}

TEST(DateNumbers, KnownDaysAndLimits) {
  EXPECT_EQ(DateNumberToText(1), "0001-01-01");
  EXPECT_EQ(DateNumberToText(693594), "1899-12-30");
  EXPECT_EQ(DateNumberToText(730120), "2000-01-01");
  EXPECT_EQ(DateNumberToText(730120 + 59), "2000-02-29");
  EXPECT_EQ(DateNumberToText(kLastDayNumber), "9999-12-31");
  EXPECT_EQ(DateNumberToText(0), "(date number 0)");
  EXPECT_EQ(DateNumberToText(kLastDayNumber + 1), "(date number 3652060)");
  EXPECT_EQ(DateNumberToText(-5), "(date number -5)");
}

TEST(DateNumbers, RoundTripEveryDayOfSomeYears) {
  for (int32_t day = 1; day < 800; ++day) {
    ASSERT_EQ(TextToDateNumber(DateNumberToText(day)), day);
  }
  for (int32_t day = 729000; day < 732000; ++day) {
    ASSERT_EQ(TextToDateNumber(DateNumberToText(day)), day);
  }
}

TEST(DateNumbers, ImpossibleDatesAreRefused) {
  for (const char* t : {"2000-13-01", "2001-02-29", "1900-02-29", "0000-01-01", "2000-1-01",
                        "2000/01/01", "2000-04-31", ""}) {
    EXPECT_FALSE(TextToDateNumber(t).has_value()) << t;
  }
  EXPECT_EQ(TextToDateNumber("2000-02-29"), 730120 + 59);
}

TEST(TimeNumbers, TextsBothWays) {
  EXPECT_EQ(TimeNumberToText(0), "00:00:00");
  EXPECT_EQ(TimeNumberToText(3600000), "01:00:00");
  EXPECT_EQ(TimeNumberToText(86399000), "23:59:59");
  EXPECT_EQ(TimeNumberToText(86400000), "24:00:00");
  EXPECT_EQ(TimeNumberToText(49530250), "13:45:30.250");
  EXPECT_EQ(TimeNumberToText(-1), "(time number -1)");
  EXPECT_EQ(TextToTimeNumber("01:00:00"), 3600000);
  EXPECT_EQ(TextToTimeNumber("23.59.59"), 86399000);
  EXPECT_EQ(TextToTimeNumber("12:30"), 45000000);
  EXPECT_EQ(TextToTimeNumber("24:00:00"), 86400000);
  for (const char* t : {"24:00:01", "12:60:00", "12:00:60", "12-00-00", "12:00.00", "1:00:00"}) {
    EXPECT_FALSE(TextToTimeNumber(t).has_value()) << t;
  }
}

TEST(TimeStamps, FractionsArePackedInTwoGroups) {
  TSQLTimeStamp ts{2004, 2, 29, 13, 45, 30, 123 + 456 * 65536};
  EXPECT_EQ(TimeStampToText(ts), "2004-02-29 13:45:30.123456");
  ts.Fractions = 7;  // 7 milliseconds, no further digits
  EXPECT_EQ(TimeStampToText(ts), "2004-02-29 13:45:30.007000");
  ts.Fractions = 1000;  // no six-digit text means this
  EXPECT_EQ(TimeStampToText(ts), "(time stamp 2004-02-29 13:45:30 fractions 1000)");

  const auto parsed = TextToTimeStamp("2004-02-29-13.45.30.123456");
  ASSERT_TRUE(parsed.has_value());
  EXPECT_EQ(parsed->Fractions, 29884539u);
  EXPECT_EQ(parsed->Hour, 13);
  const auto short_fraction = TextToTimeStamp("2004-02-29 13:45:30.5");
  ASSERT_TRUE(short_fraction.has_value());
  EXPECT_EQ(short_fraction->Fractions, 500u);
  EXPECT_EQ(TimeStampToText(*TextToTimeStamp("1999-12-31T23:59:59")), "1999-12-31 23:59:59.000000");
  EXPECT_FALSE(TextToTimeStamp("2004-02-30 13:45:30").has_value());
  EXPECT_FALSE(TextToTimeStamp("2004-02-29 13:45:30.1234567").has_value());
}

TEST(Doubles, ShortestRoundTripText) {
  EXPECT_EQ(DoubleToText(0.1), "0.1");
  EXPECT_EQ(DoubleToText(-2.5), "-2.5");
  EXPECT_EQ(DoubleToText(1e300), "1e+300");
  EXPECT_EQ(DoubleToText(std::numeric_limits<double>::quiet_NaN()), "NaN");
  EXPECT_EQ(DoubleToText(-std::numeric_limits<double>::infinity()), "-Infinity");
  const double third = 1.0 / 3.0;
  EXPECT_EQ(std::stod(DoubleToText(third)), third);
}

TEST(Doubles, RealShowsTheShortestSinglePrecisionText) {
  EXPECT_EQ(RealToText(static_cast<double>(0.62f)), "0.62");
  EXPECT_EQ(RealToText(static_cast<double>(3.4028235e38f)), "3.4028235e+38");
  EXPECT_EQ(RealToText(static_cast<double>(-1.5e-45f)), "-1e-45");
  const float third = 1.0f / 3.0f;
  EXPECT_EQ(std::stof(RealToText(static_cast<double>(third))), third);
  // A value no float holds keeps the double's digits.
  EXPECT_EQ(RealToText(0.1), "0.1");
  EXPECT_EQ(RealToText(1.0 / 3.0), DoubleToText(1.0 / 3.0));
}

TEST(Bytes, HexAndIntegers) {
  const uint8_t bytes[] = {0x00, 0x1F, 0xAB, 0xFF};
  EXPECT_EQ(HexText(bytes), "001FABFF");
  EXPECT_EQ(ParseInt64("-9223372036854775808"), std::numeric_limits<int64_t>::min());
  EXPECT_EQ(ParseInt64("+42"), 42);
  EXPECT_FALSE(ParseInt64("9223372036854775808").has_value());
  EXPECT_FALSE(ParseInt64("4 2").has_value());
  EXPECT_FALSE(ParseInt64("").has_value());
}

}  // namespace
}  // namespace dbxsql
