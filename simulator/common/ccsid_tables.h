// Text conversion from tables, for client libraries that cannot link ICU
// (the Windows DLLs): the single-byte CCSIDs, UTF-8, UTF-16 and binary, with
// the results of Converter (ccsid.h) byte for byte. The tables are generated
// at build time from the ICU converters the host uses
// (simulator/tools/ccsid_tables_gen.cc), the mixed double-byte EBCDIC sets
// included.
#ifndef CWBSIM_COMMON_CCSID_TABLES_H_
#define CWBSIM_COMMON_CCSID_TABLES_H_

#include <array>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <vector>

#include "simulator/common/ccsid.h"

namespace cwbsim {

class TableConverter {
 public:
  // Returns nullptr and sets *error when a CCSID is unknown.
  [[nodiscard]] static std::unique_ptr<TableConverter> Create(uint32_t source_ccsid,
                                                              uint32_t target_ccsid,
                                                              std::string* error);
  // As Converter::Convert.
  ConvertResult Convert(std::span<const uint8_t> source, std::span<uint8_t> target);

  struct Set;  // one side's character set

 private:
  TableConverter() = default;
  enum class Mode : uint8_t { kCopy, kTable, kCodePoints } mode_ = Mode::kCodePoints;
  CcsidKind target_kind_ = CcsidKind::kSingleByte;
  const Set* source_ = nullptr;
  const Set* target_ = nullptr;
  // kTable: one lookup per byte, and whether it substitutes.
  std::array<uint8_t, 256> table_{};
  std::array<bool, 256> table_substitutes_{};
  std::vector<uint8_t> scratch_;  // a mixed target's text before it is cut
};

}  // namespace cwbsim

#endif  // CWBSIM_COMMON_CCSID_TABLES_H_
