// A password held only as long as a sign-on needs it.
//
// The bytes are wiped when the value is cleared, replaced or destroyed, so no
// copy of a password outlives the sign-on that used it.
#ifndef CWBSIM_HOST_SECRET_H_
#define CWBSIM_HOST_SECRET_H_

#include <string.h>

#include <string>
#include <string_view>

namespace cwbsim {

class Secret {
 public:
  Secret() = default;
  explicit Secret(std::string_view text) : value_(text), set_(true) {}
  Secret(const Secret&) = delete;
  Secret& operator=(const Secret&) = delete;
  Secret(Secret&& other) noexcept : value_(std::move(other.value_)), set_(other.set_) {
    other.Clear();
  }
  Secret& operator=(Secret&& other) noexcept {
    if (this != &other) {
      Clear();
      value_ = std::move(other.value_);
      set_ = other.set_;
      other.Clear();
    }
    return *this;
  }
  ~Secret() { Clear(); }

  void Set(std::string_view text) {
    Clear();
    value_.assign(text.data(), text.size());
    set_ = true;
  }
  void Clear() {
    if (!value_.empty()) Wipe(value_.data(), value_.size());
    value_.clear();
    value_.shrink_to_fit();
    set_ = false;
  }
  [[nodiscard]] bool set() const { return set_; }
  [[nodiscard]] const char* c_str() const { return value_.c_str(); }
  [[nodiscard]] std::string_view view() const { return value_; }

 private:
  static void Wipe(char* p, size_t n) {
#ifdef _WIN32
    // Stores through a volatile pointer are never left out.
    volatile char* v = p;
    for (size_t i = 0; i < n; ++i) v[i] = 0;
#else
    explicit_bzero(p, n);
#endif
  }
  std::string value_;
  bool set_ = false;
};

}  // namespace cwbsim

#endif  // CWBSIM_HOST_SECRET_H_
