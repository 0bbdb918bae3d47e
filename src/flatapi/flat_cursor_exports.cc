// The flat API's cursor and metadata exports.
#include <string>
#include <string_view>

#include "dbexptarn/dbxflat.h"
#include "driver/connection.h"
#include "flatapi/flat_guard.h"
#include "flatapi/flat_tables.h"
#include "flatapi/flat_types.h"
#include "metadata/metadata.h"
#include "metadata/metadata_cursor.h"
#include "statements/command.h"
#include "statements/cursor.h"
#include "statements/value_decoders.h"

namespace dbx::flat {
namespace {

static_assert(kMaxBcdTextLength < static_cast<size_t>(DBXFLAT_DECIMAL_TEXT_SIZE),
              "every decimal text and its NUL fit the bound of the flat header");

// The cursor a cursor handle names; NoObject also for the handle of an
// execution without a result set.
TTarnSQLCursor& CursorOf(int32_t handle) {
  TTarnSQLCursor* cursor = Named(Tables().cursors, handle).cursor;
  if (cursor == nullptr) throw NoObject();
  return *cursor;
}

// Copies a column descriptor's text (its Name or TypeName): 8 for a column
// outside 1 to ColumnCount, nothing written then.
template <class Field>
SQLResult CopyColumnText(int32_t handle, int32_t column, char* buffer, int32_t max_length,
                         Field field) {
  TTarnSQLCommand* const command = CursorOf(handle).GetCommand();
  const uint16_t number = static_cast<uint16_t>(column);
  if (number == 0 || number > command->ColumnCount() || number > command->Columns().Count()) {
    return DBXERR_OUTOFRANGE;
  }
  if (buffer == nullptr) return DBXERR_INVALIDPARAM;
  CopyBounded(field(command->Columns()[number - 1u]), buffer, max_length);
  return DBXERR_NONE;
}

// A cursor getter of `handle`: 9 for a null value or is-null address (the
// cursor would write through them), else the cursor's `getter` of the column.
template <class Value, class Getter>
SQLResult ReadColumn(int32_t handle, int32_t column, Value* value, int32_t* is_null,
                     Getter getter) {
  TTarnSQLCursor& cursor = CursorOf(handle);
  if (value == nullptr || is_null == nullptr) return DBXERR_INVALIDPARAM;
  return (cursor.*getter)(static_cast<uint16_t>(column), value, is_null);
}

// The metadata record of a handle and its open result (NoObject for none).
FlatMetaData& MetaDataOf(int32_t handle) { return Named(Tables().metadata, handle); }

TTarnSQLMetaDataCursor& OpenResultOf(int32_t handle) {
  FlatMetaData& record = MetaDataOf(handle);
  if (record.open_result == nullptr) throw NoObject();
  return *record.open_result;
}

// MetOpenSchema's query of `kind` (0 to 5) on the record's object; on
// success the object's current cursor becomes the open result, with the
// record's reference. Raises ETarnInvalidConnection without a connection and
// whatever the query raises after its preparation.
SQLResult OpenSchema(FlatMetaData& record, int32_t kind, std::string_view catalog,
                     std::string_view schema, std::string_view name, std::string_view second,
                     uint32_t mask) {
  TTarnSQLMetaData& object = *record.object;
  (void)object.GetConnection();
  SQLResult result = DBXERR_NONE;
  switch (kind) {
    case DBXFLAT_SCHEMA_TABLES:
      result = object.QueryTables(catalog, schema, name, mask);
      break;
    case DBXFLAT_SCHEMA_COLUMNS:
      result = object.QueryColumns(catalog, schema, name, second, mask);
      break;
    case DBXFLAT_SCHEMA_PROCEDURES:
      result = object.QueryProcedures(catalog, schema, name, mask);
      break;
    case DBXFLAT_SCHEMA_PROCEDURE_PARAMS:
      result = object.QueryProcedureParams(catalog, schema, name, second);
      break;
    default:  // both index kinds
      result = object.QueryIndices(catalog, schema, name, mask);
      break;
  }
  if (result != DBXERR_NONE) return result;
  TTarnSQLMetaDataCursor* const cursor = object.CurrentCursor();
  if (cursor != nullptr) {
    cursor->AddRef();
    record.open_result = cursor;
  }
  return DBXERR_NONE;
}

}  // namespace
}  // namespace dbx::flat

namespace flat = dbx::flat;
using dbx::TColumnParam;

