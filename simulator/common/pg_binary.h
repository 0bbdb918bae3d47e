// The engine's binary result formats of the types whose text costs it most
// to write (numbers, dates and times) and the text types, read back into
// the text the engine would have sent for the same value (DateStyle ISO,
// extra_float_digits 1), so that the row encoders take either form. Rows
// fetched in binary spare the engine its output functions.
#ifndef CWBSIM_COMMON_PG_BINARY_H_
#define CWBSIM_COMMON_PG_BINARY_H_

#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "simulator/common/db2_types.h"
#include "simulator/common/encoding.h"

namespace cwbsim {

// Engine type numbers (pg_type OIDs) read here.
inline constexpr uint32_t kOidInt8 = 20;
inline constexpr uint32_t kOidInt2 = 21;
inline constexpr uint32_t kOidInt4 = 23;
inline constexpr uint32_t kOidText = 25;
inline constexpr uint32_t kOidFloat4 = 700;
inline constexpr uint32_t kOidFloat8 = 701;
inline constexpr uint32_t kOidBpchar = 1042;
inline constexpr uint32_t kOidVarchar = 1043;
inline constexpr uint32_t kOidDate = 1082;
inline constexpr uint32_t kOidTime = 1083;
inline constexpr uint32_t kOidTimestamp = 1114;
inline constexpr uint32_t kOidNumeric = 1700;

// True for the types BinaryToText reads.
[[nodiscard]] bool ReadsBinary(uint32_t oid);

// The engine's binary form of a value of type `oid` -> its text form,
// replacing *out. kInvalid when the bytes are not a value of that type.
[[nodiscard]] CodecStatus BinaryToText(uint32_t oid, std::string_view binary, std::string* out);

// Writes the binary value straight into its slot when the host type is the
// engine type's own (SMALLINT, INTEGER, BIGINT, REAL, DOUBLE: the same
// big-endian bytes); false when the value must go through its text.
[[nodiscard]] bool CopyBinary(HostType host_type, uint32_t oid, std::string_view binary,
                              std::span<uint8_t> out);

// How the binary values of a column reach their host slots, chosen once for
// the column's engine type and host description.
enum class BinaryRoute : uint8_t {
  kViaText,    // read back into the engine's text, then encoded as text is
  kCopy,       // the same big-endian bytes (SMALLINT, INTEGER, BIGINT, REAL, DOUBLE)
  kPacked,     // numeric -> packed decimal
  kZoned,      // numeric -> zoned decimal
  kDate,       // date -> DATE text in the job's formats
  kTime,       // time -> TIME text in the job's formats
  kTimestamp,  // timestamp -> TIMESTAMP text
  kText,       // a text type: its binary form is its text
};

// The route of the values of engine type `oid` into a slot of `desc` (not a
// locator: the job keeps those).
[[nodiscard]] BinaryRoute ChooseBinaryRoute(const HostDescription& desc, uint32_t oid);

// Encodes one binary value of type `oid` along `route` (ChooseBinaryRoute's
// for them) into its slot, with exactly the bytes and status that
// BinaryToText followed by EncodeValue give (for a slot of the description's
// size, as a row has). *scratch holds the text of the
// values that go through it.
[[nodiscard]] CodecStatus EncodeBinaryValue(BinaryRoute route, const HostDescription& desc,
                                            uint32_t oid, std::string_view binary,
                                            const DateTimeFormats& formats, TextCodecs& codecs,
                                            std::span<uint8_t> out, std::string* scratch);

}  // namespace cwbsim

#endif  // CWBSIM_COMMON_PG_BINARY_H_
