// Arbitrary bytes, records and arguments never make a value routine read or
// write outside its buffers (the sanitizer build checks the accesses), and
// the results keep their promises: a TBcd handed out is a valid record.
#include <gtest/gtest.h>

#include <array>
#include <bit>
#include <cstring>
#include <random>
#include <vector>

#include "statements/value_decoders.h"
#include "statements/value_encoders.h"

namespace dbx {
namespace {

// A valid record: Precision 1 to 64, digit nibbles 0 to 9, zeros after them.
::testing::AssertionResult ValidBcd(const TBcd& bcd) {
  if (bcd.Precision < 1 || bcd.Precision > kMaxBcdDigits) {
    return ::testing::AssertionFailure() << "precision " << int{bcd.Precision};
  }
  for (int k = 0; k < 64; ++k) {
    const uint8_t b = bcd.Fraction[k / 2];
    const int d = (k % 2) ? b & 0x0F : b >> 4;
    if (k < bcd.Precision ? d > 9 : d != 0) {
      return ::testing::AssertionFailure() << "nibble " << k << " is " << d;
    }
  }
  return ::testing::AssertionSuccess();
}

class RobustnessTest : public ::testing::Test {
 protected:
  std::vector<uint8_t> RandomBytes(size_t max_size) {
    std::vector<uint8_t> bytes(random_() % (max_size + 1));
    for (uint8_t& b : bytes) {
      // Mostly digits, so that the deeper paths are reached too.
      b = random_() % 4 == 0 ? static_cast<uint8_t>(random_())
                             : static_cast<uint8_t>((random_() % 10) << 4 | random_() % 10);
    }
    if (!bytes.empty() && random_() % 2) bytes.back() = (bytes.back() & 0xF0) | 0x0D;
    return bytes;
  }
  int32_t Between(int32_t low, int32_t high) {
    return low + static_cast<int32_t>(random_() % static_cast<uint64_t>(high - low + 1));
  }

  std::mt19937_64 random_{7};
};

TEST_F(RobustnessTest, DecodersTakeAnyBytes) {
  for (int n = 0; n < 30000; ++n) {
    // A field exactly as long as the vector, so that the sanitizer sees any
    // read past it.
    const std::vector<uint8_t> bytes = RandomBytes(40);
    const std::span<const uint8_t> field(bytes.data(), bytes.size());
    const int32_t scale = Between(-3, 70);
    const int32_t precision = Between(-2, 70);
    int32_t i32;
    int64_t i64;
    (void)PackedToInt32(field, scale, &i32);
    (void)ZonedToInt32(field, scale, &i32);
    (void)PackedToInt64(field, scale, &i64);
    (void)ZonedToInt64(field, scale, &i64);
    (void)PackedToDouble(field, scale);
    (void)ZonedToDouble(field, scale);
    TBcd bcd;
    if (PackedToBcd(field, scale, precision, &bcd) == ValueStatus::kOk) {
      ASSERT_TRUE(ValidBcd(bcd));
    }
    if (ZonedToBcd(field, scale, precision, &bcd) == ValueStatus::kOk) {
      ASSERT_TRUE(ValidBcd(bcd));
    }
    (void)TextToDate(field, &i32);
    (void)TextToTime(field);
    (void)TextToTimeStamp(field);
  }
}

TEST_F(RobustnessTest, EncodersTakeAnyRecordAndValue) {
  for (int n = 0; n < 30000; ++n) {
    TBcd bcd;
    for (size_t i = 0; i < sizeof(bcd); ++i) reinterpret_cast<uint8_t*>(&bcd)[i] = random_();
    if (n % 2) bcd.Precision %= 65;
    const int32_t scale = Between(-3, 70);
    std::vector<uint8_t> target(random_() % 40);
    const std::span<uint8_t> field(target.data(), target.size());
    (void)BcdToPacked(bcd, scale, field);
    (void)BcdToZoned(bcd, scale, field);
    int64_t i64;
    (void)BcdToInt64(bcd, &i64);
    char text[kMaxBcdTextLength];
    size_t length;
    if (BcdToText(bcd, '.', text, &length) == ValueStatus::kOk) {
      ASSERT_LE(length, kMaxBcdTextLength);
    }
    const double x = std::bit_cast<double>(static_cast<uint64_t>(random_()));
    (void)DoubleToPacked(x, scale, field);
    (void)DoubleToZoned(x, scale, field);
    const auto v = static_cast<int64_t>(random_());
    (void)Int64ToPacked(v, scale, field);
    (void)Int64ToZoned(v, scale, field);
    (void)Int32ToPacked(static_cast<int32_t>(v), scale, field);
    (void)Int32ToZoned(static_cast<int32_t>(v), scale, field);
    TBcd from_int;
    if (Int64ToBcd(v, Between(-1, 70), &from_int) == ValueStatus::kOk) {
      ASSERT_TRUE(ValidBcd(from_int));
    }
    std::array<uint8_t, kTimeStampTextLength> ts_text;
    TSQLTimeStamp ts;
    for (size_t i = 0; i < sizeof(ts); ++i) reinterpret_cast<uint8_t*>(&ts)[i] = random_();
    (void)TimeStampToText(ts, ts_text);
    std::array<uint8_t, kDateTextLength> date_text;
    (void)DateToText(static_cast<int32_t>(v), date_text);
    std::array<uint8_t, kTimeTextLength> time_text;
    (void)TimeToText(static_cast<int32_t>(v), time_text);
  }
}

}  // namespace
}  // namespace dbx
