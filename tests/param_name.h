// Readable names for the cases of value-parameterised tests: a case struct's
// `name` (or, for a tuple, its parts' names joined by "_") written as one
// word ("two statements" gives TwoStatements), a number for integers and
// enums, Yes or No for a bool; the case's index where there is nothing to
// read. A name met twice in one instantiation gets its index after it.
//
//   INSTANTIATE_TEST_SUITE_P(Cases, SplitterTest, ValuesIn(kCases),
//                            ::dbxtest::CaseName());
#ifndef DBX_TESTS_PARAM_NAME_H_
#define DBX_TESTS_PARAM_NAME_H_

#include <gtest/gtest.h>

#include <cctype>
#include <cstddef>
#include <set>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace dbxtest {
namespace param_name_internal {

template <class T, class = void>
struct HasName : std::false_type {};
template <class T>
struct HasName<T, std::void_t<decltype(std::declval<const T&>().name)>> : std::true_type {};

template <class T>
struct IsTuple : std::false_type {};
template <class... E>
struct IsTuple<std::tuple<E...>> : std::true_type {};
template <class A, class B>
struct IsTuple<std::pair<A, B>> : std::true_type {};

// Letters and digits kept, every word begun with a capital, the rest dropped.
inline std::string Words(std::string_view text) {
  std::string out;
  bool start = true;
  for (char c : text) {
    const unsigned char u = static_cast<unsigned char>(c);
    if (std::isalnum(u)) {
      out.push_back(start ? static_cast<char>(std::toupper(u)) : c);
      start = false;
    } else {
      start = true;
    }
  }
  return out.size() > 60 ? out.substr(0, 60) : out;
}

template <class T>
std::string Part(const T& value) {
  using V = std::decay_t<T>;
  if constexpr (IsTuple<V>::value) {
    std::string out;
    std::apply(
        [&out](const auto&... parts) {
          ((out += (out.empty() || Part(parts).empty() ? "" : "_") + Part(parts)), ...);
        },
        value);
    return out;
  } else if constexpr (HasName<V>::value) {
    return Part(value.name);
  } else if constexpr (std::is_same_v<V, bool>) {
    return value ? "Yes" : "No";
  } else if constexpr (std::is_enum_v<V>) {
    return Part(static_cast<std::underlying_type_t<V>>(value));
  } else if constexpr (std::is_integral_v<V>) {
    const long long n = static_cast<long long>(value);
    return n < 0 ? "Minus" + std::to_string(-n) : std::to_string(n);
  } else if constexpr (std::is_convertible_v<const V&, std::string_view>) {
    const std::string_view text = value;
    return Words(text);
  } else if constexpr (std::is_pointer_v<V> || std::is_array_v<V>) {
    return value == nullptr ? std::string() : Words(std::string_view(value));
  } else {
    return std::string();
  }
}

}  // namespace param_name_internal

struct CaseName {
  template <class P>
  std::string operator()(const ::testing::TestParamInfo<P>& info) const {
    // The names of one instantiation are made in order, from index 0.
    static std::set<std::string> seen;
    if (info.index == 0) seen.clear();
    std::string name = param_name_internal::Part(info.param);
    if (name.empty()) return std::to_string(info.index);
    if (!seen.insert(name).second) {
      name += "_" + std::to_string(info.index);
      seen.insert(name);
    }
    return name;
  }
};

}  // namespace dbxtest

#endif  // DBX_TESTS_PARAM_NAME_H_
