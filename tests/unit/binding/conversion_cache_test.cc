#include "binding/conversion_cache.h"

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

#include "binding/client_access.h"
#include "fake/fake_client_access.h"

namespace dbx::ClientAccess {
namespace {

using test::FakeCall;
using test::FakeClientAccess;
using test::FakeHandleKind;
using ::testing::ElementsAre;

// A recognisable single-byte table: byte b converts to b ^ 0x55.
std::array<uint8_t, 256> XorTable() {
  std::array<uint8_t, 256> t{};
  for (int b = 0; b < 256; ++b) t[b] = static_cast<uint8_t>(b ^ 0x55);
  return t;
}

// A converter that writes every byte twice (a stand-in for a double-byte set).
uint32_t Doubling(std::string_view source, uint32_t target_length, std::string* out,
                  uint32_t* required) {
  *required = static_cast<uint32_t>(source.size() * 2);
  for (char c : source) out->append(2, c);
  if (out->size() > target_length) {
    out->resize(target_length);
    return CWB_RC_BUFFER_OVERFLOW;
  }
  return CWB_RC_OK;
}

class ConversionCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fake_.AddSingleByteConverter(273, 1252, XorTable());
    fake_.AddSingleByteConverter(1252, 273, XorTable());
    fake_.AddSingleByteConverter(1141, 1252, XorTable());
    fake_.AddSingleByteConverter(1252, 1141, XorTable());
    fake_.AddSingleByteConverter(37, 1250, XorTable());
    fake_.AddConverter(37, 932, Doubling);
    fake_.Bind();
  }

  // Converts `text` and returns what was written ("" and the code on failure).
  std::string Convert(std::string_view text, uint32_t capacity, uint32_t source, uint32_t target,
                      TCustomcwbErrorHandler* handler = nullptr, uint32_t* code = nullptr) {
    std::string out(capacity + 4, '#');  // room beyond the capacity shows overruns
    uint32_t length = 0;
    const uint32_t rc = ConvertText(static_cast<uint32_t>(text.size()), text.data(), capacity,
                                    out.data(), source, target, length, 0, handler);
    if (code != nullptr) *code = rc;
    if (rc != 0) return "";
    EXPECT_LE(length, capacity);
    EXPECT_EQ(out.substr(capacity), "####");
    return out.substr(0, length);
  }

  FakeClientAccess fake_;
};

TEST_F(ConversionCacheTest, InitialPairsInOrder) {
  EXPECT_EQ(ConversionCount(), 6);
  const uint32_t kPairs[6][2] = {{37, 1252},  {1252, 37},   {273, 1252},
                                 {1252, 273}, {1141, 1252}, {1252, 1141}};
  for (int32_t i = 0; i < 6; ++i) {
    EXPECT_EQ(ConversionIndex(kPairs[i][0], kPairs[i][1], 0, nullptr), i);
    EXPECT_NE(ConversionTable(i), nullptr) << i;
  }
  EXPECT_EQ(ConversionCount(), 6);
  EXPECT_TRUE(fake_.CallTexts("cwbNL_").empty()) << "a known pair creates nothing";
}

TEST_F(ConversionCacheTest, TableConversionCutsAtCapacity) {
  EXPECT_EQ(Convert("\xC1\xC2\xC3\xC4\xC5", 3, 37, 1252), "ABC");
  EXPECT_EQ(Convert("Hello, World", 64, 1252, 37),
            "\xC8\x85\x93\x93\x96\x6B\x40\xE6\x96\x99\x93\x84");
  EXPECT_EQ(Convert("", 8, 37, 1252), "");
  EXPECT_TRUE(fake_.CallTexts("cwbNL_").empty()) << "table pairs never call Client Access";
}

TEST_F(ConversionCacheTest, TablesRoundTripEveryByte) {
  std::string all(256, '\0');
  for (int b = 0; b < 256; ++b) all[b] = static_cast<char>(b);
  const std::string ebcdic = Convert(all, 256, 1252, 37);
  EXPECT_EQ(Convert(ebcdic, 256, 37, 1252), all);
}

TEST_F(ConversionCacheTest, BinaryIsCopiedUnchanged) {
  const std::string bytes("\x00\xC1\xFF\x25", 4);
  for (auto [source, target] :
       {std::pair<uint32_t, uint32_t>{65535, 1252}, {37, 65535}, {65535, 932}, {65535, 65535}}) {
    EXPECT_EQ(Convert(bytes, 4, source, target), bytes);
    EXPECT_EQ(Convert(bytes, 2, source, target), bytes.substr(0, 2));
  }
  EXPECT_EQ(ConversionCount(), 6);
  EXPECT_TRUE(fake_.CallTexts("cwbNL_").empty());
}

