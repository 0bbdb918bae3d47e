#include "flatapi/flat_types.h"

#include <array>
#include <cstring>
#include <span>

#include "platform/locale.h"
#include "statements/value_decoders.h"
#include "statements/value_encoders.h"

namespace dbx {

namespace {

constexpr std::array<uint16_t, 21> kFlatToField = {
    fldUNKNOWN, fldZSTRING, fldBOOL,    fldINT16, fldINT32,     fldINT64, fldFLOATIEEE,
    fldFLOAT,   fldFMTBCD,  fldDATE,    fldTIME,  fldTIMESTAMP, fldBYTES, fldVARBYTES,
    fldBLOB,    fldCURSOR,  fldUNKNOWN, fldADT,   fldARRAY,     fldREF,   fldTABLE,
};

// Indexed by field type 0 to 25. fldFLOAT reports as 6 (the flat code of
// fldFLOATIEEE); flat 7 and 16 are never reported.
constexpr std::array<uint16_t, 26> kFieldToFlat = {
    0,   // fldUNKNOWN
    1,   // fldZSTRING
    9,   // fldDATE
    14,  // fldBLOB
    2,   // fldBOOL
    3,   // fldINT16
    4,   // fldINT32
    6,   // fldFLOAT
    8,   // fldBCD
    12,  // fldBYTES
    10,  // fldTIME
    11,  // fldTIMESTAMP
    3,   // fldUINT16
    4,   // fldUINT32
    6,   // fldFLOATIEEE
    13,  // fldVARBYTES
    0,   // fldLOCKINFO
    15,  // fldCURSOR
    5,   // fldINT64
    5,   // fldUINT64
    17,  // fldADT
    18,  // fldARRAY
    19,  // fldREF
    20,  // fldTABLE
    11,  // fldDATETIME
    8,   // fldFMTBCD
};

struct SubtypePair {
  uint16_t flat;
  uint16_t field;
};
constexpr std::array<SubtypePair, 6> kSubtypes = {{
    {51, fldstFIXED},
    {52, fldstBINARY},
    {53, fldstMEMO},
    {54, fldstHBINARY},
    {55, fldstHMEMO},
    {56, fldstBFILE},
}};

}  // namespace

uint16_t FlatTypeToFieldType(int32_t flat_type) noexcept {
  if (flat_type < 0 || static_cast<size_t>(flat_type) >= kFlatToField.size()) return fldUNKNOWN;
  return kFlatToField[static_cast<size_t>(flat_type)];
}

uint16_t FlatTypeToBindType(int32_t flat_type) noexcept {
  const uint16_t field_type = FlatTypeToFieldType(flat_type);
  if (field_type == fldFMTBCD) return fldBCD;
  if (field_type == fldFLOATIEEE) return fldFLOAT;
  return field_type;
}

uint16_t FieldTypeToFlatType(uint32_t field_type) noexcept {
  return field_type < kFieldToFlat.size() ? kFieldToFlat[field_type] : 0;
}

uint16_t FlatSubtypeToFieldSubtype(int32_t flat_subtype) noexcept {
  for (const SubtypePair& p : kSubtypes) {
    if (flat_subtype == p.flat) return p.field;
  }
  return 0;
}

uint16_t FieldSubtypeToFlatSubtype(uint32_t field_subtype) noexcept {
  for (const SubtypePair& p : kSubtypes) {
    if (field_subtype == p.field) return p.flat;
  }
  return 0;
}

char ClientDecimalSeparator() noexcept { return platform::UserDecimalSeparator(); }

bool DecimalTextToBcd(const char* text, char separator, TBcd* out) noexcept {
  if (text == nullptr) return false;
  return TextToBcd(text, separator, out) == ValueStatus::kOk;
}

bool BcdToDecimalText(const TBcd& bcd, char separator, std::string* out) {
  std::array<char, kMaxBcdTextLength> text{};
  size_t length = 0;
  if (BcdToText(bcd, separator, std::span<char, kMaxBcdTextLength>(text), &length) !=
      ValueStatus::kOk) {
    return false;
  }
  out->assign(text.data(), length);
  return true;
}

void CopyBounded(std::string_view text, char* buffer, int32_t max_length) noexcept {
  if (buffer == nullptr) return;
  size_t n = max_length > 0 ? static_cast<size_t>(max_length) : 0;
  if (n > text.size()) n = text.size();
  if (n > 0) std::memcpy(buffer, text.data(), n);
  buffer[n] = '\0';
}

void TrimInPlace(char* buffer) noexcept {
  if (buffer == nullptr) return;
  const auto blank = [](char c) { return static_cast<unsigned char>(c) <= 32; };
  size_t length = std::strlen(buffer);
  size_t first = 0;
  while (first < length && blank(buffer[first])) ++first;
  while (length > first && blank(buffer[length - 1])) --length;
  if (first > 0) std::memmove(buffer, buffer + first, length - first);
  buffer[length - first] = '\0';
}

}  // namespace dbx
