// Catalog requests: the attributes of a CATALOG text applied to the catalog
// request handle, the catalog function run, and the returned rows described
// as a result set. The rows come with the catalog call itself, so execute
// opens no server cursor and the first next takes them as the only block.
#include "statements/command_catalog.h"

#include <array>

#include "binding/error_handler.h"
#include "statements/command.h"

namespace dbx {

namespace CA = ClientAccess;

namespace {

constexpr char Upper(char c) noexcept { return c >= 'a' && c <= 'z' ? c - ('a' - 'A') : c; }

constexpr bool IsTrimmed(char c) noexcept { return static_cast<unsigned char>(c) <= 32; }

std::string_view Trim(std::string_view s) noexcept {
  while (!s.empty() && IsTrimmed(s.front())) s.remove_prefix(1);
  while (!s.empty() && IsTrimmed(s.back())) s.remove_suffix(1);
  return s;
}

std::string UpperCase(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = Upper(c);
  return out;
}

bool EqualsUpper(std::string_view a, std::string_view upper) noexcept {
  if (a.size() != upper.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (Upper(a[i]) != upper[i]) return false;
  }
  return true;
}

using TextSetter = uint32_t (*)(cwb_Handle, const char*, cwb_Handle, TCustomcwbErrorHandler*);
using NumberSetter = uint32_t (*)(cwb_Handle, uint16_t, cwb_Handle, TCustomcwbErrorHandler*);
using CatalogCall = uint32_t (*)(cwb_Handle, uint32_t, cwb_Handle, TCustomcwbErrorHandler*);

// The name attributes, in the order they are applied.
struct TextAttribute {
  std::string_view keyword;
  TextSetter set;
};
constexpr std::array<TextAttribute, 12> kTextAttributes = {{
    {"Library", &CA::cwbDB_SetLibraryNameA},
    {"Package", &CA::cwbDB_SetPackageNameA},
    {"Member", &CA::cwbDB_SetMemberNameA},
    {"Field", &CA::cwbDB_SetFieldNameA},
    {"File", &CA::cwbDB_SetFileNameA},
    {"PrimaryKeyFile", &CA::cwbDB_SetPrimaryKeyFileNameA},
    {"PrimaryKeyLib", &CA::cwbDB_SetPrimaryKeyLibNameA},
    {"ForeignKeyFile", &CA::cwbDB_SetForeignKeyFileNameA},
    {"ForeignKeyLib", &CA::cwbDB_SetForeignKeyLibNameA},
    {"Format", &CA::cwbDB_SetFormatNameA},
    {"LongFile", &CA::cwbDB_SetLongFileNameA},
    {"RDB", &CA::cwbDB_SetRDBNameA},
}};

struct KindCall {
  CatalogKind kind;
  CatalogCall call;
};
constexpr std::array<KindCall, 12> kKinds = {{
    {{"SQLPACKAGE", CA::kEntry_cwbDB_RetrieveSQLPackageInformation, 0x07000000u},
     &CA::cwbDB_RetrieveSQLPackageInformation},
    {{"LIBRARY", CA::kEntry_cwbDB_RetrieveLibraryInformation, 0x07000000u},
     &CA::cwbDB_RetrieveLibraryInformation},
    {{"PACKAGESTATEMENT", CA::kEntry_cwbDB_RetrievePackageStatementInformation, 0x3F000000u},
     &CA::cwbDB_RetrievePackageStatementInformation},
    {{"PRIMARYKEY", CA::kEntry_cwbDB_RetrievePrimaryKeyInformation, 0x39000000u},
     &CA::cwbDB_RetrievePrimaryKeyInformation},
    {{"RDB", CA::kEntry_cwbDB_RetrieveRDBInformation, 0xFF1D0000u},
     &CA::cwbDB_RetrieveRDBInformation},
    {{"RECORDFORMAT", CA::kEntry_cwbDB_RetrieveRecordFormatInformation, 0x1F000000u},
     &CA::cwbDB_RetrieveRecordFormatInformation},
    {{"SPECIALCOLUMN", CA::kEntry_cwbDB_RetrieveSpecialColumnInformation, 0xFD000000u},
     &CA::cwbDB_RetrieveSpecialColumnInformation},
    {{"MEMBER", CA::kEntry_cwbDB_RetrieveMemberInformation, 0x0F000000u},
     &CA::cwbDB_RetrieveMemberInformation},
    {{"INDEX", CA::kEntry_cwbDB_RetrieveIndexInformation, 0xF7030000u},
     &CA::cwbDB_RetrieveIndexInformation},
    {{"FOREIGNKEY", CA::kEntry_cwbDB_RetrieveForeignKeyInformation, 0xD0070000u},
     &CA::cwbDB_RetrieveForeignKeyInformation},
    {{"FILE", CA::kEntry_cwbDB_RetrieveFileInformation, 0xFF000000u},
     &CA::cwbDB_RetrieveFileInformation},
    {{"FIELD", CA::kEntry_cwbDB_RetrieveFieldInformation, 0xF72F0000u},
     &CA::cwbDB_RetrieveFieldInformation},
}};

constexpr std::array<CatalogKind, kKinds.size()> KindTable() {
  std::array<CatalogKind, kKinds.size()> out{};
  for (size_t i = 0; i < kKinds.size(); ++i) out[i] = kKinds[i].kind;
  return out;
}
constexpr std::array<CatalogKind, kKinds.size()> kKindTable = KindTable();

const KindCall* FindKindCall(std::string_view retrieve) noexcept {
  for (const KindCall& k : kKinds) {
    if (EqualsUpper(retrieve, k.kind.name)) return &k;
  }
  return nullptr;
}

}  // namespace

std::optional<std::string> GetCatalogAttribute(std::string_view text, std::string_view keyword) {
  const std::string pattern = UpperCase(Trim(keyword)) + "(";
  const std::string upper = UpperCase(text);
  const size_t at = upper.find(pattern);
  if (at == std::string::npos) return std::nullopt;
  const size_t start = at + pattern.size();
  const size_t end = text.find(')', start);
  if (end == std::string_view::npos) return std::nullopt;
  return std::string(Trim(text.substr(start, end - start)));
}

uint16_t CatalogFileType(std::string_view value) noexcept {
  if (value.size() < 2 || value[0] != '*') return 1;
  if (value[1] == 'D') return 3;
  if (value[1] == 'S') return 2;
  return 1;
}

uint16_t CatalogFileAttr(std::string_view value) noexcept {
  if (value.size() < 2 || value[0] != '*') return 1;
  switch (value[1]) {
    case 'L':
      return 3;
    case 'P':
      return 2;
    case 'T':
      return 4;
    case 'V':
      return 5;
    default:
      return 1;
  }
}

std::span<const CatalogKind> CatalogKinds() noexcept { return kKindTable; }

const CatalogKind* FindCatalogKind(std::string_view retrieve) noexcept {
  const KindCall* k = FindKindCall(retrieve);
  return k != nullptr ? &kKindTable[static_cast<size_t>(k - kKinds.data())] : nullptr;
}

SQLResult TTarnSQLCommand::PrepareCatalogRequest() {
  const std::string& text = statement_text_;
  const std::optional<std::string> retrieve = GetCatalogAttribute(text, "Retrieve");
  if (!retrieve) return DBXERR_NOTSUPPORTED;
  // A kind the driver does not know would leave a request that no answer
  // has described, to fail later at execute: refused here instead.
  const KindCall* const kind = FindKindCall(*retrieve);
  if (kind == nullptr) return DBXERR_NOTSUPPORTED;

  TcwbDBErrorHandler* const handler = error_handler_.get();
  const cwb_Handle e = ErrorHandle();
  const cwb_Handle request = request_handle_;
  for (const TextAttribute& a : kTextAttributes) {
    if (const auto value = GetCatalogAttribute(text, a.keyword)) {
      a.set(request, value->c_str(), e, handler);
    }
  }
  if (const auto value = GetCatalogAttribute(text, "FileType")) {
    CA::cwbDB_SetFileType(request, CatalogFileType(*value), e, handler);
  }
  if (const auto value = GetCatalogAttribute(text, "FileAttr")) {
    CA::cwbDB_SetFileAttributes(request, CatalogFileAttr(*value), e, handler);
  }

  // The catalog function's answer fills the format and the row handles.
  CA::cwbDB_ReturnDataFormat(request, data_format_handle_, e, handler);
  CA::cwbDB_ReturnData(request, row_data_handle_, row_indicator_handle_, data_format_handle_, e,
                       handler);
  kind->call(request, kind->kind.mask, e, handler);

  uint32_t columns = 0;
  CA::cwbDB_GetColumnCount(data_format_handle_, &columns, e, handler);
  column_count_ = columns;
  DescribeColumns();
  return DBXERR_NONE;
}

}  // namespace dbx