TEST_F(ConversionCacheTest, SingleBytePairGetsATable) {
  const int32_t index = ConversionIndex(37, 1250, 0, nullptr);
  EXPECT_EQ(index, 6);
  ASSERT_NE(ConversionTable(index), nullptr);
  EXPECT_EQ(ConversionTable(index)[0x41], 0x41 ^ 0x55);
  const std::vector<std::string> calls = fake_.CallTexts("cwbNL_");
  ASSERT_EQ(calls.size(), 258u);
  EXPECT_EQ(calls.front(), "cwbNL_CreateConverter(37, 1250, *, 0, 0, 0, null)");
  EXPECT_THAT(calls[1], ::testing::StartsWith("cwbNL_Convert("));
  EXPECT_THAT(calls[1], ::testing::EndsWith(", 1, 1, *, *, *, *, *, 0)"));
  EXPECT_THAT(calls.back(), ::testing::StartsWith("cwbNL_DeleteConverter("));
  EXPECT_EQ(fake_.LiveCount(FakeHandleKind::kConverter), 0);
  EXPECT_EQ(ConversionIndex(37, 1250, 0, nullptr), index);
  EXPECT_EQ(ConversionCount(), 7);
}

TEST_F(ConversionCacheTest, OtherPairKeepsAConverter) {
  const int32_t index = ConversionIndex(37, 932, 0, nullptr);
  EXPECT_EQ(index, 6);
  EXPECT_EQ(ConversionTable(index), nullptr);
  EXPECT_THAT(fake_.CallTexts("cwbNL_"),
              ElementsAre("cwbNL_CreateConverter(37, 932, *, 0, 1, 0, null)"));
  EXPECT_EQ(fake_.LiveCount(FakeHandleKind::kConverter), 1);

  fake_.ClearCalls();
  EXPECT_EQ(Convert("abc", 6, 37, 932), "aabbcc");
  EXPECT_THAT(fake_.CallTexts("cwbNL_"), ::testing::SizeIs(1));
  EXPECT_THAT(fake_.CallTexts("cwbNL_")[0], ::testing::EndsWith(", 3, 6, *, *, *, *, *, 0)"));

  UnloadClientAccess();
  EXPECT_EQ(fake_.LiveCount(FakeHandleKind::kConverter), 0) << "released at unload";
}

TEST_F(ConversionCacheTest, FailingConverterWithAndWithoutHandler) {
  uint32_t code = 0;
  EXPECT_EQ(Convert("abc", 5, 37, 932, nullptr, &code), "");
  EXPECT_EQ(code, CWB_RC_BUFFER_OVERFLOW);

  TcwbErrorHandler handler;
  try {
    std::string out(5, '\0');
    uint32_t length = 0;
    ConvertText(3, "abc", 5, out.data(), 37, 932, length, handler.ErrorHandle(), &handler);
    FAIL() << "no EcwbError";
  } catch (const EcwbError& e) {
    EXPECT_EQ(e.Code(), CWB_RC_BUFFER_OVERFLOW);
    EXPECT_EQ(e.EntryIndex(), kEntry_cwbNL_Convert);
    EXPECT_EQ(e.Message(),
              "cwbNL_Convert returned error code 111.\r\rThe converted text does not fit its "
              "buffer.");
  }
}

TEST_F(ConversionCacheTest, ReportedLengthNeverExceedsTheCapacity) {
  // A converter that claims success with a longer text than the target holds.
  fake_.On("cwbNL_Convert", [](FakeCall& call) -> uint32_t {
    call.SetOut<uint32_t>(7, call.Arg<uint32_t>(2) + 10);
    std::memset(call.Arg<char*>(4), 'z', call.Arg<uint32_t>(2));
    return CWB_RC_OK;
  });
  EXPECT_EQ(Convert("abc", 4, 37, 932), "zzzz");
}

TEST_F(ConversionCacheTest, UnsupportedPairWithAndWithoutHandler) {
  uint32_t code = 0;
  EXPECT_EQ(Convert("abc", 8, 37, 1208, nullptr, &code), "");
  EXPECT_EQ(code, 6101u);
  const int32_t index = ConversionIndex(37, 1208, 0, nullptr);
  EXPECT_EQ(index, 6) << "the entry stays in the cache";
  TcwbErrorHandler handler;
  EXPECT_THROW(ConversionIndex(37, 1208, handler.ErrorHandle(), &handler), EcwbError);
  EXPECT_EQ(ConversionCount(), 7);
}

TEST_F(ConversionCacheTest, TableFailedPartWayIsNeverUsedHalfBuilt) {
  // The 128th byte cannot be converted.
  fake_.On("cwbNL_Convert", [](FakeCall& call) -> uint32_t {
    if (static_cast<uint8_t>(call.Arg<const char*>(3)[0]) == 0x80) {
      call.AddErrorText("Conversion failed.");
      return 6052;
    }
    return call.Default();
  });
  TcwbErrorHandler handler;
  std::string out(4, '\0');
  uint32_t length = 0;
  EXPECT_THROW(ConvertText(4, "\xC1\xC2\xC3\xC4", 4, out.data(), 37, 1250, length,
                           handler.ErrorHandle(), &handler),
               EcwbError);
  const int32_t index = ConversionCount() - 1;
  EXPECT_EQ(ConversionTable(index), nullptr);
  EXPECT_EQ(fake_.LiveCount(FakeHandleKind::kConverter), 0) << "temporary converter deleted";

  uint32_t code = 0;
  EXPECT_EQ(Convert("\xC1", 1, 37, 1250, nullptr, &code), "");
  EXPECT_EQ(code, 6052u) << "without a handler the failure is returned, not a half table";

  // Once Client Access can convert, the next use completes the same entry.
  fake_.On("cwbNL_Convert", nullptr);
  EXPECT_EQ(Convert("\xC1\xC2", 2, 37, 1250), "\x94\x97");
  EXPECT_EQ(ConversionIndex(37, 1250, 0, nullptr), index);
  EXPECT_NE(ConversionTable(index), nullptr);
}

