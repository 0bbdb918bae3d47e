// A stand-in for the Client Access DLLs, so that the driver's binding
// completes under Wine without a server: every entry of include/cwb/cwb.h
// with its exact stack shape, answering CWB_RC_CANNOT_CONTACT_SERVER
// (cwbSV_*, the error-handle entries, answer 0 and write nothing). The same
// image is built as each of the nine libraries; the module-definition file
// exports each stub under its entry's name.
//
// The stubs are written in assembly so that the number of bytes a __stdcall
// entry removes from the stack comes from its declared signature, not from
// a hand-written one.
#include <cstdint>
#include <string_view>

#include "binding/cwb_entries.h"
#include "cwb/cwb.h"

namespace {

template <typename Function>
struct ArgumentBytes;

template <typename... Args>
struct ArgumentBytes<cwb_RC(CWB_API*)(Args...)> {
  // Every argument takes whole 4-byte stack slots on 32-bit Windows.
  static constexpr uint32_t value = (0u + ... + static_cast<uint32_t>((sizeof(Args) + 3) / 4 * 4));
};

constexpr uint32_t AnswerOf(std::string_view name) {
  return name.substr(0, 6) == "cwbSV_" ? 0u : static_cast<uint32_t>(CWB_RC_CANNOT_CONTACT_SERVER);
}

}  // namespace

#if defined(_WIN64)
#define DBX_STUB_RETURN "ret"
#else
#define DBX_STUB_RETURN "ret %1"
#endif

#define DBX_CWB_STUB(name)                                                                   \
  extern "C" __attribute__((naked, used)) void dbx_stub_##name() {                           \
    __asm__ volatile("movl %0, %%eax\n\t" DBX_STUB_RETURN                                     \
                     :                                                                       \
                     : "i"(AnswerOf(#name)), "i"(ArgumentBytes<decltype(&::name)>::value)); \
  }
DBX_CWB_WRAPPED_ENTRIES(DBX_CWB_STUB)
DBX_CWB_BOUND_ONLY_ENTRIES(DBX_CWB_STUB)
#undef DBX_CWB_STUB
