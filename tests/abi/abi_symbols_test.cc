// The driver library's dynamic symbol table: exactly the promised exports.
#include "abi_symbols.h"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace dbx::abi {
namespace {

// Symbols the static linker itself may define in any shared library.
const std::set<std::string> kLinkerSymbols = {
    "_init", "_fini", "_edata", "_end", "__bss_start", "_DYNAMIC", "_GLOBAL_OFFSET_TABLE_"};

TEST(ExportTableTest, ExportsGetSQLDriverTARNAndTheFlatFunctionsOnly) {
  std::set<std::string> expected = FlatHeaderNames();
  // The flat API's 52 functions and one extension, CmdFree.
  ASSERT_EQ(expected.size(), 53u) << "the flat header declares 53 functions";
  EXPECT_TRUE(expected.count("CmdFree"));
  expected.insert("getSQLDriverTARN");

  std::set<std::string> exported = LibrarySymbols("--defined-only");
  ASSERT_FALSE(exported.empty()) << "could not read the symbol table of " DBX_DRIVER_LIBRARY;
  for (const std::string& s : kLinkerSymbols) exported.erase(s);

  for (const std::string& name : expected) {
    EXPECT_TRUE(exported.count(name)) << name << " is not exported";
  }
  for (const std::string& name : exported) {
    EXPECT_TRUE(expected.count(name)) << name << " is exported but is no part of the interface";
  }
}

TEST(ExportTableTest, NeverEndsItsHost) {
  // A client library must not terminate the process that loaded it.
  const std::set<std::string> imported = LibrarySymbols("--undefined-only");
  ASSERT_FALSE(imported.empty());
  for (const char* forbidden : {"exit", "_exit", "_Exit", "quick_exit", "abort"}) {
    EXPECT_FALSE(imported.count(forbidden)) << "the library calls " << forbidden;
  }
}

}  // namespace
}  // namespace dbx::abi
