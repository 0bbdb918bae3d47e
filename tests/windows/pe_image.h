// A reader of the tables of a Windows PE image (DLL or program), 32- or
// 64-bit: the names it exports and what it imports from which DLL. Reads the
// file as bytes, so it works on any image whatever the running platform.
#ifndef DBX_TESTS_WINDOWS_PE_IMAGE_H_
#define DBX_TESTS_WINDOWS_PE_IMAGE_H_

#include <cstdint>
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

namespace dbx::pe {

struct PeTables {
  bool is_64bit = false;
  // The export directory's own name for the image ("dbexptarn.dll").
  std::string dll_name;
  std::set<std::string> exported_names;
  uint32_t exported_ordinals_without_name = 0;
  // Imported DLL name as written in the image -> the function names taken
  // from it (ordinal imports as "#<n>").
  std::map<std::string, std::set<std::string>> imports;
  // Whether the image has a delay-load import directory (whose DLLs the
  // table above does not list).
  bool has_delay_imports = false;
};

// Reads the file at `path`. nullopt, with the reason in *error, when it is
// no PE image or its tables point outside the file.
std::optional<PeTables> ReadPeTables(const std::string& path, std::string* error);

}  // namespace dbx::pe

#endif  // DBX_TESTS_WINDOWS_PE_IMAGE_H_
