#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <ostream>
#include <string>
#include <string_view>

#include "binding/client_access.h"
#include "param_name.h"

namespace dbx::ClientAccess {
namespace {

std::string Upper(std::string_view s) {
  std::string u(s);
  std::transform(u.begin(), u.end(), u.begin(), [](unsigned char c) { return std::toupper(c); });
  return u;
}

struct LibraryRows {
  const char* file;
  int32_t first;
  int32_t last;
  int required;
  friend std::ostream& operator<<(std::ostream& os, const LibraryRows& r) { return os << r.file; }
};

class LibraryRowsTest : public ::testing::TestWithParam<LibraryRows> {};

TEST_P(LibraryRowsTest, RangeAndRequiredRows) {
  const LibraryRows& p = GetParam();
  int rows = 0, required = 0;
  int32_t first = -1, last = -1;
  for (int32_t i = 0; i < kEntryCount; ++i) {
    const EntryDefinition& d = kEntryDefinitions[i];
    if (std::string_view(kLibraryFileNames[d.library]) != p.file) continue;
    if (first < 0) first = i;
    last = i;
    ++rows;
    if ((d.flags & kOptional) == 0) ++required;
  }
  EXPECT_EQ(first, p.first);
  EXPECT_EQ(last, p.last);
  EXPECT_EQ(rows, p.last - p.first + 1) << "rows of a library must be contiguous";
  EXPECT_EQ(required, p.required);
}

INSTANTIATE_TEST_SUITE_P(
    AllLibraries, LibraryRowsTest,
    ::testing::Values(LibraryRows{"cwbad.dll", 0, 1, 0}, LibraryRows{"cwbco.dll", 2, 50, 0},
                      LibraryRows{"cwbdb.dll", 51, 230, 68}, LibraryRows{"cwbnl.dll", 231, 239, 2},
                      LibraryRows{"cwbobj.dll", 240, 302, 0}, LibraryRows{"cwbrc.dll", 303, 320, 0},
                      LibraryRows{"cwbsoapi.dll", 321, 353, 0},
                      LibraryRows{"cwbsv.dll", 354, 357, 4},
                      LibraryRows{"cwbsy.dll", 358, 362, 5}),
                         ::dbxtest::CaseName());

TEST(EntryTableTest, CountsAndOrder) {
  EXPECT_EQ(kEntryCount, 363);
  int required = 0;
  for (int32_t i = 0; i < kEntryCount; ++i) {
    const EntryDefinition& d = kEntryDefinitions[i];
    if ((d.flags & kOptional) == 0) ++required;
    if (i == 0) continue;
    const EntryDefinition& prev = kEntryDefinitions[i - 1];
    ASSERT_LE(prev.library, d.library) << "row " << i;
    if (prev.library == d.library) {
      EXPECT_LT(Upper(prev.name), Upper(d.name)) << "rows " << i - 1 << " and " << i;
    }
  }
  EXPECT_EQ(required, 79);
}

TEST(EntryTableTest, NamedIndices) {
  struct Named {
    int32_t constant;
    const char* name;
    int32_t index;
  };
  const Named kNamed[] = {
      {kEntry_cwbCO_CreateSystemA, "cwbCO_CreateSystemA", 10},
      {kEntry_cwbCO_GetDefaultSysNameA, "cwbCO_GetDefaultSysNameA", 15},
      {kEntry_cwbDB_Fetch, "cwbDB_Fetch", 86},
      {kEntry_cwbDB_GetLOBMaxSize, "cwbDB_GetLOBMaxSize", 109},
      {kEntry_cwbDB_GetParameterName, "cwbDB_GetParameterName", 115},
      {kEntry_cwbDB_GetSizeOfParameters, "cwbDB_GetSizeOfParameters", 124},
      {kEntry_cwbDB_SetCursorReuse, "cwbDB_SetCursorReuse", 177},
      {kEntry_cwbDB_SetDefaultSQLLibraryNameA, "cwbDB_SetDefaultSQLLibraryNameA", 181},
      {kEntry_cwbDB_SetLOBFieldThreshold, "cwbDB_SetLOBFieldThreshold", 198},
      {kEntry_cwbDB_SetQueryTimeoutValue, "cwbDB_SetQueryTimeoutValue", 214},
      {kEntry_cwbDB_StartServer, "cwbDB_StartServer", 226},
      {kEntry_cwbAD_GetClientVersion, "cwbAD_GetClientVersion", 0},
  };
  for (const Named& n : kNamed) {
    EXPECT_EQ(n.constant, n.index) << n.name;
    EXPECT_STREQ(kEntryDefinitions[n.index].name, n.name);
    EXPECT_STREQ(Entry(n.index).name, n.name);
  }
}

TEST(EntryTableTest, WrappedAndBoundOnlyEntries) {
  int wrapped = 0, wrapped_required = 0;
#define COUNT_WRAPPED(name) \
  ++wrapped;                \
  if ((kEntryDefinitions[kEntry_##name].flags & kOptional) == 0) ++wrapped_required;
  DBX_CWB_WRAPPED_ENTRIES(COUNT_WRAPPED)
#undef COUNT_WRAPPED
  EXPECT_EQ(wrapped, 137);
  EXPECT_EQ(wrapped_required, 72);
  int bound_only = 0;
#define CHECK_BOUND_ONLY(name) \
  ++bound_only;                \
  EXPECT_EQ(kEntryDefinitions[EntryIndexOf(#name)].flags& kOptional, 0u) << #name;
  DBX_CWB_BOUND_ONLY_ENTRIES(CHECK_BOUND_ONLY)
#undef CHECK_BOUND_ONLY
  EXPECT_EQ(bound_only, 7);
  EXPECT_EQ(EntryIndexOf("cwbDB_NoSuchEntry"), -1);
}

}  // namespace
}  // namespace dbx::ClientAccess
