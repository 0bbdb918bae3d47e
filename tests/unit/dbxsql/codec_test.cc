#include "codec.h"

#include <gtest/gtest.h>

namespace dbxsql {
namespace {

TEST(Codec, CharsetNamesOfCodePages) {
  EXPECT_EQ(CharsetName(1252), "CP1252");
  EXPECT_EQ(CharsetName(37), "IBM037");
  EXPECT_EQ(CharsetName(850), "CP850");
  EXPECT_EQ(CharsetName(1208), "UTF-8");
  EXPECT_EQ(CharsetName(13488), "UTF-16BE");
  EXPECT_TRUE(IsUtf8("utf8"));
  EXPECT_TRUE(IsUtf8("UTF-8"));
  EXPECT_FALSE(IsUtf8("ISO-8859-1"));
}

TEST(Codec, ClientTextReachesTheTerminal) {
  auto to_terminal = Codec::Create("CP1252", "UTF-8");
  ASSERT_NE(to_terminal, nullptr);
  EXPECT_EQ(to_terminal->Convert("Caf\xE9 \x80"), "Caf\xC3\xA9 \xE2\x82\xAC");
  // 0x81 has no character in code page 1252.
  EXPECT_EQ(to_terminal->Convert("a\x81z"), "a?z");
}

TEST(Codec, StatementsMustConvertExactly) {
  auto to_client = Codec::Create("UTF-8", "CP1252");
  ASSERT_NE(to_client, nullptr);
  EXPECT_EQ(to_client->ConvertExact("Caf\xC3\xA9"), std::optional<std::string>("Caf\xE9"));
  size_t bad = 99;
  EXPECT_FALSE(to_client->ConvertExact("ab\xC4\x81", &bad).has_value());  // U+0101
  EXPECT_EQ(bad, 2u);
  EXPECT_FALSE(to_client->ConvertExact("ab\xFF").has_value());  // not UTF-8
  EXPECT_EQ(to_client->Convert("x\xC4\x81y"), "x?y");
  const std::string big(100000, 'x');
  EXPECT_EQ(to_client->ConvertExact(big), big);
}

// Text longer than one conversion chunk, not ASCII, with unmappable
// characters on both sides of the chunk's end: nothing is lost or doubled.
TEST(Codec, LongTextCrossesChunks) {
  auto to_client = Codec::Create("UTF-8", "CP1252");
  ASSERT_NE(to_client, nullptr);
  std::string utf8, cp1252, substituted;
  for (int i = 0; i < 3000; ++i) {
    const bool unmappable = i % 700 == 699;
    utf8 += unmappable ? "\xC4\x81" : "\xC3\xA9";  // U+0101 or e acute
    utf8 += 'x';
    cp1252 += "\xE9x";
    substituted += unmappable ? "?x" : "\xE9x";
  }
  EXPECT_EQ(to_client->Convert(utf8), substituted);
  size_t bad = 99;
  EXPECT_FALSE(to_client->ConvertExact(utf8, &bad).has_value());
  EXPECT_EQ(bad, 699u * 3);
  std::string exact;
  for (int i = 0; i < 3000; ++i) exact += "\xC3\xA9x";
  EXPECT_EQ(to_client->ConvertExact(exact), cp1252);
  auto to_terminal = Codec::Create("CP1252", "UTF-8");
  ASSERT_NE(to_terminal, nullptr);
  EXPECT_EQ(to_terminal->Convert(cp1252), exact);
}

TEST(Codec, EbcdicIsNeverTakenForAscii) {
  // ASCII text passes unconverted only between sets that spell it alike.
  auto from_host = Codec::Create("IBM037", "UTF-8");
  auto to_host = Codec::Create("UTF-8", "IBM037");
  ASSERT_NE(from_host, nullptr);
  ASSERT_NE(to_host, nullptr);
  EXPECT_EQ(from_host->Convert("\xC1\xC2\x40\xF1"), "AB 1");
  EXPECT_EQ(to_host->ConvertExact("AB 1"), std::optional<std::string>("\xC1\xC2\x40\xF1"));
}

TEST(Codec, UnknownCharsetGivesNoCodec) {
  EXPECT_EQ(Codec::Create("NO-SUCH-SET", "UTF-8"), nullptr);
}

}  // namespace
}  // namespace dbxsql
