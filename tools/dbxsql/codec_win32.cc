// The codec on Windows: the system's code page tables (MultiByteToWideChar
// and WideCharToMultiByte), read once into tables for single-byte code
// pages; UTF-8 and UTF-16 are converted here.
#include <windows.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "codec.h"

namespace dbxsql {
namespace {

struct Charset {
  enum Kind { kUtf8, kUtf16Le, kUtf16Be, kSingleByte, kDoubleByte } kind = kUtf8;
  UINT code_page = 0;
  // Single-byte code pages: the character of each byte (-1: none), and the
  // byte of each character of the Basic Multilingual Plane (-1: none).
  std::array<int32_t, 256> to_unicode{};
  std::vector<int16_t> from_unicode;
};

struct CodecPair {
  Charset from, to;
};

bool ParseNumber(const std::string& digits, UINT* n) {
  if (digits.empty() || digits.size() > 5) return false;
  UINT v = 0;
  for (char c : digits) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<UINT>(c - '0');
  }
  *n = v;
  return true;
}

// The Windows code page of a character set name as CharsetName writes it.
bool CodePageOf(const std::string& name, UINT* cp) {
  const std::string key = CharsetKey(name);
  if (key == "ISO88591" || key == "LATIN1") return *cp = 28591, true;
  if (key == "USASCII" || key == "ASCII" || key == "ANSIX3.41968") return *cp = 20127, true;
  for (const char* prefix : {"WINDOWS", "IBM", "CP"}) {
    const std::string p(prefix);
    if (key.compare(0, p.size(), p) == 0) return ParseNumber(key.substr(p.size()), cp);
  }
  return ParseNumber(key, cp);
}

bool MakeCharset(const std::string& name, Charset* set) {
  const std::string key = CharsetKey(name);
  if (key == "UTF8") return set->kind = Charset::kUtf8, true;
  if (key == "UTF16BE" || key == "UTF16") return set->kind = Charset::kUtf16Be, true;
  if (key == "UTF16LE") return set->kind = Charset::kUtf16Le, true;
  UINT cp = 0;
  if (!CodePageOf(name, &cp)) return false;
  if (cp == CP_UTF8) return set->kind = Charset::kUtf8, true;
  CPINFO info{};
  if (!IsValidCodePage(cp) || !GetCPInfo(cp, &info)) return false;
  set->code_page = cp;
  if (info.MaxCharSize == 2) return set->kind = Charset::kDoubleByte, true;
  if (info.MaxCharSize != 1) return false;
  set->kind = Charset::kSingleByte;
  set->from_unicode.assign(0x10000, -1);
  for (int b = 0; b < 256; ++b) {
    const char byte = static_cast<char>(b);
    wchar_t w = 0;
    int32_t c = -1;
    if (MultiByteToWideChar(cp, MB_ERR_INVALID_CHARS, &byte, 1, &w, 1) == 1) c = w;
    // Windows gives the bytes a code page leaves undefined (0x81 of 1252)
    // the C1 control of the same number; they stand for no character.
    if (cp != 28591 && b >= 0x80 && b <= 0x9F && c == b) c = -1;
    set->to_unicode[static_cast<size_t>(b)] = c;
    if (c >= 0 && set->from_unicode[static_cast<size_t>(c)] < 0) {
      set->from_unicode[static_cast<size_t>(c)] = static_cast<int16_t>(b);
    }
  }
  return true;
}

// Reads the character at `pos` and moves past it. False for a sequence
// that is no character (pos then moves past one unit).
bool Next(const Charset& set, std::string_view text, size_t& pos, char32_t* out) {
  const auto byte = [&](size_t i) { return static_cast<unsigned char>(text[i]); };
  switch (set.kind) {
    case Charset::kSingleByte: {
      const int32_t c = set.to_unicode[byte(pos++)];
      if (c < 0) return false;
      *out = static_cast<char32_t>(c);
      return true;
    }
    case Charset::kUtf8: {
      const unsigned char b = byte(pos);
      size_t n = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
      if (n == 0 || pos + n > text.size()) return ++pos, false;
      char32_t c = n == 1 ? b : n == 2 ? (b & 0x1F) : n == 3 ? (b & 0x0F) : (b & 0x07);
      for (size_t i = 1; i < n; ++i) {
        if ((byte(pos + i) & 0xC0) != 0x80) return ++pos, false;
        c = (c << 6) | (byte(pos + i) & 0x3F);
      }
      static constexpr char32_t kLeast[] = {0, 0, 0x80, 0x800, 0x10000};
      if (c < kLeast[n] || c > 0x10FFFF || (c >= 0xD800 && c <= 0xDFFF)) return ++pos, false;
      pos += n;
      *out = c;
      return true;
    }
    case Charset::kUtf16Le:
    case Charset::kUtf16Be: {
      const bool be = set.kind == Charset::kUtf16Be;
      const auto unit = [&](size_t i) -> char32_t {
        return be ? (byte(i) << 8 | byte(i + 1)) : (byte(i + 1) << 8 | byte(i));
      };
      if (pos + 2 > text.size()) return pos = text.size(), false;
      const char32_t u = unit(pos);
      if (u >= 0xD800 && u <= 0xDBFF && pos + 4 <= text.size()) {
        const char32_t low = unit(pos + 2);
        if (low >= 0xDC00 && low <= 0xDFFF) {
          pos += 4;
          *out = 0x10000 + ((u - 0xD800) << 10) + (low - 0xDC00);
          return true;
        }
      }
      pos += 2;
      if (u >= 0xD800 && u <= 0xDFFF) return false;
      *out = u;
      return true;
    }
    case Charset::kDoubleByte: {
      const size_t n = IsDBCSLeadByteEx(set.code_page, byte(pos)) ? 2 : 1;
      if (pos + n > text.size()) return pos = text.size(), false;
      wchar_t w = 0;
      const int got = MultiByteToWideChar(set.code_page, MB_ERR_INVALID_CHARS, text.data() + pos,
                                          static_cast<int>(n), &w, 1);
      pos += n;
      if (got != 1) return false;
      *out = w;
      return true;
    }
  }
  return ++pos, false;
}

// Appends `c` in `set`; false when the set has no such character.
bool Put(const Charset& set, char32_t c, std::string& out) {
  switch (set.kind) {
    case Charset::kSingleByte: {
      if (c > 0xFFFF || set.from_unicode[c] < 0) return false;
      out.push_back(static_cast<char>(set.from_unicode[c]));
      return true;
    }
    case Charset::kUtf8:
      if (c < 0x80) {
        out.push_back(static_cast<char>(c));
      } else if (c < 0x800) {
        out.push_back(static_cast<char>(0xC0 | (c >> 6)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else if (c < 0x10000) {
        out.push_back(static_cast<char>(0xE0 | (c >> 12)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      } else {
        out.push_back(static_cast<char>(0xF0 | (c >> 18)));
        out.push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
        out.push_back(static_cast<char>(0x80 | (c & 0x3F)));
      }
      return true;
    case Charset::kUtf16Le:
    case Charset::kUtf16Be: {
      const auto unit = [&](char32_t u) {
        const char hi = static_cast<char>(u >> 8), lo = static_cast<char>(u & 0xFF);
        if (set.kind == Charset::kUtf16Be) {
          out.push_back(hi);
          out.push_back(lo);
        } else {
          out.push_back(lo);
          out.push_back(hi);
        }
      };
      if (c < 0x10000) {
        unit(c);
      } else {
        unit(0xD800 + ((c - 0x10000) >> 10));
        unit(0xDC00 + ((c - 0x10000) & 0x3FF));
      }
      return true;
    }
    case Charset::kDoubleByte: {
      if (c > 0xFFFF) return false;
      const wchar_t w = static_cast<wchar_t>(c);
      char buf[4];
      BOOL defaulted = FALSE;
      const int n = WideCharToMultiByte(set.code_page, WC_NO_BEST_FIT_CHARS, &w, 1, buf,
                                        sizeof buf, nullptr, &defaulted);
      if (n <= 0 || defaulted) return false;
      out.append(buf, static_cast<size_t>(n));
      return true;
    }
  }
  return false;
}

const CodecPair& PairOf(void* cd) { return *static_cast<const CodecPair*>(cd); }

}  // namespace

std::string TerminalCharset() {
  // The console's code page where there is a console, else the ANSI one.
  UINT cp = GetConsoleOutputCP();
  if (cp == 0) cp = GetACP();
  if (cp == CP_UTF8 || cp == 20127) return "UTF-8";
  return "CP" + std::to_string(cp);
}

std::unique_ptr<Codec> Codec::Create(const std::string& from, const std::string& to) {
  auto pair = std::make_unique<CodecPair>();
  if (!MakeCharset(from, &pair->from) || !MakeCharset(to, &pair->to)) return nullptr;
  const bool identity = CharsetKey(from) == CharsetKey(to);
  std::unique_ptr<Codec> codec(new Codec(pair.release(), identity, IsUtf8(from)));
  std::string ascii = "\t\n\r";
  for (char ch = ' '; ch < 0x7F; ++ch) ascii.push_back(ch);
  const auto there = codec->ConvertExact(ascii);
  codec->ascii_compatible_ = there.has_value() && *there == ascii;
  return codec;
}

Codec::~Codec() { delete static_cast<CodecPair*>(cd_); }

bool Codec::AllAscii(std::string_view text) const {
  if (!ascii_compatible_) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string Codec::Convert(std::string_view text, char substitute) const {
  if (AllAscii(text)) return std::string(text);
  const CodecPair& pair = PairOf(cd_);
  std::string out;
  out.reserve(text.size() + text.size() / 2 + 8);
  size_t pos = 0;
  while (pos < text.size()) {
    char32_t c = 0;
    if (!Next(pair.from, text, pos, &c)) {
      out.push_back(substitute);
      // The rest of a broken UTF-8 sequence goes with it.
      if (from_utf8_) {
        while (pos < text.size() && (static_cast<unsigned char>(text[pos]) & 0xC0) == 0x80) ++pos;
      }
      continue;
    }
    if (!Put(pair.to, c, out)) out.push_back(substitute);
  }
  return out;
}

std::optional<std::string> Codec::ConvertExact(std::string_view text, size_t* bad_offset) const {
  if (AllAscii(text)) return std::string(text);
  const CodecPair& pair = PairOf(cd_);
  std::string out;
  out.reserve(text.size() + 8);
  size_t pos = 0;
  while (pos < text.size()) {
    const size_t start = pos;
    char32_t c = 0;
    if (!Next(pair.from, text, pos, &c) || !Put(pair.to, c, out)) {
      if (bad_offset != nullptr) *bad_offset = start;
      return std::nullopt;
    }
  }
  return out;
}

}  // namespace dbxsql
