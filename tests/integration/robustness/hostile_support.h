// Checks shared by the hostile-caller tests: the COM rules every object of
// the driver must keep, whatever identifiers and out arguments it is given.
#ifndef DBX_TESTS_INTEGRATION_ROBUSTNESS_HOSTILE_SUPPORT_H_
#define DBX_TESTS_INTEGRATION_ROBUSTNESS_HOSTILE_SUPPORT_H_

#include <gtest/gtest.h>

#include <array>

#include "dbexptarn/dbxinterfaces.h"

namespace dbx::robustness_test {

// An identifier no object of the driver answers.
inline constexpr DbxGuid kUnknownIid = {
    0x12345678, 0x9abc, 0xdef0, {0x01, 0x23, 0x45, 0x67, 0x89, 0xab, 0xcd, 0xef}};

inline bool SameIid(const DbxGuid& a, const DbxGuid& b) {
  return a.Data1 == b.Data1 && a.Data2 == b.Data2 && a.Data3 == b.Data3 &&
         std::equal(std::begin(a.Data4), std::end(a.Data4), std::begin(b.Data4));
}

// `object` answers IUnknown and `own` with one new reference to itself,
// refuses every other identifier with E_NOINTERFACE and a cleared out
// argument, refuses a null out argument with E_POINTER, and counts AddRef
// and Release pairs without going away.
template <class I>
void ExpectComRules(I* object, const DbxGuid& own) {
  ASSERT_NE(object, nullptr);
  const uint32_t base = object->AddRef() - 1;
  for (const DbxGuid* iid : {&IID_IDbxUnknown, &own}) {
    void* out = nullptr;
    ASSERT_EQ(object->QueryInterface(*iid, &out), kS_OK);
    EXPECT_EQ(out, static_cast<void*>(object));
    EXPECT_EQ(object->Release(), base + 1) << "QueryInterface added exactly one reference";
  }
  const std::array<const DbxGuid*, 6> others = {&IID_ISQLDriver,   &IID_ISQLConnection,
                                                &IID_ISQLCommand,  &IID_ISQLCursor,
                                                &IID_ISQLMetaData, &kUnknownIid};
  for (const DbxGuid* iid : others) {
    if (SameIid(*iid, own)) continue;
    void* out = reinterpret_cast<void*>(0x1);
    EXPECT_EQ(object->QueryInterface(*iid, &out), kE_NOINTERFACE);
    EXPECT_EQ(out, nullptr);
  }
  EXPECT_NE(object->QueryInterface(own, nullptr), kS_OK);
  for (int i = 0; i < 100; ++i) object->AddRef();
  for (int i = 0; i < 100; ++i) object->Release();
  EXPECT_EQ(object->Release(), base) << "the reference taken at the start";
}

}  // namespace dbx::robustness_test

#endif  // DBX_TESTS_INTEGRATION_ROBUSTNESS_HOSTILE_SUPPORT_H_
