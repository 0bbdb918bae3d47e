// Text, binary and LOB layouts, and whole values through a description.

#include "simulator/common/encoding.h"

#include <algorithm>
#include <cstring>
#include <utility>

namespace cwbsim {
namespace {

// Moves single column and parameter values between the engine's text form and the host's byte
// layouts. EncodeValue and DecodeValue choose a layout from a HostDescription, passing text,
// binary and LOB data to the helpers here, and numbers and dates to the functions the header
// declares. Character data goes through the converters a TextCodecs creates on demand and keeps,
// so that object is the state calls share. Text, binary and LOB encoders fill a slot the caller
// has sized, keep what fits and report kTooLong for the rest; decoders append to the caller's
// string.
CodecStatus FromConvert(const ConvertResult& r) {
  switch (r.status) {
    case ConvertStatus::kOk:
      return CodecStatus::kOk;
    case ConvertStatus::kTargetTooSmall:
      return CodecStatus::kTooLong;
    case ConvertStatus::kInvalid:
      return CodecStatus::kConversion;
  }
  return CodecStatus::kConversion;
}

// Borrows the characters without copying, so the string behind the view must outlive the span.
std::span<const uint8_t> Bytes(std::string_view s) {
  return {reinterpret_cast<const uint8_t*>(s.data()), s.size()};
}

// Gives -1 for anything but a hex digit, which ByteaTextToBytes tests before it combines two
// nibbles.
int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Db2 marks a nullable column with the odd type number, so clearing the low bit lets one case
// serve both: 385 becomes 384, while 384 stays as it is.
uint16_t BaseSqlType(const HostDescription& d) { return static_cast<uint16_t>(d.sql_type & ~1u); }

}  // namespace

std::string_view CodecStatusText(CodecStatus status) {
  switch (status) {
    case CodecStatus::kOk:
      return "ok";
    case CodecStatus::kOverflow:
      return "value out of range for the type";
    case CodecStatus::kInvalid:
      return "value not valid for the type";
    case CodecStatus::kTooLong:
      return "value too long for the column";
    case CodecStatus::kBufferTooSmall:
      return "buffer too small for the value";
    case CodecStatus::kConversion:
      return "character conversion not possible";
  }
  return "unknown";
}

// ---- Text ------------------------------------------------------------------------------

Converter* TextCodecs::ToHost(uint32_t ccsid, std::string* error) {
  // The null test matters because the remembered CCSID starts at 0: without it, a first request
  // for CCSID 0 would return null with no attempt to create a converter and no error text.
  if (last_to_host_ != nullptr && ccsid == last_to_host_ccsid_) return last_to_host_;
  // Indexing inserts an empty slot for a new CCSID. A failed creation leaves it empty, so the next
  // request tries again and can fill in the error text again.
  auto& slot = to_host_[ccsid];
  if (!slot) slot = Converter::Create(kUtf8Ccsid, ccsid, error);
  // Only a converter that exists is remembered. The raw pointer stays good because map entries are
  // never erased and a rehash does not move the object a unique_ptr owns.
  if (slot) {
    last_to_host_ccsid_ = ccsid;
    last_to_host_ = slot.get();
  }
  return slot.get();
}

Converter* TextCodecs::FromHost(uint32_t ccsid, std::string* error) {
  auto& slot = from_host_[ccsid];
  if (!slot) slot = Converter::Create(ccsid, kUtf8Ccsid, error);
  return slot.get();
}

namespace {
// Repeats the blank's byte pattern from its first byte at `from`, so `from` has to lie on a
// character boundary or a two-byte blank would be written out of step. `blank` must not be empty,
// since its size is the divisor.
void Pad(std::span<uint8_t> out, size_t from, std::string_view blank) {
  size_t k = 0;
  for (size_t i = from; i < out.size(); ++i, ++k)
    out[i] = static_cast<uint8_t>(blank[k % blank.size()]);
}
}  // namespace

CodecStatus EncodeFixedText(std::string_view utf8, uint32_t ccsid, TextCodecs& codecs,
                            std::span<uint8_t> out) {
  // Binary data leaves before the trimming below, because a trailing 0x20 byte is data there and
  // not padding.
  if (ccsid == kBinaryCcsid) return EncodeFixedBinary(Bytes(utf8), out);
  Converter* conv = codecs.ToHost(ccsid);
  if (conv == nullptr) return CodecStatus::kConversion;
  // The engine pads a fixed-length value to its length in characters; the
  // host's length counts bytes (or UTF-16 units), which a double-byte,
  // mixed or Unicode text fills sooner. Trailing blanks are only padding:
  // the host blank pads the value again after it.
  size_t end = utf8.size();
  while (end > 0 && utf8[end - 1] == ' ') --end;
  // With the blanks cut off, "AB" plus three blanks fits a two-byte single-byte-CCSID slot without
  // kTooLong. A value of blanks alone converts as empty text, and the padding then fills the whole
  // slot.
  const ConvertResult r = conv->Convert(Bytes(utf8.substr(0, end)), out);
  // Runs whatever the conversion's status, so a truncated or failed value still leaves no stale
  // bytes behind the part that was written.
  Pad(out, r.written, BlankOf(ccsid));
  return FromConvert(r);
}

// Unlike the fixed form, trailing blanks are kept and counted, as the length prefix makes them
// part of the value.
CodecStatus EncodeVarText(std::string_view utf8, uint32_t ccsid, TextCodecs& codecs,
                          std::span<uint8_t> out) {
  // Has to come before the subtraction below: sizes are unsigned, and a slot under two bytes would
  // wrap to a huge room.
  if (out.size() < 2) return CodecStatus::kBufferTooSmall;
  if (ccsid == kBinaryCcsid) return EncodeVarBinary(Bytes(utf8), out);
  Converter* conv = codecs.ToHost(ccsid);
  if (conv == nullptr) return CodecStatus::kConversion;
  // Capped at 65535 because the prefix has only 16 bits.
  const size_t room = std::min<size_t>(out.size() - 2, 0xFFFF);
  const ConvertResult r = conv->Convert(Bytes(utf8), out.subspan(2, room));
  // Written after the conversion, since only then is the byte count known. The cast keeps the bit
  // pattern: 40000 is stored as 9C 40, and DecodeValue reads it back unsigned.
  PutInt16(static_cast<int16_t>(r.written), out.data());
  std::fill(out.begin() + 2 + static_cast<ptrdiff_t>(r.written), out.end(), uint8_t{0});
  return FromConvert(r);
}

CodecStatus EncodeFixedBinary(std::span<const uint8_t> bytes, std::span<uint8_t> out) {
  const size_t n = std::min(bytes.size(), out.size());
  // An empty span may hold a null pointer, which memcpy must not be given even for zero bytes.
  if (n > 0) std::memcpy(out.data(), bytes.data(), n);
  std::fill(out.begin() + static_cast<ptrdiff_t>(n), out.end(), uint8_t{0x40});
  return n < bytes.size() ? CodecStatus::kTooLong : CodecStatus::kOk;
}

// The prefix states what was stored, not what was offered: five bytes into a six-byte slot give 00
// 04, the first four bytes and kTooLong.
CodecStatus EncodeVarBinary(std::span<const uint8_t> bytes, std::span<uint8_t> out) {
  if (out.size() < 2) return CodecStatus::kBufferTooSmall;
  const size_t room = std::min<size_t>(out.size() - 2, 0xFFFF);
  const size_t n = std::min(bytes.size(), room);
  PutInt16(static_cast<int16_t>(n), out.data());
  if (n > 0) std::memcpy(out.data() + 2, bytes.data(), n);
  std::fill(out.begin() + 2 + static_cast<ptrdiff_t>(n), out.end(), uint8_t{0});
  return n < bytes.size() ? CodecStatus::kTooLong : CodecStatus::kOk;
}

CodecStatus EncodeLob(std::string_view data, uint32_t ccsid, TextCodecs& codecs,
                      std::span<uint8_t> out) {
  if (out.size() < 4) return CodecStatus::kBufferTooSmall;
  std::span<uint8_t> room = out.subspan(4);
  size_t written = 0;
  CodecStatus status = CodecStatus::kOk;
  if (ccsid == kBinaryCcsid) {
    written = std::min(data.size(), room.size());
    if (written > 0) std::memcpy(room.data(), data.data(), written);
    if (written < data.size()) status = CodecStatus::kTooLong;
  } else {
    Converter* conv = codecs.ToHost(ccsid);
    // Leaves before anything is written, so an unknown CCSID does not change the slot.
    if (conv == nullptr) return CodecStatus::kConversion;
    const ConvertResult r = conv->Convert(Bytes(data), room);
    written = r.written;
    status = FromConvert(r);
  }
  // Counts bytes after conversion, which can differ from data.size(), and covers only the part
  // that fitted.
  PutInt32(static_cast<int32_t>(written), out.data());
  std::fill(room.begin() + static_cast<ptrdiff_t>(written), room.end(), uint8_t{0});
  return status;
}

CodecStatus DecodeText(std::span<const uint8_t> in, uint32_t ccsid, TextCodecs& codecs,
                       std::string* out) {
  Converter* conv = codecs.FromHost(ccsid);
  if (conv == nullptr) return CodecStatus::kConversion;
  // Text already in *out is kept; everything below works behind this offset.
  const size_t start = out->size();
  // A first guess of three UTF-8 bytes for each host byte plus a little slack, so 10 bytes get 38.
  // This usually saves the second conversion.
  out->resize(start + in.size() * 3 + 8);
  auto* target = reinterpret_cast<uint8_t*>(out->data() + start);
  ConvertResult r = conv->Convert(in, std::span<uint8_t>(target, out->size() - start));
  if (r.status == ConvertStatus::kTargetTooSmall) {
    out->resize(start + r.required);
    // The resize may have moved the string's storage, so the pointer must be taken again before
    // converting from the start.
    target = reinterpret_cast<uint8_t*>(out->data() + start);
    r = conv->Convert(in, std::span<uint8_t>(target, r.required));
  }
  out->resize(start + r.written);
  // The engine cannot store a NUL character in text.
  if (r.status != ConvertStatus::kOk || out->find('\0', start) != std::string::npos) {
    // Drops the partial result, so a failed call leaves *out as the caller passed it.
    out->resize(start);
    return CodecStatus::kConversion;
  }
  return CodecStatus::kOk;
}

CodecStatus ByteaTextToBytes(std::string_view text, std::string* out) {
  if (text.size() >= 2 && text[0] == '\\' && text[1] == 'x') {
    // The \x prefix is two characters, so a whole number of digit pairs makes the total even. It
    // also keeps text[i + 1] below in range.
    if (text.size() % 2 != 0) return CodecStatus::kInvalid;
    out->reserve(out->size() + (text.size() - 2) / 2);
    for (size_t i = 2; i < text.size(); i += 2) {
      const int hi = HexValue(text[i]), lo = HexValue(text[i + 1]);
      // Bytes already appended stay in *out on failure; EncodeValue decodes into a local string
      // and discards it.
      if (hi < 0 || lo < 0) return CodecStatus::kInvalid;
      out->push_back(static_cast<char>((hi << 4) | lo));
    }
    return CodecStatus::kOk;
  }
  // The escape form: \\ is a backslash, \ooo an octal byte, anything else itself.
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] != '\\') {
      out->push_back(text[i]);
    } else if (i + 1 < text.size() && text[i + 1] == '\\') {
      out->push_back('\\');
      ++i;
    } else if (i + 3 < text.size() + 0 && text[i + 1] >= '0' && text[i + 1] <= '3' &&
               text[i + 2] >= '0' && text[i + 2] <= '7' && text[i + 3] >= '0' &&
               text[i + 3] <= '7') {
      // For \101 this gives 1 << 6 | 0 << 3 | 1 = 65, the letter A. Limiting the first digit to 3
      // keeps the largest value, \377, at 255.
      out->push_back(static_cast<char>(((text[i + 1] - '0') << 6) | ((text[i + 2] - '0') << 3) |
                                       (text[i + 3] - '0')));
      // Skips the three digits; the loop's own increment then passes the backslash.
      i += 3;
    } else {
      // Reached by a lone backslash at the end, an octal group cut short, or a backslash before
      // any other character.
      return CodecStatus::kInvalid;
    }
  }
  return CodecStatus::kOk;
}

