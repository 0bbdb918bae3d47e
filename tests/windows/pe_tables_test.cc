// The driver DLL as a Windows host's loader sees it: its export table holds
// exactly the promised names, undecorated, and it imports nothing beyond the
// system DLLs and Client Access, and no function that ends the process.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>

#include "pe_image.h"

namespace dbx::pe {
namespace {

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

std::string ReadWhole(const char* path) {
  std::ifstream in(path);
  std::stringstream text;
  text << in.rdbuf();
  return text.str();
}

// The names of src/exports.txt, the list the module-definition file is made
// from (one name a line, # comments).
std::set<std::string> ExportListNames() {
  std::set<std::string> names;
  std::istringstream lines(ReadWhole(DBX_EXPORT_LIST));
  std::string line;
  while (std::getline(lines, line)) {
    line.erase(std::remove_if(line.begin(), line.end(),
                              [](unsigned char c) { return std::isspace(c) != 0; }),
               line.end());
    if (!line.empty() && line[0] != '#') names.insert(line);
  }
  return names;
}

// The functions the flat header declares with the driver's calling convention.
std::set<std::string> FlatHeaderNames() {
  std::set<std::string> names;
  static const std::regex kDeclaration(R"(DBXAPI\s+(\w+)\s*\()");
  const std::string text = ReadWhole(DBX_FLAT_HEADER);
  for (std::sregex_iterator it(text.begin(), text.end(), kDeclaration), end; it != end; ++it) {
    names.insert((*it)[1]);
  }
  return names;
}

class DriverImageTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string error;
    auto tables = ReadPeTables(DBX_DRIVER_DLL, &error);
    ASSERT_TRUE(tables.has_value()) << DBX_DRIVER_DLL << ": " << error;
    tables_ = *tables;
  }
  PeTables tables_;
};

TEST_F(DriverImageTest, IsBuiltForThisArchitecture) {
  EXPECT_EQ(tables_.is_64bit, sizeof(void*) == 8);
  EXPECT_EQ(Lower(tables_.dll_name), "dbexptarn.dll");
}

TEST_F(DriverImageTest, ExportsExactlyTheListedNamesUndecorated) {
  const std::set<std::string> listed = ExportListNames();
  ASSERT_TRUE(listed.count("getSQLDriverTARN"));
  ASSERT_GE(listed.size(), 53u) << "getSQLDriverTARN and the 52 flat functions at least";

  // The list and the flat header promise the same functions.
  std::set<std::string> declared = FlatHeaderNames();
  declared.insert("getSQLDriverTARN");
  EXPECT_EQ(declared, listed);

  EXPECT_EQ(tables_.exported_names, listed);
  EXPECT_EQ(tables_.exported_ordinals_without_name, 0u);
  for (const std::string& name : tables_.exported_names) {
    // __stdcall decoration ("_ConInit@8") or a C++ name would not be found
    // by a host that asks for the plain name.
    EXPECT_EQ(name.find('@'), std::string::npos) << name;
    EXPECT_NE(name.front(), '_') << name;
    EXPECT_NE(name.front(), '?') << name;
  }
}

TEST_F(DriverImageTest, ImportsOnlySystemLibrariesAndClientAccess) {
  // What the Windows C runtime and the driver's platform layer use; the
  // Client Access libraries are loaded by name at run time, not imported.
  const std::set<std::string> system = {"kernel32.dll", "user32.dll", "msvcrt.dll",
                                        "advapi32.dll", "ntdll.dll"};
  EXPECT_FALSE(tables_.has_delay_imports);
  ASSERT_FALSE(tables_.imports.empty());
  for (const auto& [dll, functions] : tables_.imports) {
    const std::string name = Lower(dll);
    const bool client_access = name.rfind("cwb", 0) == 0;
    EXPECT_TRUE(system.count(name) || client_access)
        << dll << " is neither a system library nor Client Access (the C++ runtime and "
                  "winpthread must be linked in)";
  }
}

TEST_F(DriverImageTest, ImportsNoFunctionThatEndsTheProcess) {
  const std::set<std::string> forbidden = {"exit",       "_exit",  "_Exit",   "quick_exit",
                                           "abort",      "_amsg_exit", "_assert", "_wassert",
                                           "ExitProcess", "TerminateProcess", "FatalExit",
                                           "FatalAppExitA", "_cexit", "_c_exit"};
  for (const auto& [dll, functions] : tables_.imports) {
    for (const std::string& f : functions) {
      EXPECT_FALSE(forbidden.count(f)) << "the driver imports " << f << " from " << dll;
    }
  }
}

TEST(PeReaderTest, RefusesWhatIsNoImage) {
  std::string error;
  EXPECT_FALSE(ReadPeTables(DBX_EXPORT_LIST, &error).has_value());
  EXPECT_EQ(error, "no PE signature");
  EXPECT_FALSE(ReadPeTables("no such file.dll", &error).has_value());
}

}  // namespace
}  // namespace dbx::pe
