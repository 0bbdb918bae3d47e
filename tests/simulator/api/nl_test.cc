// cwbNL: code pages and CCSIDs, converters with substitution counting and
// 111 when the target is too small.
#include <gtest/gtest.h>

#include "api_support.h"
#include "param_name.h"

namespace {

using simtest::ErrorHandle;

// Checks the cwbNL calls that map code pages to CCSIDs and convert text between them. The pairs
// drive one parameterized test that looks each number up in both directions. The conversion tests
// create a converter for one direction, run it and delete it by its handle, then compare the
// output bytes and the three results: the number of substitutions, the position of the first and
// the length needed. ConvertCodePages does the same without a handle.
struct Pair {
  uint32_t code_page, ccsid;
};
class CodePages : public ::testing::TestWithParam<Pair> {};

TEST_P(CodePages, MapBothWays) {
  ErrorHandle err;
  uint32_t ccsid = 0, cp = 0;
  ASSERT_EQ(cwbNL_CodePageToCCSID(GetParam().code_page, &ccsid, err), 0u) << err.All();
  EXPECT_EQ(ccsid, GetParam().ccsid);
  ASSERT_EQ(cwbNL_CCSIDToCodePage(GetParam().ccsid, &cp, err), 0u) << err.All();
  EXPECT_EQ(cp, GetParam().code_page);
}
INSTANTIATE_TEST_SUITE_P(Table, CodePages,
                         ::testing::Values(Pair{1252, 1252}, Pair{850, 850}, Pair{37, 37},
                                           Pair{273, 273}, Pair{1208, 1208}),
                         ::dbxtest::CaseName());

TEST(Nl, CcsidZeroOfNumbersHasCodePageZero) {
  ErrorHandle err;
  // Starts at 99 so that the expected 0 must have been written by the call.
  uint32_t cp = 99;
  ASSERT_EQ(cwbNL_CCSIDToCodePage(0, &cp, err), 0u) << err.All();
  EXPECT_EQ(cp, 0u);
}

TEST(Nl, UnknownCodePageIs87WithText) {
  ErrorHandle err;
  uint32_t ccsid = 0;
  EXPECT_EQ(cwbNL_CodePageToCCSID(4242, &ccsid, err), CWB_RC_INVALID_PARAMETER);
  EXPECT_FALSE(err.Texts().empty());
}

TEST(Nl, ConvertsBetweenEbcdicAndAnsi) {
  ErrorHandle err;
  cwb_Handle to37 = 0, to1252 = 0;
  ASSERT_EQ(cwbNL_CreateConverter(1252, 37, &to37, err, 0, 0, nullptr), 0u) << err.All();
  ASSERT_EQ(cwbNL_CreateConverter(37, 1252, &to1252, err, 0, 0, nullptr), 0u) << err.All();
  const std::string text = "Hello, World 42";
  char host[64], back[64];
  // The counters start at 9, so a call that left the error count untouched would fail the check
  // for 0.
  uint32_t errors = 9, first = 9, needed = 0;
  ASSERT_EQ(cwbNL_Convert(to37, text.size(), sizeof host, text.data(), host, &errors, &first,
                          &needed, err),
            0u)
      << err.All();
  // Both code pages use one byte per character here, so the 15 characters need 15 bytes.
  EXPECT_EQ(needed, text.size());
  EXPECT_EQ(errors, 0u);
  // The output is taken by its length, as no terminating null is relied on.
  EXPECT_EQ(std::string(host, needed), simtest::Ebcdic(text));
  ASSERT_EQ(cwbNL_Convert(to1252, needed, sizeof back, host, back, &errors, &first, &needed, err),
            0u);
  EXPECT_EQ(std::string(back, needed), text);
  EXPECT_EQ(cwbNL_DeleteConverter(to37, err), 0u);
  EXPECT_EQ(cwbNL_DeleteConverter(to1252, err), 0u);
  // The handle was deleted just before, so a second delete has to be refused.
  EXPECT_EQ(cwbNL_DeleteConverter(to1252, err), CWB_RC_INVALID_HANDLE);
}

TEST(Nl, TooSmallTargetAnswers111WithTheLengthNeeded) {
  ErrorHandle err;
  cwb_Handle conv = 0;
  ASSERT_EQ(cwbNL_CreateConverter(1252, 37, &conv, err, 0, 0, nullptr), 0u);
  char out[4];
  uint32_t errors = 0, first = 0, needed = 0;
  EXPECT_EQ(cwbNL_Convert(conv, 10, sizeof out, "ABCDEFGHIJ", out, &errors, &first, &needed, err),
            CWB_RC_BUFFER_OVERFLOW);
  // The length needed is that of the whole source, 10, and not the 4 bytes that fit, so a caller
  // can size a new buffer from it. What fits is still converted and written.
  EXPECT_EQ(needed, 10u);
  EXPECT_EQ(std::string(out, 4), simtest::Ebcdic("ABCD"));
  cwbNL_DeleteConverter(conv, 0);
}

TEST(Nl, UnmappedCharactersAreSubstitutedAndCounted) {
  ErrorHandle err;
  cwb_Handle conv = 0;
  // Euro sign (1252 0x80) has no place in CCSID 37 (it has in 1140).
  ASSERT_EQ(cwbNL_CreateConverter(1252, 37, &conv, err, 0, 0, nullptr), 0u);
  const char src[] = {'A', static_cast<char>(0x80), 'B'};
  char out[8];
  uint32_t errors = 0, first = 0, needed = 0;
  // A character without a counterpart does not fail the call: it answers 0, and only the counters
  // tell that data was lost.
  ASSERT_EQ(cwbNL_Convert(conv, 3, sizeof out, src, out, &errors, &first, &needed, err), 0u);
  EXPECT_EQ(errors, 1u);
  EXPECT_EQ(first, 2u);                                  // the second byte, counted from 1
  EXPECT_EQ(static_cast<unsigned char>(out[1]), 0x3Fu);  // EBCDIC substitute
  cwbNL_DeleteConverter(conv, 0);
}

TEST(Nl, BinaryCcsidCopiesBytes) {
  ErrorHandle err;
  cwb_Handle conv = 0;
  ASSERT_EQ(cwbNL_CreateConverter(65535, 65535, &conv, err, 0, 0, nullptr), 0u) << err.All();
  // The bytes 0 and 0xFF would show a stop at a null or a conversion as text.
  const char src[] = {0, 1, static_cast<char>(0xFF)};
  char out[3];
  uint32_t errors = 0, first = 0, needed = 0;
  // The target has exactly the size of the source, so no extra byte for a terminator may be
  // required.
  ASSERT_EQ(cwbNL_Convert(conv, 3, 3, src, out, &errors, &first, &needed, err), 0u);
  EXPECT_EQ(std::string(out, 3), std::string(src, 3));
  cwbNL_DeleteConverter(conv, 0);
}

TEST(Nl, ConvertCodePagesInOneCall) {
  ErrorHandle err;
  char out[16];
  uint32_t errors = 0, first = 0, needed = 0;
  ASSERT_EQ(
      cwbNL_ConvertCodePages(1252, 37, 3, sizeof out, "abc", out, &errors, &first, &needed, err),
      0u)
      << err.All();
  // The reported length gives the end of the result within the larger 16-byte buffer.
  EXPECT_EQ(std::string(out, needed), simtest::Ebcdic("abc"));
}

}  // namespace
