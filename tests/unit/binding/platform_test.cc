#include <gtest/gtest.h>

#include <string>
#include <utility>
#include <vector>

#include "platform/loader.h"
#include "platform/message_box.h"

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
