// Helpers shared by the encoding files. Not part of the interface.

#ifndef CWBSIM_COMMON_ENCODING_INTERNAL_H_
#define CWBSIM_COMMON_ENCODING_INTERNAL_H_

#include <cstdint>
#include <string_view>

namespace cwbsim::encoding_internal {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

// Days since 2000-01-01 -> year, month, day (the engine's own calendar:
// proleptic Gregorian, year 0 being 1 BC).
inline void CivilFromDays(int64_t days, int64_t* year, int* month, int* day) {
  // Days since 0000-03-01, in 400-year eras.
  const int64_t z = days + 730425;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  *day = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  *month = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  *year = yoe + era * 400 + (*month <= 2 ? 1 : 0);
}

}  // namespace cwbsim::encoding_internal

#endif  // CWBSIM_COMMON_ENCODING_INTERNAL_H_
