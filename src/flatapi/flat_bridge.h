// How the flat exports reach the operations of the command and the metadata
// object that are not part of the host interfaces: the command's
// ReadParameter, the metadata object's catalog queries and its current
// cursor, and the metadata cursor's GetRowType.
//
// Each call is resolved when this file is compiled: where the object offers
// the operation, the export calls it; where this build of the object does
// not (yet) offer it, the export answers as documented below instead of
// failing to build. Nothing here keeps state.
#ifndef DBX_FLATAPI_FLAT_BRIDGE_H_
#define DBX_FLATAPI_FLAT_BRIDGE_H_

#include <cstdint>
#include <cstring>
#include <vector>

#include "dbexptarn/dbxtypes.h"
#include "flatapi/flat_tables.h"
#include "metadata/metadata.h"
#include "statements/command.h"
#include "statements/cursor.h"

namespace dbx::flat {

// ReadParameter(number from 1, child, field type, value, length, is_null) of
// the command. Without the command's own operation, its steps over
// ReadValue: 9 for a number outside the markers or an input-only marker;
// a value longer than `length` is read into a cleared scratch area of which
// the first `length` bytes are copied. Raises what ReadValue raises.
template <class Command = TTarnSQLCommand>
SQLResult ReadParameter(Command& command, uint16_t number, uint16_t child, uint16_t field_type,
                        void* value, int32_t length, int32_t* is_null) {
  if constexpr (requires {
                  command.ReadParameter(number, child, field_type, value, length, is_null);
                }) {
    return command.ReadParameter(number, child, field_type, value, length, is_null);
  } else {
    (void)command.GetConnection();
    if (number == 0 || number > command.ParamCount() || number > command.Params().Count()) {
      return DBXERR_INVALIDPARAM;
    }
    TColumnParam& descriptor = command.Params()[number - 1u];
    if (descriptor.Direction == 1) return DBXERR_INVALIDPARAM;  // input only
    const int32_t needed = static_cast<int32_t>(descriptor.HostLength);
    if (needed <= length) return command.ReadValue(field_type, descriptor, is_null, value);
    // Cleared, so that bytes ReadValue does not write never carry old memory.
    std::vector<uint8_t> scratch(static_cast<size_t>(needed), 0);
    const SQLResult result = command.ReadValue(field_type, descriptor, is_null, scratch.data());
    if (length > 0) std::memcpy(value, scratch.data(), static_cast<size_t>(length));
    return result;
  }
}

// The metadata object's query of MetOpenSchema `kind` (0 to 5). On success
// the record's open result is the object's current cursor, with one
// reference taken. Raises ETarnInvalidConnection without a connection.
// Without the catalog queries in this build of the object: 5.
template <class MetaData = TTarnSQLMetaData>
SQLResult OpenSchema(MetaData& object, FlatMetaData* record, int32_t kind, const char* catalog,
                     const char* schema, const char* name, const char* second, uint32_t mask) {
  (void)object.GetConnection();
  if constexpr (requires {
                  object.QueryTables(catalog, schema, name, mask);
                  object.QueryColumns(catalog, schema, name, second, mask);
                  object.QueryProcedures(catalog, schema, name, mask);
                  object.QueryProcedureParams(catalog, schema, name, second);
                  object.QueryIndices(catalog, schema, name, mask);
                  object.CurrentCursor();
                  object.CurrentCursor()->GetRowType(nullptr, nullptr, nullptr);
                }) {
    SQLResult result = DBXERR_INVALIDHNDL;
    switch (kind) {
      case 0:
        result = object.QueryTables(catalog, schema, name, mask);
        break;
      case 1:
        result = object.QueryColumns(catalog, schema, name, second, mask);
        break;
      case 2:
        result = object.QueryProcedures(catalog, schema, name, mask);
        break;
      case 3:
        result = object.QueryProcedureParams(catalog, schema, name, second);
        break;
      default:  // 4 and 5
        result = object.QueryIndices(catalog, schema, name, mask);
        break;
    }
    if (result != DBXERR_NONE) return result;
    auto* cursor = object.CurrentCursor();
    if (cursor != nullptr) {
      using Cursor = std::remove_pointer_t<decltype(cursor)>;
      cursor->AddRef();
      record->open_result = cursor;
      record->row_type = [](TTarnSQLCursor* c, uint16_t* type, uint16_t* subtype,
                            int32_t* is_null) -> SQLResult {
        return static_cast<Cursor*>(c)->GetRowType(type, subtype, is_null);
      };
    }
    return DBXERR_NONE;
  } else {
    (void)catalog, (void)schema, (void)name, (void)second, (void)mask, (void)record, (void)kind;
    return DBXERR_NOTSUPPORTED;
  }
}

}  // namespace dbx::flat

#endif  // DBX_FLATAPI_FLAT_BRIDGE_H_
