// The catalog statements of the metadata object: the result column names
// and the five statements over the server's catalog files, each assembled
// from its fixed text and the filter conditions in their fixed order.
//
// Every routine here is pure: the values passed in are conditions already
// made by QuoteLiteral / AppendListItem (metadata_text.h), and the
// statements are written with "." after QSYS and QSYS2; ApplyNameSeparator
// gives them the system-naming form.
#ifndef DBX_METADATA_CATALOG_QUERIES_H_
#define DBX_METADATA_CATALOG_QUERIES_H_

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

namespace dbx {

// The host framework's names of the metadata result columns, by position.
inline constexpr std::array<std::string_view, 5> kTableColumnNames = {
    "RECNO", "CATALOG_NAME", "SCHEMA_NAME", "TABLE_NAME", "TABLE_TYPE"};
inline constexpr std::array<std::string_view, 14> kColumnColumnNames = {
    "RECNO",           "CATALOG_NAME",     "SCHEMA_NAME",     "TABLE_NAME",      "COLUMN_NAME",
    "COLUMN_POSITION", "COLUMN_TYPE",      "COLUMN_DATATYPE", "COLUMN_TYPENAME", "COLUMN_SUBTYPE",
    "COLUMN_LENGTH",   "COLUMN_PRECISION", "COLUMN_SCALE",    "COLUMN_NULLABLE"};
inline constexpr std::array<std::string_view, 11> kIndexColumnNames = {
    "RECNO",           "CATALOG_NAME", "SCHEMA_NAME", "TABLE_NAME", "INDEX_NAME", "COLUMN_NAME",
    "COLUMN_POSITION", "PKEY_NAME",    "INDEX_TYPE",  "SORT_ORDER", "FILTER"};
inline constexpr std::array<std::string_view, 7> kProcedureColumnNames = {
    "RECNO", "CATALOG_NAME", "SCHEMA_NAME", "PROC_NAME", "PROC_TYPE", "IN_PARAMS", "OUT_PARAMS"};
inline constexpr std::array<std::string_view, 15> kProcedureParamColumnNames = {
    "RECNO",          "CATALOG_NAME",    "SCHEMA_NAME",    "PROC_NAME",      "PARAM_NAME",
    "PARAM_POSITION", "PARAM_TYPE",      "PARAM_DATATYPE", "PARAM_TYPENAME", "PARAM_SUBTYPE",
    "PARAM_LENGTH",   "PARAM_PRECISION", "PARAM_SCALE",    "PARAM_NULLABLE", "ORD"};

// Where the libraries searched by a query come from when it names none.
struct SchemaSources {
  bool sys_naming = false;
  std::string_view meta_schema;            // the metadata object's option 1
  std::span<const std::string> libraries;  // LIBS, as the connection expanded it
  std::string_view role_name;              // ROLENAME
  std::string_view user_name;              // the signed-on user
};

// The schema condition of a query for `schema` (already normalised): the
// schema itself; else, under SQL naming, the metadata schema; else the
// library list (each non-empty entry upper-cased and quoted, in list order);
// else the role name; else the user name. The role name is normalised (a
// quoted role keeps its case, any other is upper-cased) and the user name
// upper-cased, as the host stores profiles and libraries.
[[nodiscard]] std::string ResolveSchemaList(std::string_view schema, const SchemaSources& sources);

// The schema that needs no qualification in fully quoted names: the
// metadata schema, else the role name, else the user name (normalised as in
// ResolveSchemaList).
[[nodiscard]] std::string CurrentSchemaOf(const SchemaSources& sources);

// Type masks: only the low 8 bits are tested, and a mask is 0 only when all
// of its 32 bits are. A table mask that asks for no type (0, 8) lists every
// file but the indexes.
[[nodiscard]] std::string TablesStatement(std::string_view schema_condition,
                                          std::string_view table_condition, uint32_t mask);
[[nodiscard]] std::string ColumnsStatement(std::string_view schema_condition,
                                           std::string_view table_condition,
                                           std::string_view column_condition);
// The primary-key part (mask bit 4 or mask 0: the keys of the matching
// files that are not indexes) and the index part (the indexes over the
// matching files). The index part reads each index's uniqueness from the
// index's own catalog row, that of its keyed access path; the uniqueness
// list of the mask filters on it.
[[nodiscard]] std::string IndicesStatement(std::string_view schema_condition,
                                           std::string_view table_condition, uint32_t mask);
[[nodiscard]] std::string ProceduresStatement(std::string_view schema_condition,
                                              std::string_view procedure_condition, uint32_t mask);
// Rows ordered by the position of the routine's schema in the schema
// condition (column ORD), then by parameter number. A routine without
// parameters gives one row whose parameter columns are NULL.
[[nodiscard]] std::string ProcedureParamsStatement(std::string_view schema_condition,
                                                   std::string_view procedure_condition,
                                                   std::string_view parameter_condition);

// `statement` with "QSYS." and "QSYS2." outside literals written with
// `separator` in place of the period (no change for ".").
[[nodiscard]] std::string ApplyNameSeparator(std::string_view statement,
                                             std::string_view separator);

}  // namespace dbx

#endif  // DBX_METADATA_CATALOG_QUERIES_H_
