#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/loader.h"
#include "platform/locale.h"
#include "platform/message_box.h"
#include "platform/mutex.h"

#if defined(_WIN32)
#include <windows.h>
#endif
#include <thread>

namespace dbx::platform {
namespace {

TEST(PlatformLibraryNameTest, MapsClientAccessNames) {
#if defined(_WIN32)
  EXPECT_EQ(PlatformLibraryName("cwbdb.dll"), "cwbdb.dll");
#else
  EXPECT_EQ(PlatformLibraryName("cwbdb.dll"), "libcwbdb.so");
  EXPECT_EQ(PlatformLibraryName("cwbsoapi.dll"), "libcwbsoapi.so");
  EXPECT_EQ(PlatformLibraryName("CWBSV.DLL"), "libCWBSV.so");
  EXPECT_EQ(PlatformLibraryName("cwbxx"), "libcwbxx.so");
#endif
}

#if !defined(_WIN32)
TEST(SystemLoaderTest, LoadsLooksUpAndFrees) {
  Loader& loader = SystemLoader();
  EXPECT_EQ(loader.Load("libcwbdoesnotexist.so"), nullptr);
  LibraryHandle libc = loader.Load("libc.so.6");
  ASSERT_NE(libc, nullptr);
  EXPECT_NE(loader.Lookup(libc, "strlen"), nullptr);
  EXPECT_EQ(loader.Lookup(libc, "cwbDB_NoSuchEntry"), nullptr);
  loader.Free(libc);
}

TEST(MessageBoxTest, WritesCaptionAndTextAsOneLineEach) {
  ::testing::internal::CaptureStderr();
  ShowMessageBox("Failed to bind to Client Access Libraries", "a not found,b\r\nmissing\rc");
  EXPECT_EQ(::testing::internal::GetCapturedStderr(),
            "Failed to bind to Client Access Libraries\na not found,b missing c\n");
}
#endif

#if defined(_WIN32)
TEST(SystemLoaderTest, LoadsLooksUpAndFreesWindowsLibraries) {
  Loader& loader = SystemLoader();
  // An absent library is no error dialog, only a null handle.
  EXPECT_EQ(loader.Load("cwbdoesnotexist.dll"), nullptr);
  LibraryHandle kernel = loader.Load("kernel32.dll");
  ASSERT_NE(kernel, nullptr);
  EXPECT_NE(loader.Lookup(kernel, "GetProcAddress"), nullptr);
  EXPECT_EQ(loader.Lookup(kernel, "cwbDB_NoSuchEntry"), nullptr);
  loader.Free(kernel);
}

// The user's locale setting, changed for the test and put back.
class UserDecimalTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_GT(GetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_, sizeof saved_), 0);
  }
  void TearDown() override { SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, saved_); }
  char saved_[8] = {};
};

TEST_F(UserDecimalTest, SeparatorFollowsTheUserSetting) {
  ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, ","));
  EXPECT_EQ(UserDecimalSeparator(), ',');
  ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, "."));
  EXPECT_EQ(UserDecimalSeparator(), '.');
  // A separator of more than one character has no one-byte form.
  ASSERT_TRUE(SetLocaleInfoA(LOCALE_USER_DEFAULT, LOCALE_SDECIMAL, "::"));
  EXPECT_EQ(UserDecimalSeparator(), '.');
}
#else
TEST(UserDecimalTest, TheCLocaleWritesAPoint) { EXPECT_EQ(UserDecimalSeparator(), '.'); }
#endif

TEST(MutexTest, SerialisesIncrementsFromSeveralThreads) {
  static Mutex mu;  // constant-initialised, as the library's own are
  static int64_t counter = 0;
  std::vector<std::thread> threads;
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([] {
      for (int i = 0; i < 20000; ++i) {
        MutexLock hold(&mu);
        ++counter;
      }
    });
  }
  for (std::thread& t : threads) t.join();
  EXPECT_EQ(counter, 80000);
}

TEST(MessageBoxTest, SinkReplacesTheBox) {
  std::vector<std::pair<std::string, std::string>> shown;
  SetMessageBoxSinkForTesting([&shown](std::string_view caption, std::string_view text) {
    shown.emplace_back(caption, text);
  });
  ShowMessageBox("Info", "text");
  SetMessageBoxSinkForTesting(nullptr);
  ASSERT_EQ(shown.size(), 1u);
  EXPECT_EQ(shown[0].first, "Info");
  EXPECT_EQ(shown[0].second, "text");
}

}  // namespace
}  // namespace dbx::platform
