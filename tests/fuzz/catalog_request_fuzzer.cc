// Catalog request texts ("CATALOG kind Keyword(value) ..."): the request
// kind, every attribute the command reads, the kind table and the file type
// and attribute numbers over any text. A value never holds ")" and is
// trimmed.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "statements/command_catalog.h"
#include "statements/command_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  (void)dbx::ClassifyRequest(text);
  static constexpr std::string_view kKeywords[] = {
      "Retrieve", "Library",   "File",           "Field",       "FileType",
      "FileAttr", "Member",    "LongFile",       "PrimaryKeyFile", "ForeignKeyFile",
      "Index",    "Procedure", "Parameter",      "Record",      ""};
  for (std::string_view keyword : kKeywords) {
    const auto value = dbx::GetCatalogAttribute(text, keyword);
    if (!value) continue;
    DBX_FUZZ_CHECK(value->find(')') == std::string::npos, text, *value);
    if (!value->empty()) {
      DBX_FUZZ_CHECK(static_cast<unsigned char>(value->front()) > 32 &&
                         static_cast<unsigned char>(value->back()) > 32,
                     text, *value);
    }
    (void)dbx::FindCatalogKind(*value);
    const uint16_t type = dbx::CatalogFileType(*value);
    const uint16_t attr = dbx::CatalogFileAttr(*value);
    DBX_FUZZ_CHECK(type >= 1 && type <= 3 && attr >= 1 && attr <= 5, text);
  }
  // The keyword itself can be any text too.
  const size_t half = size / 2;
  (void)dbx::GetCatalogAttribute(text.substr(half), text.substr(0, half));
  return 0;
}
