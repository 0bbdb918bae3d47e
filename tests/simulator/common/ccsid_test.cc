// CCSID table and the converter: code pages, substitution counting, targets
// that are too small, binary copies.

#include "simulator/common/ccsid.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>
#include "param_name.h"

namespace cwbsim {
namespace {

class EveryCcsid : public ::testing::TestWithParam<uint32_t> {};

TEST_P(EveryCcsid, ConvertsBothWaysAndMapsCodePage) {
  const uint32_t ccsid = GetParam();
  ASSERT_NE(FindCcsid(ccsid), nullptr);
  EXPECT_EQ(CcsidToCodePage(ccsid), ccsid);
  EXPECT_EQ(CodePageToCcsid(ccsid), ccsid);
  std::string error;
  auto to = Converter::Create(kUtf8Ccsid, ccsid, &error);
  ASSERT_NE(to, nullptr) << error;
  auto from = Converter::Create(ccsid, kUtf8Ccsid, &error);
  ASSERT_NE(from, nullptr) << error;
  ConvertResult r;
  const std::string host = to->ConvertToString("Hello 123", &r);
  EXPECT_EQ(r.substitutions, 0u);
  EXPECT_EQ(from->ConvertToString(host, &r), "Hello 123");
  EXPECT_EQ(r.substitutions, 0u);
}

INSTANTIATE_TEST_SUITE_P(Table, EveryCcsid,
                         ::testing::Values(37, 273, 277, 278, 280, 284, 285, 297, 500, 871, 1140,
                                           1141, 1142, 1143, 1144, 1145, 1146, 1147, 1148, 1149,
                                           850, 1250, 1252, 819, 1208, 1200, 13488, 930, 935, 937),
                         ::dbxtest::CaseName());

TEST(Ccsid, UnknownAndAliases) {
  EXPECT_EQ(FindCcsid(4711), nullptr);
  EXPECT_FALSE(CcsidToCodePage(4711).has_value());
  EXPECT_EQ(CodePageToCcsid(5348), 1252u);
  EXPECT_EQ(CcsidToCodePage(65535), 65535u);
  std::string error;
  EXPECT_EQ(Converter::Create(37, 4711, &error), nullptr);
  EXPECT_NE(error.find("4711"), std::string::npos);
}

TEST(Ccsid, Blanks) {
  EXPECT_EQ(BlankOf(37), "\x40");
  EXPECT_EQ(BlankOf(937), "\x40");
  EXPECT_EQ(BlankOf(1252), " ");
  EXPECT_EQ(BlankOf(13488), std::string_view("\0 ", 2));
  EXPECT_EQ(BlankOf(65535), std::string_view("\0", 1));
}

TEST(Converter, CountsSubstitutionsAndFirstError) {
  std::string error;
  // The euro sign has no place in CCSID 37 (it has in 1140).
  auto to37 = Converter::Create(kUtf8Ccsid, 37, &error);
  ConvertResult r;
  const std::string host = to37->ConvertToString(
      "ab\xE2\x82\xAC"
      "c\xE2\x82\xAC",
      &r);
  EXPECT_EQ(r.substitutions, 2u);
  EXPECT_EQ(r.first_error, 2u);
  EXPECT_EQ(host, "\x81\x82\x3F\x83\x3F");
  auto to1140 = Converter::Create(kUtf8Ccsid, 1140, &error);
  EXPECT_EQ(to1140->ConvertToString("\xE2\x82\xAC", &r), "\x9F");
  EXPECT_EQ(r.substitutions, 0u);
}

TEST(Converter, SingleBytePairsUseTheTable) {
  std::string error;
  auto conv = Converter::Create(37, 1252, &error);
  ASSERT_NE(conv, nullptr) << error;
  auto back = Converter::Create(1252, 37, &error);
  // Every graphic character of CCSID 37 (0x40-0xFE) is in 1252 and comes back.
  std::vector<uint8_t> all, mid(191), again(191);
  for (int i = 0x40; i < 0xFF; ++i) all.push_back(static_cast<uint8_t>(i));
  ConvertResult r = conv->Convert(all, mid);
  EXPECT_EQ(r.written, 191u);
  EXPECT_EQ(r.substitutions, 0u);
  r = back->Convert(mid, again);
  EXPECT_EQ(again, all);
  EXPECT_EQ(r.substitutions, 0u);
  // EBCDIC controls without a place in 1252 (0x04 is U+009C) are substituted and counted.
  const std::vector<uint8_t> control = {0xC1, 0x04, 0xC2};
  std::vector<uint8_t> out(3);
  r = conv->Convert(control, out);
  EXPECT_EQ(r.substitutions, 1u);
  EXPECT_EQ(r.first_error, 1u);
  EXPECT_EQ(out[0], 'A');
  EXPECT_EQ(out[2], 'B');
}

TEST(Converter, TargetTooSmall) {
  std::string error;
  auto conv = Converter::Create(kUtf8Ccsid, 37, &error);
  const std::string text = "ABCDEF";
  std::vector<uint8_t> out(4);
  ConvertResult r = conv->Convert(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(text.data()), text.size()), out);
  EXPECT_EQ(r.status, ConvertStatus::kTargetTooSmall);
  EXPECT_EQ(r.written, 4u);
  EXPECT_EQ(r.required, 6u);

