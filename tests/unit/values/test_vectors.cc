#include "test_vectors.h"

#include <fstream>
#include <sstream>
#include <stdexcept>

namespace dbx::test {

std::vector<uint8_t> FromHex(std::string_view hex) {
  auto nibble = [](char c) -> uint8_t {
    if (c >= '0' && c <= '9') return static_cast<uint8_t>(c - '0');
    if (c >= 'A' && c <= 'F') return static_cast<uint8_t>(c - 'A' + 10);
    if (c >= 'a' && c <= 'f') return static_cast<uint8_t>(c - 'a' + 10);
    throw std::invalid_argument("bad hex digit");
  };
  if (hex.size() % 2 != 0) throw std::invalid_argument("odd hex length");
  std::vector<uint8_t> out;
  for (size_t i = 0; i < hex.size(); i += 2) {
    out.push_back(static_cast<uint8_t>(nibble(hex[i]) << 4 | nibble(hex[i + 1])));
  }
  return out;
}

std::string ToHex(std::span<const uint8_t> bytes) {
  static constexpr char kDigits[] = "0123456789ABCDEF";
  std::string out;
  for (uint8_t b : bytes) {
    out += kDigits[b >> 4];
    out += kDigits[b & 0x0F];
  }
  return out;
}

std::vector<uint8_t> Ebcdic(std::string_view text) {
  std::vector<uint8_t> out;
  for (char c : text) {
    if (c >= '0' && c <= '9') {
      out.push_back(static_cast<uint8_t>(0xF0 + (c - '0')));
    } else if (c >= 'A' && c <= 'I') {
      out.push_back(static_cast<uint8_t>(0xC1 + (c - 'A')));
    } else if (c >= 'J' && c <= 'R') {
      out.push_back(static_cast<uint8_t>(0xD1 + (c - 'J')));
    } else if (c >= 'S' && c <= 'Z') {
      out.push_back(static_cast<uint8_t>(0xE2 + (c - 'S')));
    } else if (c == '-') {
      out.push_back(0x60);
    } else if (c == '.') {
      out.push_back(0x4B);
    } else if (c == ':') {
      out.push_back(0x7A);
    } else if (c == ' ') {
      out.push_back(0x40);
    } else {
      throw std::invalid_argument("character without a CCSID-37 mapping in the test");
    }
  }
  return out;
}

std::vector<VectorRow> ReadVectors(std::string_view file_name) {
  const std::string path = std::string(DBX_ORACLE_DIR) + "/" + std::string(file_name);
  std::ifstream in(path);
  if (!in) throw std::runtime_error("cannot open " + path);
  std::vector<VectorRow> rows;
  std::string line;
  int number = 0;
  while (std::getline(in, line)) {
    ++number;
    if (line.empty() || line[0] == '#') continue;
    VectorRow row;
    row.line = number;
    size_t start = 0;
    for (;;) {
      const size_t tab = line.find('\t', start);
      row.fields.push_back(line.substr(start, tab - start));
      if (tab == std::string::npos) break;
      start = tab + 1;
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<LayoutRow> ReadLayoutVectors(std::string_view packed_file,
                                         std::string_view zoned_file) {
  std::vector<LayoutRow> rows;
  for (auto& r : ReadVectors(packed_file)) rows.emplace_back(Layout::kPacked, r);
  for (auto& r : ReadVectors(zoned_file)) rows.emplace_back(Layout::kZoned, r);
  return rows;
}

std::string LayoutRowName(const LayoutRow& row) {
  return std::string(row.first == Layout::kPacked ? "packed" : "zoned") + "_line" +
         std::to_string(row.second.line);
}

std::string CanonicalDecimal(std::string_view text, int scale) {
  bool negative = false;
  if (!text.empty() && (text[0] == '-' || text[0] == '+')) {
    negative = text[0] == '-';
    text.remove_prefix(1);
  }
  const size_t point = text.find('.');
  std::string integer(text.substr(0, point));
  std::string fraction(point == std::string_view::npos ? "" : text.substr(point + 1));
  while (integer.size() > 1 && integer[0] == '0') integer.erase(0, 1);
  if (integer.empty()) integer = "0";
  if (static_cast<int>(fraction.size()) > scale) throw std::invalid_argument("scale too small");
  fraction.append(static_cast<size_t>(scale) - fraction.size(), '0');
  const bool zero = integer.find_first_not_of('0') == std::string::npos &&
                    fraction.find_first_not_of('0') == std::string::npos;
  std::string out = negative && !zero ? "-" : "";
  out += integer;
  if (scale > 0) out += "." + fraction;
  return out;
}

std::string BcdDigits(const TBcd& bcd) {
  std::string out;
  for (int k = 0; k < bcd.Precision && k < 64; ++k) {
    const uint8_t b = bcd.Fraction[k / 2];
    out += static_cast<char>('0' + ((k % 2) ? b & 0x0F : b >> 4));
  }
  return out;
}

}  // namespace dbx::test
