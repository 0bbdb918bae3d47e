// Helpers shared by the encoding files. Not part of the interface.

#ifndef CWBSIM_COMMON_ENCODING_INTERNAL_H_
#define CWBSIM_COMMON_ENCODING_INTERNAL_H_

#include <string_view>

namespace cwbsim::encoding_internal {

inline bool IsDigit(char c) { return c >= '0' && c <= '9'; }
inline bool IsBlank(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

inline std::string_view TrimBlanks(std::string_view s) {
  while (!s.empty() && IsBlank(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsBlank(s.back())) s.remove_suffix(1);
  return s;
}

}  // namespace cwbsim::encoding_internal

#endif  // CWBSIM_COMMON_ENCODING_INTERNAL_H_
