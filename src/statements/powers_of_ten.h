// The powers of ten that fit in 64 unsigned bits, 10^0 to 10^19, for the
// value decoders and encoders (digit counts and range checks).
#ifndef DBX_SRC_STATEMENTS_POWERS_OF_TEN_H_
#define DBX_SRC_STATEMENTS_POWERS_OF_TEN_H_

#include <array>
#include <cstdint>

namespace dbx {

inline constexpr std::array<uint64_t, 20> kPowersOfTen = [] {
  std::array<uint64_t, 20> t{};
  uint64_t v = 1;
  for (auto& p : t) {
    p = v;
    v *= 10;  // wraps once, after 10^19, and is not stored
  }
  return t;
}();

static_assert(kPowersOfTen[19] == 10000000000000000000ull);

}  // namespace dbx

#endif  // DBX_SRC_STATEMENTS_POWERS_OF_TEN_H_
