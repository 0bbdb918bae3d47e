// The catalog request language of a command: a statement text that begins
// with CATALOG names the kind of catalog information to retrieve and the
// names that restrict it, each as Keyword(value), e.g.
//   CATALOG library Retrieve(library) Library(QGPL)
//   CATALOG fields Retrieve(Field) Library(MYLIB) File(ORDERS) Field(*ALL)
// Everything else in the text is ignored. The command's PrepareCatalogRequest
// (command_catalog.cc) applies the attributes to the catalog request and runs
// the catalog function; the routines here are the pure parts of it.
#ifndef DBX_STATEMENTS_COMMAND_CATALOG_H_
#define DBX_STATEMENTS_COMMAND_CATALOG_H_

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "binding/client_access.h"

namespace dbx {

// The value of attribute `keyword` in `text`: the first occurrence of the
// keyword (upper-cased, trimmed) followed by "(" in the upper-cased text,
// then the text as written up to the next ")", trimmed of characters with
// codes of 32 or less. No ")" after it, or no occurrence: nullopt.
// The match is a plain substring search, so the pattern FILE( also occurs at
// the end of LongFile(, PrimaryKeyFile( and ForeignKeyFile(: the first of
// these supplies the File value when no plain File attribute stands before
// it. Values cannot contain ")"; there is no quoting.
[[nodiscard]] std::optional<std::string> GetCatalogAttribute(std::string_view text,
                                                             std::string_view keyword);

// The file type number of a FileType value: *D... 3 (data), *S... 2
// (source), anything else (also a value without the leading *) 1.
[[nodiscard]] uint16_t CatalogFileType(std::string_view value) noexcept;

// The file attribute number of a FileAttr value: *L 3 (logical), *P 2
// (physical), *T 4 (table), *V 5 (view), anything else 1. Letters are
// compared exactly (upper case).
[[nodiscard]] uint16_t CatalogFileAttr(std::string_view value) noexcept;

// One kind of catalog information: the Retrieve value (upper case), the
// Client Access catalog function and the information mask passed to it.
struct CatalogKind {
  std::string_view name;
  int32_t entry;  // ClientAccess::kEntry_cwbDB_Retrieve...Information
  uint32_t mask;
};

// The twelve kinds, in the order they are compared.
[[nodiscard]] std::span<const CatalogKind> CatalogKinds() noexcept;

// The kind of a Retrieve value (compared without regard to case), or null
// for a value that names none.
[[nodiscard]] const CatalogKind* FindCatalogKind(std::string_view retrieve) noexcept;

}  // namespace dbx

#endif  // DBX_STATEMENTS_COMMAND_CATALOG_H_
