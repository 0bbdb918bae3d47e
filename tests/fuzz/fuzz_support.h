// Shared pieces of the fuzz targets: a check that stops the run with a
// message (libFuzzer then saves the input), and a reader that takes the
// parameters of a case from the front of the fuzzer's bytes.
#ifndef DBX_TESTS_FUZZ_FUZZ_SUPPORT_H_
#define DBX_TESTS_FUZZ_FUZZ_SUPPORT_H_

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <string_view>

namespace dbx::fuzz {

// Stops the run when `condition` is false: the input is a finding.
#define DBX_FUZZ_CHECK(condition, ...)                                          \
  do {                                                                          \
    if (!(condition)) {                                                         \
      std::fprintf(stderr, "fuzz check failed at %s:%d: %s\n", __FILE__,        \
                   __LINE__, #condition);                                       \
      ::dbx::fuzz::Report(__VA_ARGS__);                                         \
      std::abort();                                                             \
    }                                                                           \
  } while (0)

inline void Report() {}
// Prints the texts involved, with control characters escaped.
template <class... Rest>
void Report(std::string_view text, Rest... rest) {
  std::string shown;
  for (unsigned char c : text) {
    if (c < 0x20 || c >= 0x7f || c == '\\') {
      char hex[8];
      std::snprintf(hex, sizeof hex, "\\x%02x", c);
      shown += hex;
    } else {
      shown += static_cast<char>(c);
    }
  }
  std::fprintf(stderr, "  [%s]\n", shown.c_str());
  Report(rest...);
}

// Takes fixed-size values from the front of the input; the rest is the body.
class Input {
 public:
  Input(const uint8_t* data, size_t size) : data_(data), size_(size) {}

  template <class T>
  T Take() {
    T value{};
    const size_t n = size_ < sizeof value ? size_ : sizeof value;
    std::memcpy(&value, data_, n);
    data_ += n;
    size_ -= n;
    return value;
  }
  // Up to `count` bytes as text.
  std::string_view TakeText(size_t count) {
    const size_t n = size_ < count ? size_ : count;
    std::string_view text(reinterpret_cast<const char*>(data_), n);
    data_ += n;
    size_ -= n;
    return text;
  }
  // Everything left.
  std::string_view Rest() const { return {reinterpret_cast<const char*>(data_), size_}; }
  const uint8_t* data() const { return data_; }
  size_t size() const { return size_; }

 private:
  const uint8_t* data_;
  size_t size_;
};

}  // namespace dbx::fuzz

#endif  // DBX_TESTS_FUZZ_FUZZ_SUPPORT_H_
