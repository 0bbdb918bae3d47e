// Owning references to the driver's interface objects.
#ifndef DBXSQL_DBX_REF_H_
#define DBXSQL_DBX_REF_H_

#include <utility>

namespace dbxsql {

// Holds one reference of a COM-style interface and releases it when dropped.
// An interface handed out through an out argument carries one reference that
// the receiver owns, so Out() hands the address of the empty slot to the call.
template <class I>
class Ref {
 public:
  Ref() = default;
  explicit Ref(I* p) : p_(p) {}
  ~Ref() { Reset(); }
  Ref(const Ref&) = delete;
  Ref& operator=(const Ref&) = delete;
  Ref(Ref&& o) noexcept : p_(std::exchange(o.p_, nullptr)) {}
  Ref& operator=(Ref&& o) noexcept {
    if (this != &o) {
      Reset();
      p_ = std::exchange(o.p_, nullptr);
    }
    return *this;
  }

  void Reset() {
    if (p_ != nullptr) std::exchange(p_, nullptr)->Release();
  }
  // Releases what is held and returns the slot for an out argument.
  I** Out() {
    Reset();
    return &p_;
  }
  [[nodiscard]] I* get() const { return p_; }
  I* operator->() const { return p_; }
  explicit operator bool() const { return p_ != nullptr; }

 private:
  I* p_ = nullptr;
};

}  // namespace dbxsql

#endif  // DBXSQL_DBX_REF_H_
