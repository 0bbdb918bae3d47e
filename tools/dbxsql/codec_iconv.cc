#include <errno.h>
#include <iconv.h>
#include <langinfo.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <string>

#include "codec.h"

namespace dbxsql {
namespace {

iconv_t AsIconv(void* cd) { return static_cast<iconv_t>(cd); }

// Runs `text` through `cd` from its initial state into `out`, in chunks, and
// flushes the shift state at the end. Where iconv stops on something other
// than a full buffer (r is -1, errno says why), or counts irreversible
// conversions (r > 0), `on_stop(r, in, in_left)` decides: true goes on from
// wherever it left `in`, false ends the run and returns false.
template <class OnStop>
bool Pump(iconv_t cd, std::string_view text, std::string& out, OnStop&& on_stop) {
  iconv(cd, nullptr, nullptr, nullptr, nullptr);
  char* in = const_cast<char*>(text.data());
  size_t in_left = text.size();
  char buf[4096];
  while (in_left > 0) {
    char* o = buf;
    size_t o_left = sizeof buf;
    const size_t r = iconv(cd, &in, &in_left, &o, &o_left);
    out.append(buf, static_cast<size_t>(o - buf));
    const bool failed = r == static_cast<size_t>(-1);
    if ((failed && errno != E2BIG) || (!failed && r > 0)) {
      if (!on_stop(r, in, in_left)) return false;
    }
  }
  char* o = buf;
  size_t o_left = sizeof buf;
  iconv(cd, nullptr, nullptr, &o, &o_left);
  out.append(buf, static_cast<size_t>(o - buf));
  return true;
}

}  // namespace

std::string TerminalCharset() {
  const char* name = nl_langinfo(CODESET);
  std::string set = name != nullptr ? name : "";
  const std::string u = CharsetKey(set);
  if (u.empty() || u == "ANSIX3.41968" || u == "ASCII" || u == "USASCII" || u == "646") {
    return "UTF-8";
  }
  return set;
}

std::unique_ptr<Codec> Codec::Create(const std::string& from, const std::string& to) {
  const bool identity = CharsetKey(from) == CharsetKey(to);
  iconv_t cd = iconv_open(to.c_str(), from.c_str());
  if (cd == reinterpret_cast<iconv_t>(-1)) return nullptr;
  std::unique_ptr<Codec> codec(new Codec(cd, identity, IsUtf8(from)));
  // Whether the 95 printable ASCII characters, blank and the line ends read
  // the same on both sides: then ASCII text needs no conversion.
  std::string ascii = "\t\n\r";
  for (char ch = ' '; ch < 0x7F; ++ch) ascii.push_back(ch);
  const auto there = codec->ConvertExact(ascii);
  codec->ascii_compatible_ = there.has_value() && *there == ascii;
  return codec;
}

Codec::~Codec() { iconv_close(AsIconv(cd_)); }

bool Codec::AllAscii(std::string_view text) const {
  if (!ascii_compatible_) return false;
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

std::string Codec::Convert(std::string_view text, char substitute) const {
  // Most text is plain ASCII, which both sides of such a pair spell alike.
  if (AllAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + text.size() / 2 + 8);
  const iconv_t cd = AsIconv(cd_);
  (void)Pump(cd, text, out, [&](size_t r, char*& in, size_t& in_left) {
    if (r != static_cast<size_t>(-1)) return true;
    // An invalid or unmappable sequence: substitute one character and go on.
    out.push_back(substitute);
    ++in;
    --in_left;
    if (from_utf8_) {
      while (in_left > 0 && (static_cast<unsigned char>(*in) & 0xC0) == 0x80) {
        ++in;
        --in_left;
      }
    }
    iconv(cd, nullptr, nullptr, nullptr, nullptr);
    return true;
  });
  return out;
}

std::optional<std::string> Codec::ConvertExact(std::string_view text, size_t* bad_offset) const {
  if (AllAscii(text)) return std::string(text);
  std::string out;
  out.reserve(text.size() + 8);
  const bool whole = Pump(AsIconv(cd_), text, out, [&](size_t r, char*& in, size_t&) {
    if (r == static_cast<size_t>(-1)) {
      if (bad_offset != nullptr) *bad_offset = static_cast<size_t>(in - text.data());
      return false;
    }
    // glibc counts irreversible conversions in r; those lose a character.
    if (identity_) return true;
    if (bad_offset != nullptr) *bad_offset = 0;
    return false;
  });
  if (!whole) return std::nullopt;
  return out;
}

}  // namespace dbxsql