void BytesToByteaText(std::span<const uint8_t> bytes, std::string* out) {
  static constexpr char kHex[] = "0123456789abcdef";
  // Written even for no bytes, so an empty value becomes a bare \x, which ByteaTextToBytes reads
  // back as empty.
  out->append("\\x");
  for (uint8_t b : bytes) {
    out->push_back(kHex[b >> 4]);
    out->push_back(kHex[b & 0x0F]);
  }
}

// ---- Whole values -------------------------------------------------------------------------

CodecStatus EncodeValue(const HostDescription& desc, std::string_view pg_text,
                        const DateTimeFormats& formats, TextCodecs& codecs,
                        std::span<uint8_t> out) {
  if (out.size() < desc.RowBytes()) return CodecStatus::kBufferTooSmall;
  // Narrowed to the column's own width, because the encoders pad or zero-fill to the end of the
  // span and would otherwise run over what follows in the row.
  out = out.first(desc.RowBytes());
  const bool binary = desc.ccsid == kBinaryCcsid;
  std::string bytes;  // bytea values only
  if (binary && (desc.host_type == HostType::kString || desc.host_type == HostType::kVarString ||
                 desc.host_type == HostType::kBlob)) {
    // Decoded before the switch, so malformed bytea text is refused while the slot is still
    // untouched.
    if (ByteaTextToBytes(pg_text, &bytes) != CodecStatus::kOk) return CodecStatus::kInvalid;
  }
  switch (desc.host_type) {
    case HostType::kString:
      // Dates, times and timestamps share the host type of plain character data; only the SQL type
      // tells them apart.
      switch (BaseSqlType(desc)) {
        case 384:
          return EncodeDate(pg_text, formats, out);
        case 388:
          return EncodeTime(pg_text, formats, out);
        case 392:
          return EncodeTimestamp(pg_text, out);
        default:
          break;
      }
      return binary ? EncodeFixedBinary(Bytes(bytes), out)
                    : EncodeFixedText(pg_text, desc.ccsid, codecs, out);
    case HostType::kVarString:
      return binary ? EncodeVarBinary(Bytes(bytes), out)
                    : EncodeVarText(pg_text, desc.ccsid, codecs, out);
    case HostType::kGraphic:
      return EncodeFixedText(pg_text, desc.ccsid, codecs, out);
    case HostType::kVarGraphic:
      return EncodeVarText(pg_text, desc.ccsid, codecs, out);
    case HostType::kShort:
      return IntegerTextToBinary(pg_text, 2, out);
    case HostType::kLong:
      return IntegerTextToBinary(pg_text, 4, out);
    case HostType::kBigint:
      return IntegerTextToBinary(pg_text, 8, out);
    case HostType::kFloat:
      return FloatTextToBinary(pg_text, 4, out);
    case HostType::kDouble:
      return FloatTextToBinary(pg_text, 8, out);
    case HostType::kPacked:
      return DecimalTextToPacked(pg_text, desc.precision, desc.scale, out);
    case HostType::kZoned:
      return DecimalTextToZoned(pg_text, desc.precision, desc.scale, out);
    case HostType::kBlob:
      return EncodeLob(bytes, kBinaryCcsid, codecs, out);
    case HostType::kClob:
    case HostType::kDbclob:
      return EncodeLob(pg_text, desc.ccsid, codecs, out);
    default:
      return CodecStatus::kInvalid;
  }
}

