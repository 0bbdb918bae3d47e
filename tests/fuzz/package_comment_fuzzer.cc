// The package comment /* PKG = lib.package */ of a statement text, and the
// request kind, over any text: the names found are trimmed, upper-cased
// and come from inside the comment's window.
#include <cstdint>
#include <string>
#include <string_view>

#include "fuzz_support.h"
#include "statements/command_text.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const dbx::PackageComment package = dbx::ParsePackageComment(text);
  for (const std::string* part : {&package.library, &package.name}) {
    DBX_FUZZ_CHECK(part->size() <= 40, text, *part);
    for (char c : *part) DBX_FUZZ_CHECK(!(c >= 'a' && c <= 'z'), text, *part);
    if (!part->empty()) {
      DBX_FUZZ_CHECK(static_cast<unsigned char>(part->front()) > 32 &&
                         static_cast<unsigned char>(part->back()) > 32,
                     text, *part);
    }
  }
  if (!package.name.empty() || !package.library.empty()) {
    DBX_FUZZ_CHECK(text.find("/*") != std::string_view::npos, text);
  }
  (void)dbx::ClassifyRequest(text);
  return 0;
}