  // To UTF-8 a character is never split: "ä" takes two bytes.
  auto to_utf8 = Converter::Create(37, kUtf8Ccsid, &error);
  const std::vector<uint8_t> ebcdic = {0xC1, 0x43};  // A ä
  std::vector<uint8_t> two(2);
  r = to_utf8->Convert(ebcdic, two);
  EXPECT_EQ(r.status, ConvertStatus::kTargetTooSmall);
  EXPECT_EQ(r.written, 1u);
  EXPECT_EQ(r.required, 3u);

  // UTF-16: a surrogate pair stays whole.
  auto to16 = Converter::Create(kUtf8Ccsid, 1200, &error);
  const std::string emoji = "a\xF0\x9F\x98\x80";
  std::vector<uint8_t> four(4);
  r = to16->Convert(
      std::span<const uint8_t>(reinterpret_cast<const uint8_t*>(emoji.data()), emoji.size()), four);
  EXPECT_EQ(r.written, 2u);
  EXPECT_EQ(r.required, 6u);
}

TEST(Converter, MixedCutClosesDoubleByteRun) {
  std::string error;
  auto conv = Converter::Create(kUtf8Ccsid, 937, &error);
  ASSERT_NE(conv, nullptr) << error;
  const std::string text = "a\xE4\xB8\xAD\xE6\x96\x87";  // a 中文
  const auto* in = reinterpret_cast<const uint8_t*>(text.data());
  for (size_t room = 0; room <= 7; ++room) {
    std::vector<uint8_t> out(room, 0xEE);
    const ConvertResult r = conv->Convert(std::span<const uint8_t>(in, text.size()), out);
    EXPECT_EQ(r.required, 7u);  // 81 0E xx xx xx xx 0F
    ASSERT_LE(r.written, room);
    // Whatever was cut, the shift state is closed: every SO has its SI.
    int depth = 0;
    for (size_t i = 0; i < r.written; ++i) {
      if (out[i] == 0x0E) ++depth;
      if (out[i] == 0x0F) --depth;
    }
    EXPECT_EQ(depth, 0) << "room " << room;
    // Room 4 holds "a" only: SO + one character + SI needs 4 after the "a".
    if (room == 4) {
      EXPECT_EQ(r.written, 1u);
    }
    if (room == 5) {
      EXPECT_EQ(r.written, 5u);
    }
  }
}

TEST(Converter, BinaryCopiesUnchanged) {
  std::string error;
  auto conv = Converter::Create(65535, 37, &error);
  ASSERT_NE(conv, nullptr);
  const std::vector<uint8_t> in = {0x00, 0xFF, 0x0E, 0x41};
  std::vector<uint8_t> out(3);
  const ConvertResult r = conv->Convert(in, out);
  EXPECT_EQ(r.status, ConvertStatus::kTargetTooSmall);
  EXPECT_EQ(r.written, 3u);
  EXPECT_EQ(std::vector<uint8_t>(out.begin(), out.end()),
            std::vector<uint8_t>(in.begin(), in.begin() + 3));
}

TEST(Converter, BrokenUtf8IsSubstituted) {
  std::string error;
  auto conv = Converter::Create(kUtf8Ccsid, 37, &error);
  ConvertResult r;
  const std::string host = conv->ConvertToString("A\xC3(B", &r);
  EXPECT_GE(r.substitutions, 1u);
  EXPECT_EQ(r.first_error, 1u);
  EXPECT_EQ(host.front(), '\xC1');
  EXPECT_EQ(host.back(), '\xC2');
}

}  // namespace
}  // namespace cwbsim
