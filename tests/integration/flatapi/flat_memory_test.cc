// Memory of a long-running flat caller: commands that fetched keep no more
// than what they fetched, and a caller that frees its commands with CmdFree
// runs at flat memory. Measured as the process's resident set; not under
// the address sanitizer, whose quarantine keeps freed memory resident.
#include <gtest/gtest.h>

#include <unistd.h>

#include <cstdio>
#include <string>
#include <vector>

#include "flat_sim_host.h"

namespace dbx::flat_test {
namespace {

#if defined(__SANITIZE_ADDRESS__)
constexpr bool kSanitized = true;
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
constexpr bool kSanitized = true;
#else
constexpr bool kSanitized = false;
#endif
#else
constexpr bool kSanitized = false;
#endif

// The resident set of this process in bytes (0 when it cannot be read).
size_t ResidentBytes() {
  FILE* statm = std::fopen("/proc/self/statm", "r");
  if (statm == nullptr) return 0;
  unsigned long size = 0, resident = 0;
  const int read = std::fscanf(statm, "%lu %lu", &size, &resident);
  std::fclose(statm);
  if (read != 2) return 0;
  return static_cast<size_t>(resident) * static_cast<size_t>(sysconf(_SC_PAGESIZE));
}

constexpr size_t kMiB = 1024 * 1024;

class FlatMemorySimTest : public FlatSimTest {
 protected:
  void SetUp() override {
    if (kSanitized) GTEST_SKIP() << "resident memory means nothing under the address sanitizer";
    FlatSimTest::SetUp();
    if (IsSkipped() || HasFatalFailure()) return;
    Exec("CREATE TABLE " + Table("T") + " (ID INTEGER)");
    Exec("INSERT INTO " + Table("T") + " VALUES (1), (2), (3)");
    query_ = "SELECT ID FROM " + Table("T");
  }
  // One command that prepares, executes and reads the query to its end.
  int32_t QueryOnce() {
    int32_t command = -1;
    EXPECT_EQ(ConGetCommand(connection_, &command), DBXERR_NONE);
    EXPECT_EQ(CmdPrepare(command, query_.c_str(), 0, nullptr), DBXERR_NONE)
        << ConnError(connection_);
    int32_t cursor = -1;
    EXPECT_EQ(CmdExecute(command, &cursor), DBXERR_NONE) << ConnError(connection_);
    EXPECT_EQ(Column1(cursor).size(), 3u);
    return command;
  }
  std::string query_;
};

// Each kept command holds its statement, its descriptors and the three
// rows it read, not a block the size of the largest fetch (256 KiB of rows
// and 128 KiB of indicators for a one-column table).
TEST_F(FlatMemorySimTest, CommandsThatFetchedKeepOnlyWhatTheyRead) {
  constexpr int kCommands = 400;
  std::vector<int32_t> commands;
  for (int i = 0; i < 20; ++i) commands.push_back(QueryOnce());
  const size_t before = ResidentBytes();
  for (int i = 0; i < kCommands; ++i) commands.push_back(QueryOnce());
  const size_t after = ResidentBytes();
  ASSERT_GT(before, 0u);
  const size_t per_command = (after > before ? after - before : 0) / kCommands;
  EXPECT_LT(per_command, 48u * 1024) << "resident " << before / kMiB << " MiB before, "
                                     << after / kMiB << " MiB after " << kCommands << " commands";
  for (int32_t command : commands) EXPECT_EQ(CmdFree(command), DBXERR_NONE);
}

// A caller that frees every command it made stays at flat memory.
TEST_F(FlatMemorySimTest, FreeingEachCommandKeepsMemoryFlat) {
  for (int i = 0; i < 200; ++i) EXPECT_EQ(CmdFree(QueryOnce()), DBXERR_NONE);
  const size_t before = ResidentBytes();
  for (int i = 0; i < 2000; ++i) ASSERT_EQ(CmdFree(QueryOnce()), DBXERR_NONE);
  const size_t after = ResidentBytes();
  ASSERT_GT(before, 0u);
  EXPECT_LT(after, before + 4 * kMiB)
      << "resident " << before / kMiB << " MiB before, " << after / kMiB << " MiB after";
}

}  // namespace
}  // namespace dbx::flat_test