TEST_F(ConversionCacheTest, ConvertersAreDeletedBeforeTheLibraryIsFreed) {
  ConversionIndex(37, 932, 0, nullptr);
  int frees_at_delete = -1;
  fake_.On("cwbNL_DeleteConverter", [&](FakeCall& call) -> uint32_t {
    frees_at_delete = fake_.FreeCount("cwbnl.dll");
    return call.Default();
  });
  UnloadClientAccess();
  EXPECT_EQ(frees_at_delete, 0);
  EXPECT_EQ(ConversionCount(), 0);
  EXPECT_EQ(ConversionTable(0), nullptr);
}

TEST_F(ConversionCacheTest, InPlaceTableConversion) {
  std::string text = "\xC8\x85\x93\x93\x96\x6B\x40\xE6\x96\x99\x93\x84\x5A";
  uint32_t length = 0;
  ASSERT_EQ(ConvertText(13, text.data(), 13, text.data(), 37, 1252, length, 0, nullptr), 0u);
  EXPECT_EQ(length, 13u);
  EXPECT_EQ(text, "Hello, World!");
}

TEST_F(ConversionCacheTest, ThreadsMeetingNewPairsTogether) {
  // Creation is serialised inside the cache, so the fake sees one caller at a
  // time; table conversions make no Client Access calls at all.
  const std::array<uint32_t, 4> kTargets = {1250, 273, 1141, 37};
  fake_.AddSingleByteConverter(37, 273, XorTable());
  fake_.AddSingleByteConverter(37, 1141, XorTable());
  fake_.AddSingleByteConverter(37, 37, XorTable());
  std::vector<std::thread> threads;
  std::array<std::string, 8> results;
  for (size_t t = 0; t < results.size(); ++t) {
    threads.emplace_back([&results, &kTargets, t] {
      for (int round = 0; round < 50; ++round) {
        char out[2] = {};
        uint32_t length = 0;
        ConvertText(2, "\xC1\xC2", 2, out, 37, kTargets[t % kTargets.size()], length, 0, nullptr);
        results[t].assign(out, length);
      }
    });
  }
  for (std::thread& t : threads) t.join();
  for (const std::string& r : results) EXPECT_EQ(r, "\x94\x97");
  EXPECT_EQ(ConversionCount(), 10);
  EXPECT_EQ(fake_.CallCount("cwbNL_CreateConverter"), 4);
}

TEST_F(ConversionCacheTest, CacheSizeIsBounded) {
  int32_t created = ConversionCount();
  uint32_t code = 0;
  for (uint32_t target = 2000; created < 1024; ++target, ++created) {
    Convert("a", 1, 37, target, nullptr, &code);
  }
  EXPECT_EQ(ConversionCount(), 1024);
  EXPECT_THROW(Convert("a", 1, 37, 9999, nullptr, &code), EDriverError);
  EXPECT_EQ(Convert("\xC1", 1, 37, 1252), "A") << "existing pairs keep working";
}

TEST(ConversionCacheBindingTest, InitialTablesBuiltAtLoadWithoutHandler) {
  FakeClientAccess fake;  // only 37 <-> 1252 are known to this fake
  LoadClientAccess(fake);
  EXPECT_EQ(fake.CallCount("cwbNL_CreateConverter"), 6);
  EXPECT_EQ(fake.CallCount("cwbNL_Convert"), 2 * 256);
  EXPECT_EQ(fake.CallCount("cwbNL_DeleteConverter"), 2);
  EXPECT_EQ(ConversionCount(), 6);
  EXPECT_NE(ConversionTable(0), nullptr);
  EXPECT_NE(ConversionTable(1), nullptr);
  EXPECT_EQ(ConversionTable(2), nullptr) << "273 -> 1252 could not be built";
  EXPECT_FALSE(BindingFailed());
}

TEST(ConversionCacheBindingTest, SingleByteSet) {
  for (uint32_t ccsid : {37u, 273u, 277u, 278u, 280u, 284u, 285u, 297u, 500u, 850u, 871u, 1140u,
                         1145u, 1149u, 1250u, 1252u}) {
    EXPECT_TRUE(IsSingleByteCcsid(ccsid)) << ccsid;
  }
  for (uint32_t ccsid : {0u, 819u, 930u, 932u, 1139u, 1150u, 1200u, 1208u, 1251u, 65535u}) {
    EXPECT_FALSE(IsSingleByteCcsid(ccsid)) << ccsid;
  }
}

}  // namespace
}  // namespace dbx::ClientAccess