CodecStatus DecodeValue(const HostDescription& desc, std::span<const uint8_t> in,
                        const DateTimeFormats& formats, TextCodecs& codecs, std::string* out) {
  if (in.size() < desc.RowBytes()) return CodecStatus::kBufferTooSmall;
  in = in.first(desc.RowBytes());
  // Binary numbers need their full width, whatever the description claims.
  static constexpr std::pair<HostType, size_t> kWidths[] = {{HostType::kShort, 2},
                                                            {HostType::kLong, 4},
                                                            {HostType::kBigint, 8},
                                                            {HostType::kFloat, 4},
                                                            {HostType::kDouble, 8}};
  for (const auto& [type, width] : kWidths) {
    // The Get functions take a bare pointer and cannot check a length themselves, so a kLong
    // described as two bytes has to be stopped here.
    if (desc.host_type == type && in.size() < width) return CodecStatus::kBufferTooSmall;
  }
  const bool binary = desc.ccsid == kBinaryCcsid;
  auto text_or_bytes = [&](std::span<const uint8_t> v) {
    if (binary) {
      BytesToByteaText(v, out);
      return CodecStatus::kOk;
    }
    return DecodeText(v, desc.ccsid, codecs, out);
  };
  // Splits a varying value into its prefix and data, trusting the prefix only as far as the slot
  // reaches: in a six-byte slot a length of 4 is accepted and 5 is refused.
  auto var_part = [&](std::span<const uint8_t> v, std::span<const uint8_t>* part) {
    if (v.size() < 2) return false;
    const uint16_t n = GetUint16(v.data());
    if (n > v.size() - 2) return false;
    *part = v.subspan(2, n);
    return true;
  };
  std::span<const uint8_t> part;
  switch (desc.host_type) {
    case HostType::kString:
      switch (BaseSqlType(desc)) {
        case 384:
          return DecodeDate(in, formats, out);
        case 388:
          return DecodeTime(in, formats, out);
        case 392:
          return DecodeTimestamp(in, out);
        default:
          break;
      }
      return text_or_bytes(in);
    case HostType::kVarString:
      if (!var_part(in, &part)) return CodecStatus::kInvalid;
      return text_or_bytes(part);
    case HostType::kGraphic:
      return DecodeText(in, desc.ccsid, codecs, out);
    case HostType::kVarGraphic:
      if (!var_part(in, &part)) return CodecStatus::kInvalid;
      return DecodeText(part, desc.ccsid, codecs, out);
    case HostType::kShort:
      out->append(std::to_string(GetInt16(in.data())));
      return CodecStatus::kOk;
    case HostType::kLong:
      out->append(std::to_string(GetInt32(in.data())));
      return CodecStatus::kOk;
    case HostType::kBigint:
      out->append(std::to_string(GetInt64(in.data())));
      return CodecStatus::kOk;
    case HostType::kFloat:
      // The flag asks for the shortest text that restores a 4-byte float, so 0.1 does not show the
      // extra digits it gains when widened to double.
      FloatToText(GetFloat(in.data()), true, out);
      return CodecStatus::kOk;
    case HostType::kDouble:
      FloatToText(GetDouble(in.data()), false, out);
      return CodecStatus::kOk;
    case HostType::kPacked:
      // Precision is passed along because the byte count alone is ambiguous: precisions 4 and 5
      // both take three bytes.
      return PackedToDecimalText(in, desc.precision, desc.scale, out);
    case HostType::kZoned:
      // Needs no precision, as zoned data holds one digit in each byte and the span's length gives
      // the count.
      return ZonedToDecimalText(in, desc.scale, out);
    case HostType::kBlob:
    case HostType::kClob:
    case HostType::kDbclob: {
      if (in.size() < 4) return CodecStatus::kInvalid;
      const uint32_t n = GetUint32(in.data());
      // The size test above keeps this subtraction from wrapping, and the comparison keeps a
      // length sent by the host inside the slot.
      if (n > in.size() - 4) return CodecStatus::kInvalid;
      part = in.subspan(4, n);
      // A BLOB becomes hex text whatever its CCSID says, while the character LOBs are converted to
      // UTF-8.
      if (desc.host_type == HostType::kBlob) {
        BytesToByteaText(part, out);
        return CodecStatus::kOk;
      }
      return DecodeText(part, desc.ccsid, codecs, out);
    }
    default:
      return CodecStatus::kInvalid;
  }
}

}  // namespace cwbsim
