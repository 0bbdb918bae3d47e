// Writes the single-byte CCSID tables of the client libraries that cannot
// link ICU (the Windows DLLs): for each single-byte CCSID, the Unicode
// character of every byte and whether ICU substitutes it, the bytes that
// Unicode characters map to, and the substitution byte. The tables come from
// the very converters the host uses (ccsid.cc over ICU), so both sides
// convert alike.
//
//   ccsid_tables_gen OUT
#include <cstdio>
#include <string>
#include <vector>

#include "simulator/common/ccsid.h"

namespace {

using cwbsim::ConvertResult;
using cwbsim::Converter;

// The code point of one UTF-8 character; -1 when `s` is not exactly one.
long OneCodePoint(const std::string& s) {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (s.size() == 1 && p[0] < 0x80) return p[0];
  if (s.size() == 2 && (p[0] & 0xE0) == 0xC0) return ((p[0] & 0x1F) << 6) | (p[1] & 0x3F);
  if (s.size() == 3 && (p[0] & 0xF0) == 0xE0) {
    return ((p[0] & 0x0F) << 12) | ((p[1] & 0x3F) << 6) | (p[2] & 0x3F);
  }
  return -1;
}

std::string Utf8(unsigned cp) {
  std::string s;
  if (cp < 0x80) {
    s += static_cast<char>(cp);
  } else if (cp < 0x800) {
    s += static_cast<char>(0xC0 | (cp >> 6));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    s += static_cast<char>(0xE0 | (cp >> 12));
    s += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    s += static_cast<char>(0x80 | (cp & 0x3F));
  }
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: ccsid_tables_gen OUT\n");
    return 2;
  }
  static const unsigned kSingleByte[] = {37,   273,  277,  278,  280,  284,  285,  297,
                                         500,  871,  1140, 1141, 1142, 1143, 1144, 1145,
                                         1146, 1147, 1148, 1149, 850,  1250, 1252, 819};
  std::string out =
      "// Generated from ICU by simulator/tools/ccsid_tables_gen.cc at build time.\n"
      "// Per single-byte CCSID: the code point of each byte, the bytes ICU\n"
      "// substitutes (bit set), the substitution byte, and the Unicode characters\n"
      "// it maps (code point and byte, in code point order), and the unmapped\n"
      "// characters that are dropped rather than substituted.\n";
  std::string index = "constexpr SingleByteTable kSingleByteTables[] = {\n";
  for (unsigned ccsid : kSingleByte) {
    std::string error;
    auto to = Converter::Create(ccsid, 1208, &error);
    auto from = Converter::Create(1208, ccsid, &error);
    if (!to || !from) {
      std::fprintf(stderr, "ccsid_tables_gen: %s\n", error.c_str());
      return 1;
    }
    std::string cps, subst;
    unsigned bits[8] = {0};
    for (unsigned b = 0; b < 256; ++b) {
      const std::string byte(1, static_cast<char>(b));
      ConvertResult r;
      const std::string u = to->ConvertToString(byte, &r);
      const long cp = OneCodePoint(u);
      if (cp < 0) {
        std::fprintf(stderr, "ccsid_tables_gen: CCSID %u byte %u is not one BMP character\n",
                     ccsid, b);
        return 1;
      }
      cps += std::to_string(cp) + (b % 16 == 15 ? ",\n" : ",");
      if (r.substitutions != 0) bits[b / 32] |= 1u << (b % 32);
    }
    ConvertResult r;
    const std::string sub = from->ConvertToString(Utf8(0xFFFF), &r);
    if (sub.size() != 1 || r.substitutions != 1) {
      std::fprintf(stderr, "ccsid_tables_gen: CCSID %u has no one-byte substitution\n", ccsid);
      return 1;
    }
    std::string pairs, dropped;
    size_t count = 0, dropped_count = 0;
    for (unsigned cp = 0; cp < 0x10000; ++cp) {
      if (cp >= 0xD800 && cp < 0xE000) continue;
      const std::string b = from->ConvertToString(Utf8(cp), &r);
      // ICU writes nothing for an unmapped default-ignorable character.
      if (r.substitutions != 0 && b.empty()) {
        dropped += std::to_string(cp) + (++dropped_count % 16 == 0 ? ",\n" : ",");
        continue;
      }
      if (r.substitutions != 0 || b.size() != 1) continue;
      pairs += "{" + std::to_string(cp) + "," +
               std::to_string(static_cast<unsigned char>(b[0])) + "},";
      if (++count % 8 == 0) pairs += "\n";
    }
    const std::string n = std::to_string(ccsid);
    out += "constexpr uint16_t kToUnicode" + n + "[256] = {\n" + cps + "};\n";
    out += "constexpr CodePointByte kFromUnicode" + n + "[] = {\n" + pairs + "};\n";
    out += "constexpr uint16_t kDropped" + n + "[] = {\n" + dropped + "};\n";
    std::string mask;
    for (unsigned w : bits) mask += std::to_string(w) + "u,";
    index += "    {" + n + ", " + std::to_string(static_cast<unsigned char>(sub[0])) +
             ", kToUnicode" + n + ", {" + mask + "}, kFromUnicode" + n +
             ", sizeof kFromUnicode" + n + " / sizeof kFromUnicode" + n + "[0], kDropped" + n +
             ", sizeof kDropped" + n + " / sizeof kDropped" + n + "[0]},\n";
  }
  out += index + "};\n";
  FILE* f = std::fopen(argv[1], "w");
  if (f == nullptr || std::fputs(out.c_str(), f) < 0 || std::fclose(f) != 0) {
    std::fprintf(stderr, "ccsid_tables_gen: cannot write %s\n", argv[1]);
    return 1;
  }
  return 0;
}
