// Every entry declared in include/cwb/cwb.h is exported by the library of its
// family, and the three libraries the driver only looks up are loadable.
#include <dlfcn.h>
#include <gtest/gtest.h>

#include <cctype>
#include <fstream>
#include <map>
#include <regex>
#include <sstream>
#include <string>

namespace {

// Tests the built shared libraries against the header: the header is read as text, a regular
// expression picks out the declared entry names, and dlsym looks each one up. LibraryFor ties the
// two together by turning the capitals after "cwb" into a file name, so cwbDB_Fetch leads to
// libcwbdb.so.
std::string LibraryFor(const std::string& entry) {
  std::string family = entry.substr(3, entry.find('_') - 3);  // "DB" of cwbDB_...
  for (char& c : family) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return std::string(CWBSIM_LIBRARY_DIR) + "/libcwb" + family + ".so";
}

TEST(Exports, EveryDeclaredEntryIsExportedByItsLibrary) {
  std::ifstream in(CWB_HEADER_PATH);
  ASSERT_TRUE(in) << CWB_HEADER_PATH;
  std::stringstream ss;
  ss << in.rdbuf();
  const std::string header = ss.str();
  const std::regex decl(R"(CWB_EXPORT\s+cwb_RC\s+CWB_API\s+(cwb[A-Z]{2}_\w+)\s*\()");
  std::map<std::string, void*> libs;
  int count = 0;
  for (auto it = std::sregex_iterator(header.begin(), header.end(), decl);
       it != std::sregex_iterator(); ++it) {
    const std::string name = (*it)[1];
    const std::string lib = LibraryFor(name);
    // Opens a library at its first entry and keeps the handle for later ones; a failed open is
    // stored as null, which the next line catches.
    if (!libs.count(lib)) libs[lib] = dlopen(lib.c_str(), RTLD_NOW | RTLD_LOCAL);
    ASSERT_NE(libs[lib], nullptr) << lib << ": " << dlerror();
    EXPECT_NE(dlsym(libs[lib], name.c_str()), nullptr) << name << " missing from " << lib;
    ++count;
  }
  // If the pattern matched nothing, the loop would pass unnoticed. The exact count prevents that
  // and has to change with the number of declared entries.
  EXPECT_EQ(count, 144);
  for (auto& [name, h] : libs) dlclose(h);
}

TEST(Exports, LookedUpOnlyLibrariesLoad) {
  for (const char* lib : {"obj", "rc", "soapi"}) {
    const std::string path = std::string(CWBSIM_LIBRARY_DIR) + "/libcwb" + lib + ".so";
    void* h = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL);
    EXPECT_NE(h, nullptr) << path << ": " << dlerror();
    if (h != nullptr) dlclose(h);
  }
}

}  // namespace