extern "C" {

// ---- Cursors --------------------------------------------------------------------

DBX_EXPORT int32_t DBXAPI CurNext(int32_t handle) {
  return flat::Run([&] { return flat::CursorOf(handle).next(); });
}

DBX_EXPORT int32_t DBXAPI CurGetColumnName(int32_t handle, int32_t column, char* buffer,
                                           int32_t max_length) {
  return flat::Run([&] {
    return flat::CopyColumnText(handle, column, buffer, max_length,
                                [](const TColumnParam& d) -> const std::string& { return d.Name; });
  });
}

DBX_EXPORT int32_t DBXAPI CurGetColumnTypeName(int32_t handle, int32_t column, char* buffer,
                                               int32_t max_length) {
  return flat::Run([&] {
    return flat::CopyColumnText(
        handle, column, buffer, max_length,
        [](const TColumnParam& d) -> const std::string& { return d.TypeName; });
  });
}

DBX_EXPORT int32_t DBXAPI CurGetColumnType(int32_t handle, int32_t column, uint16_t* flat_type,
                                           uint16_t* flat_subtype) {
  return flat::Run([&]() -> SQLResult {
    dbx::TTarnSQLCursor& cursor = flat::CursorOf(handle);
    if (flat_type == nullptr || flat_subtype == nullptr) return DBXERR_INVALIDPARAM;
    const uint16_t number = static_cast<uint16_t>(column);
    // The cursor reports a 64-bit integer column as such only right after
    // its name was asked for (older hosts know no 64-bit integers); flat
    // callers have a 64-bit code and getter, so the name is asked first.
    uint16_t name_length = 0;
    if (cursor.getColumnNameLength(number, &name_length) == DBXERR_NONE) {
      std::string name(static_cast<size_t>(name_length) + 1, '\0');
      (void)cursor.getColumnName(number, name.data());
    }
    uint16_t type = 0;
    uint16_t subtype = 0;
    const SQLResult result = cursor.getColumnType(number, &type, &subtype);
    if (result == DBXERR_NONE) {
      *flat_type = dbx::FieldTypeToFlatType(type);
      *flat_subtype = dbx::FieldSubtypeToFlatSubtype(subtype);
    }
    return result;
  });
}

DBX_EXPORT int32_t DBXAPI CurGetColumnLength(int32_t handle, int32_t column, uint32_t* length) {
  return flat::Run([&] {
    // The length of the column's text, which is what CurGetString writes.
    return flat::CursorOf(handle).GetTextLength(static_cast<uint16_t>(column), length);
  });
}

DBX_EXPORT int32_t DBXAPI CurGetIsNull(int32_t handle, int32_t column, int32_t* flag) {
  return flat::Run(
      [&] { return flat::CursorOf(handle).isNullable(static_cast<uint16_t>(column), flag); });
}

DBX_EXPORT int32_t DBXAPI CurGetInt16(int32_t handle, int32_t column, int16_t* value,
                                      int32_t* is_null) {
  return flat::Run([&] {
    return flat::ReadColumn(handle, column, value, is_null, &dbx::TTarnSQLCursor::getShort);
  });
}

DBX_EXPORT int32_t DBXAPI CurGetInt32(int32_t handle, int32_t column, int32_t* value,
                                      int32_t* is_null) {
  return flat::Run([&] {
    return flat::ReadColumn(handle, column, value, is_null, &dbx::TTarnSQLCursor::getLong);
  });
}

DBX_EXPORT int32_t DBXAPI CurGetInt64(int32_t handle, int32_t column, int64_t* value,
                                      int32_t* is_null) {
  return flat::Run([&] {
    return flat::ReadColumn(handle, column, value, is_null, &dbx::TTarnSQLCursor::GetInt64);
  });
}

DBX_EXPORT int32_t DBXAPI CurGetDouble(int32_t handle, int32_t column, double* value,
                                       int32_t* is_null) {
  return flat::Run([&] {
    return flat::ReadColumn(handle, column, value, is_null, &dbx::TTarnSQLCursor::getDouble);
  });
}

DBX_EXPORT int32_t DBXAPI CurGetFloat(int32_t handle, int32_t column, double* value,
                                      int32_t* is_null) {
  return flat::Run([&] {
    return flat::ReadColumn(handle, column, value, is_null, &dbx::TTarnSQLCursor::getDouble);
  });
}

DBX_EXPORT int32_t DBXAPI CurGetString(int32_t handle, int32_t column, char* buffer,
                                       int32_t* is_null) {
  return flat::Run([&] {
    return flat::ReadColumn(handle, column, buffer, is_null, &dbx::TTarnSQLCursor::GetText);
  });
}

DBX_EXPORT int32_t DBXAPI CurGetDecimalAsString(int32_t handle, int32_t column, char* buffer,
                                                int32_t* is_null) {
  return flat::Run([&]() -> SQLResult {
    dbx::TTarnSQLCursor& cursor = flat::CursorOf(handle);
    if (buffer == nullptr || is_null == nullptr) return DBXERR_INVALIDPARAM;
    TBcd bcd{};
    const SQLResult result = cursor.getBcd(static_cast<uint16_t>(column), &bcd, is_null);
    if (result != DBXERR_NONE || *is_null != 0) return result;
    std::string text;
    if (!dbx::BcdToDecimalText(bcd, dbx::ClientDecimalSeparator(), &text)) {
      return DBXERR_INVALIDXLATION;
    }
    // The bound the header promises; a TBcd's text never reaches it, and
    // nothing is written past it whatever the text.
    if (text.size() >= static_cast<size_t>(DBXFLAT_DECIMAL_TEXT_SIZE)) {
      return DBXERR_INVALIDXLATION;
    }
    dbx::CopyBounded(text, buffer, static_cast<int32_t>(text.size()));
    return result;
  });
}

// ---- Metadata -------------------------------------------------------------------

DBX_EXPORT int32_t DBXAPI MetFree(int32_t handle) {
  return flat::Run([&] {
    dbx::FlatTables* tables = dbx::GetFlatTables();
    if (tables == nullptr) return DBXERR_NONE;
    dbx::FlatMetaData* record = tables->metadata.Take(handle);
    if (record == nullptr) return DBXERR_NONE;
    dbx::CloseOpenResult(record);
    dbx::ReleaseHeld(record->object);
    delete record;
    return DBXERR_NONE;
  });
}

DBX_EXPORT int32_t DBXAPI MetOpenSchema(int32_t handle, int32_t kind, const char* catalog,
                                        const char* schema, const char* object_name,
                                        const char* second_name, uint32_t type_mask) {
  return flat::Run([&]() -> SQLResult {
    dbx::FlatMetaData& record = flat::MetaDataOf(handle);
    if (kind < DBXFLAT_SCHEMA_TABLES || kind > DBXFLAT_SCHEMA_INDICES2) return DBXERR_INVALIDHNDL;
    dbx::CloseOpenResult(&record);
    const auto text = [](const char* t) { return std::string_view(t != nullptr ? t : ""); };
    // A failure raised while the query runs answers 4, its text kept on the
    // connection (none without one).
    bool failed = false;
    return flat::KeepingText(
        [&] { return record.object->GetConnection()->KeptError(); },
        [&] {
          return flat::OpenSchema(record, kind, text(catalog), text(schema), text(object_name),
                                  text(second_name), type_mask);
        },
        &failed);
  });
}

DBX_EXPORT int32_t DBXAPI MetCloseSchema(int32_t handle) {
  return flat::Run([&] {
    dbx::CloseOpenResult(&flat::MetaDataOf(handle));
    return DBXERR_NONE;
  });
}

DBX_EXPORT int32_t DBXAPI MetNext(int32_t handle) {
  return flat::Run([&] { return flat::OpenResultOf(handle).next(); }, DBXERR_EOF);
}

DBX_EXPORT int32_t DBXAPI MetGetInt32(int32_t handle, int32_t column, int32_t* value,
                                      int32_t* is_null) {
  return flat::Run([&]() -> SQLResult {
    dbx::TTarnSQLCursor& cursor = flat::OpenResultOf(handle);
    if (value == nullptr || is_null == nullptr) return DBXERR_INVALIDPARAM;
    return cursor.getLong(static_cast<uint16_t>(column), value, is_null);
  });
}

DBX_EXPORT int32_t DBXAPI MetGetString(int32_t handle, int32_t column, char* buffer,
                                       int32_t* is_null) {
  return flat::Run([&]() -> SQLResult {
    dbx::TTarnSQLCursor& cursor = flat::OpenResultOf(handle);
    if (buffer == nullptr || is_null == nullptr) return DBXERR_INVALIDPARAM;
    const SQLResult result = cursor.getString(static_cast<uint16_t>(column), buffer, is_null);
    if (result == DBXERR_NONE && *is_null == 0) dbx::TrimInPlace(buffer);
    return result;
  });
}

DBX_EXPORT int32_t DBXAPI MetGetType(int32_t handle, uint16_t* flat_type, uint16_t* flat_subtype,
                                     int32_t* is_null) {
  return flat::Run([&]() -> SQLResult {
    dbx::FlatMetaData& record = flat::MetaDataOf(handle);
    if (record.open_result == nullptr) throw flat::NoObject();
    if (flat_type == nullptr || flat_subtype == nullptr || is_null == nullptr) {
      return DBXERR_INVALIDPARAM;
    }
    uint16_t type = 0;
    uint16_t subtype = 0;
    const SQLResult result = record.open_result->GetRowType(&type, &subtype, is_null);
    if (result == DBXERR_NONE && *is_null == 0) {
      *flat_type = dbx::FieldTypeToFlatType(type);
      *flat_subtype = dbx::FieldSubtypeToFlatSubtype(subtype);
    }
    return result;
  });
}

}  // extern "C"
