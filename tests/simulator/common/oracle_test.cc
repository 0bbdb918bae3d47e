// Host encoders and decoders against the vectors JTOpen generated
// (tests/oracle/*.tsv), byte for byte.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "simulator/common/ccsid.h"
#include "simulator/common/encoding.h"

namespace cwbsim {
namespace {

using Row = std::vector<std::string>;

std::vector<Row> ReadTsv(const std::string& name) {
  std::ifstream in(std::string(CWBSIM_ORACLE_DIR) + "/" + name);
  EXPECT_TRUE(in.good()) << name;
  std::vector<Row> rows;
  std::string line;
  while (std::getline(in, line)) {
    if (line.empty() || line[0] == '#') continue;
    Row row;
    size_t start = 0;
    for (;;) {
      const size_t tab = line.find('\t', start);
      row.push_back(line.substr(start, tab == std::string::npos ? std::string::npos : tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::string Hex(std::span<const uint8_t> bytes) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string s;
  for (uint8_t b : bytes) {
    s += kHex[b >> 4];
    s += kHex[b & 15];
  }
  return s;
}

std::vector<uint8_t> Unhex(const std::string& hex) {
  std::vector<uint8_t> out;
  for (size_t i = 0; i + 1 < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  }
  return out;
}

std::string RowName(const ::testing::TestParamInfo<Row>& info) {
  return "row" + std::to_string(info.index);
}

// ---- packed / zoned ---------------------------------------------------------

class PackedOracle : public ::testing::TestWithParam<Row> {};

TEST_P(PackedOracle, EncodesAndDecodes) {
  const Row& r = GetParam();
  const uint32_t precision = std::stoul(r[1]), scale = std::stoul(r[2]);
  std::vector<uint8_t> out(PackedLength(precision), 0xEE);
  ASSERT_EQ(DecimalTextToPacked(r[0], precision, scale, out), CodecStatus::kOk);
  EXPECT_EQ(Hex(out), r[3]) << r[0];

  std::string text;
  ASSERT_EQ(PackedToDecimalText(Unhex(r[3]), precision, scale, &text), CodecStatus::kOk);
  std::vector<uint8_t> again(out.size());
  ASSERT_EQ(DecimalTextToPacked(text, precision, scale, again), CodecStatus::kOk);
  EXPECT_EQ(Hex(again), r[3]) << "decoded as " << text;
}
INSTANTIATE_TEST_SUITE_P(Jtopen, PackedOracle, ::testing::ValuesIn(ReadTsv("packed.tsv")), RowName);

class ZonedOracle : public ::testing::TestWithParam<Row> {};

TEST_P(ZonedOracle, EncodesAndDecodes) {
  const Row& r = GetParam();
  const uint32_t precision = std::stoul(r[1]), scale = std::stoul(r[2]);
  std::vector<uint8_t> out(precision, 0xEE);
  ASSERT_EQ(DecimalTextToZoned(r[0], precision, scale, out), CodecStatus::kOk);
  EXPECT_EQ(Hex(out), r[3]) << r[0];
  std::string text;
  ASSERT_EQ(ZonedToDecimalText(Unhex(r[3]), scale, &text), CodecStatus::kOk);
  std::vector<uint8_t> again(precision);
  ASSERT_EQ(DecimalTextToZoned(text, precision, scale, again), CodecStatus::kOk);
  EXPECT_EQ(Hex(again), r[3]) << "decoded as " << text;
}
INSTANTIATE_TEST_SUITE_P(Jtopen, ZonedOracle, ::testing::ValuesIn(ReadTsv("zoned.tsv")), RowName);

// Other sign nibbles: JTOpen reads B and D as negative, A, C, E, F as positive.
class PackedReadOracle : public ::testing::TestWithParam<Row> {};
TEST_P(PackedReadOracle, ReadsSign) {
  const Row& r = GetParam();
  std::string text;
  ASSERT_EQ(PackedToDecimalText(Unhex(r[0]), std::stoul(r[1]), std::stoul(r[2]), &text),
            CodecStatus::kOk);
  EXPECT_EQ(text, r[3]) << r[0];
}
INSTANTIATE_TEST_SUITE_P(Jtopen, PackedReadOracle, ::testing::ValuesIn(ReadTsv("packed_read.tsv")),
                         RowName);

class ZonedReadOracle : public ::testing::TestWithParam<Row> {};
TEST_P(ZonedReadOracle, ReadsSign) {
  const Row& r = GetParam();
  std::string text;
  ASSERT_EQ(ZonedToDecimalText(Unhex(r[0]), std::stoul(r[2]), &text), CodecStatus::kOk);
  EXPECT_EQ(text, r[3]) << r[0];
}
INSTANTIATE_TEST_SUITE_P(Jtopen, ZonedReadOracle, ::testing::ValuesIn(ReadTsv("zoned_read.tsv")),
                         RowName);

// ---- binary numbers -------------------------------------------------------------

class BinaryOracle : public ::testing::TestWithParam<Row> {};

TEST_P(BinaryOracle, EncodesAndDecodes) {
  const Row& r = GetParam();
  const std::string& kind = r[0];
  const bool is_float = kind.rfind("float", 0) == 0;
  const uint32_t width = kind == "int16" ? 2 : (kind == "int32" || kind == "float32") ? 4 : 8;
  HostDescription d;
  d.host_type = kind == "int16"     ? HostType::kShort
                : kind == "int32"   ? HostType::kLong
                : kind == "int64"   ? HostType::kBigint
                : kind == "float32" ? HostType::kFloat
                                    : HostType::kDouble;
  d.host_length = width;
  std::vector<uint8_t> out(width);
  TextCodecs codecs;
  ASSERT_EQ(EncodeValue(d, r[1], DateTimeFormats{}, codecs, out), CodecStatus::kOk);
  EXPECT_EQ(Hex(out), r[2]) << r[1];

  std::string text;
  ASSERT_EQ(DecodeValue(d, Unhex(r[2]), DateTimeFormats{}, codecs, &text), CodecStatus::kOk);
  if (is_float) {
    // Shortest round-trip text: it reads back to the same bits.
    std::vector<uint8_t> again(width);
    ASSERT_EQ(FloatTextToBinary(text, width, again), CodecStatus::kOk) << text;
    EXPECT_EQ(Hex(again), r[2]) << text;
  } else {
    EXPECT_EQ(text, r[1]);
  }
}
INSTANTIATE_TEST_SUITE_P(Jtopen, BinaryOracle, ::testing::ValuesIn(ReadTsv("binary.tsv")), RowName);

// ---- text --------------------------------------------------------------------------

class TextOracle : public ::testing::TestWithParam<Row> {};

TEST_P(TextOracle, EncodesAndDecodes) {
  const Row& r = GetParam();
  const uint32_t ccsid = std::stoul(r[0]);
  const std::vector<uint8_t> expected = Unhex(r[3]);
  const uint32_t length = std::stoul(r[1]) == 0 ? expected.size() : std::stoul(r[1]);
  TextCodecs codecs;
  std::vector<uint8_t> out(length, 0xEE);
  ASSERT_EQ(EncodeFixedText(r[2], ccsid, codecs, out), CodecStatus::kOk);
  EXPECT_EQ(Hex(out), r[3]) << "CCSID " << ccsid << " text " << r[2];

  std::string back;
  ASSERT_EQ(DecodeText(expected, ccsid, codecs, &back), CodecStatus::kOk);
  std::string want = r[2];
  // A padded field reads back with its padding (the padded rows are ASCII text).
  const uint32_t unit = (ccsid == 1200 || ccsid == 13488) ? 2 : 1;
  if (std::stoul(r[1]) != 0) want.append(length / unit - r[2].size(), ' ');
  EXPECT_EQ(back, want) << "CCSID " << ccsid;
}
INSTANTIATE_TEST_SUITE_P(Jtopen, TextOracle, ::testing::ValuesIn(ReadTsv("text.tsv")), RowName);

// ---- dates and times -------------------------------------------------------------------

DateTimeFormats FormatsFor(const Row& r) {
  DateTimeFormats f;
  const std::string& name = r[1];
  const char sep = r[2].empty() ? '\0' : r[2][0];
  if (r[0] == "date") {
    static const std::pair<const char*, DateFormat> kNames[] = {
        {"ISO", DateFormat::kIso}, {"USA", DateFormat::kUsa}, {"EUR", DateFormat::kEur},
        {"JIS", DateFormat::kJis}, {"MDY", DateFormat::kMdy}, {"DMY", DateFormat::kDmy},
        {"YMD", DateFormat::kYmd}, {"JUL", DateFormat::kJul}};
    for (const auto& [n, v] : kNames) {
      if (name == n) f.date = v;
    }
    if (sep) f.date_separator = sep;
  } else if (r[0] == "time") {
    static const std::pair<const char*, TimeFormat> kNames[] = {{"ISO", TimeFormat::kIso},
                                                                {"USA", TimeFormat::kUsa},
                                                                {"EUR", TimeFormat::kEur},
                                                                {"JIS", TimeFormat::kJis},
                                                                {"HMS", TimeFormat::kHms}};
    for (const auto& [n, v] : kNames) {
      if (name == n) f.time = v;
    }
    if (sep) f.time_separator = sep;
  }
  return f;
}

class DateTimeOracle : public ::testing::TestWithParam<Row> {};

TEST_P(DateTimeOracle, EncodesAndDecodes) {
  const Row& r = GetParam();
  const DateTimeFormats f = FormatsFor(r);
  const std::vector<uint8_t> expected = Unhex(r[4]);
  std::vector<uint8_t> out(expected.size(), 0xEE);
  std::string back;
  if (r[0] == "date") {
    ASSERT_EQ(DateTextLength(f), expected.size());
    ASSERT_EQ(EncodeDate(r[3], f, out), CodecStatus::kOk);
    ASSERT_EQ(DecodeDate(expected, f, &back), CodecStatus::kOk);
    EXPECT_EQ(back, r[3]);
  } else if (r[0] == "time") {
    ASSERT_EQ(TimeTextLength(f), expected.size());
    ASSERT_EQ(EncodeTime(r[3], f, out), CodecStatus::kOk);
    ASSERT_EQ(DecodeTime(expected, f, &back), CodecStatus::kOk);
    // USA times carry no seconds.
    EXPECT_EQ(back, f.time == TimeFormat::kUsa ? r[3].substr(0, 6) + "00" : r[3]);
  } else {
    ASSERT_EQ(EncodeTimestamp(r[3], out), CodecStatus::kOk);
    ASSERT_EQ(DecodeTimestamp(expected, &back), CodecStatus::kOk);
    std::string want = r[3];
    if (want.size() == 19) want += ".";
    want.resize(26, '0');
    EXPECT_EQ(back, want);
  }
  EXPECT_EQ(Hex(out), r[4]) << r[0] << " " << r[1] << " '" << r[2] << "' " << r[3];
}
INSTANTIATE_TEST_SUITE_P(Jtopen, DateTimeOracle, ::testing::ValuesIn(ReadTsv("datetime.tsv")),
                         RowName);

}  // namespace
}  // namespace cwbsim
