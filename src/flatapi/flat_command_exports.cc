// The flat API's command exports: options, prepare, execute, rows affected,
// error text, and the parameter setters and getters.
#include <cstring>
#include <memory>
#include <string>

#include "dbexptarn/dbxflat.h"
#include "driver/driver.h"
#include "flatapi/flat_guard.h"
#include "flatapi/flat_tables.h"
#include "flatapi/flat_types.h"
#include "statements/command.h"
#include "statements/cursor.h"

namespace dbx::flat {
namespace {

// The text CmdSetOption shows for any option but 19.
constexpr std::string_view kUnsupportedOptionText = "set unsupported SQLCommandOption";

TTarnSQLCommand& CommandOf(int32_t handle) { return *Named(Tables().commands, handle).command; }

// The parameter number the command counts (from 1) for a flat number
// (from 0): the low 16 bits of the flat number, plus 1.
uint16_t CommandParameter(int32_t number) {
  return static_cast<uint16_t>(static_cast<uint16_t>(number) + 1u);
}

SQLResult SetParameter(int32_t handle, int32_t number, int32_t child, int32_t direction,
                       int32_t flat_type, int32_t flat_subtype, int32_t precision, int32_t scale,
                       int32_t length, void* value, int32_t null_indicator) {
  return CommandOf(handle).setParameter(CommandParameter(number), static_cast<uint16_t>(child),
                                        direction, FlatTypeToBindType(flat_type),
                                        FlatSubtypeToFieldSubtype(flat_subtype), precision, scale,
                                        static_cast<uint32_t>(length), value, null_indicator);
}

// The getters: ReadParameter of the command with the export's own null
// scratch, which never reaches the caller.
SQLResult GetParameter(int32_t handle, int32_t number, int32_t child, uint16_t field_type,
                       void* value, int32_t length, int32_t* null_scratch) {
  TTarnSQLCommand& command = CommandOf(handle);
  if (value == nullptr) return DBXERR_INVALIDPARAM;
  return command.ReadParameter(CommandParameter(number), static_cast<uint16_t>(child), field_type,
                               value, length, null_scratch);
}

// Stores the cursor of a successful execution under the command's cursor
// handle, in place of the result set the handle named before (destroyed
// here), and returns the handle. The first execution of a command
// registers the handle. Takes the one reference of `cursor` (may be null:
// the handle then names no cursor).
int32_t PlaceCursor(FlatTables& tables, FlatCommand& record, TTarnSQLCursor* cursor) {
  if (record.cursor_handle >= 0) {
    FlatCursor* slot = tables.cursors.Lookup(record.cursor_handle);
    if (slot != nullptr && slot->command == record.command) {
      TTarnSQLCursor* const previous = slot->cursor;
      slot->cursor = cursor;
      ReleaseHeld(previous);
      return record.cursor_handle;
    }
  }
  auto slot = std::make_unique<FlatCursor>();
  slot->command = record.command;
  slot->cursor = cursor;
  const int32_t handle = tables.cursors.Register(slot.get());
  (void)slot.release();
  record.cursor_handle = handle;
  return handle;
}

}  // namespace
}  // namespace dbx::flat

namespace flat = dbx::flat;
using dbx::TTarnSQLCommand;

extern "C" {

DBX_EXPORT int32_t DBXAPI CmdSetOption(int32_t handle, int32_t option, intptr_t value) {
  return flat::Run([&]() -> SQLResult {
    TTarnSQLCommand& command = flat::CommandOf(handle);
    if (option == DBXFLAT_CMD_STOREDPROC) return command.SetOption(dbx::kCommandStoredProc, value);
    dbx::ShowInfo(flat::kUnsupportedOptionText);
    return DBXERR_NOTSUPPORTED;
  });
}

DBX_EXPORT int32_t DBXAPI CmdPrepare(int32_t handle, const char* sql, int32_t parameter_count,
                                     int32_t* column_count) {
  return flat::Run([&] {
    TTarnSQLCommand& command = flat::CommandOf(handle);
    const SQLResult result = command.prepare(sql, static_cast<uint16_t>(parameter_count));
    if (result == DBXERR_NONE && column_count != nullptr) {
      *column_count = static_cast<int32_t>(command.ColumnCount());
    }
    return result;
  });
}

DBX_EXPORT int32_t DBXAPI CmdExecute(int32_t handle, int32_t* cursor_handle) {
  return flat::Run([&] {
    dbx::FlatTables& tables = flat::Tables();
    dbx::FlatCommand& record = flat::Named(tables.commands, handle);
    dbx::TTarnSQLCursor* created = nullptr;
    // A failure raised here leaves through the guard: 4, no text kept and
    // the cursor handle unwritten.
    const SQLResult result = record.command->ExecuteRequest(&created);
    std::unique_ptr<dbx::TTarnSQLCursor> owned(created);
    if (result != DBXERR_NONE) {
      if (cursor_handle != nullptr) *cursor_handle = -1;
      return result;
    }
    if (owned != nullptr) owned->AddRef();
    const int32_t placed = flat::PlaceCursor(tables, record, owned.get());
    (void)owned.release();
    if (cursor_handle != nullptr) *cursor_handle = placed;
    return result;
  });
}

DBX_EXPORT int32_t DBXAPI CmdRowsAffected(int32_t handle, uint32_t* rows) {
  return flat::Run([&] { return flat::CommandOf(handle).getRowsAffected(rows); });
}

DBX_EXPORT int32_t DBXAPI CmdGetError(int32_t handle, char* buffer, int32_t max_length) {
  return flat::Run(
      [&] { return flat::CopyKeptError(flat::CommandOf(handle), buffer, max_length); });
}

// ---- Parameter setters ----------------------------------------------------------
// Int16, Bool and Int32 hand on the address of their 32-bit value argument,
// Int64, Float and Double that of their 64-bit one: the command reads as
// many bytes as the field type needs.

DBX_EXPORT int32_t DBXAPI CmdSetParameterInt16(int32_t handle, int32_t number, int32_t child,
                                               int32_t direction, int32_t flat_type,
                                               int32_t flat_subtype, int32_t precision,
                                               int32_t scale, int32_t length, int32_t value,
                                               int32_t null_indicator) {
  return flat::Run([&] {
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, length, &value, null_indicator);
  });
}

DBX_EXPORT int32_t DBXAPI CmdSetParameterBool(int32_t handle, int32_t number, int32_t child,
                                              int32_t direction, int32_t flat_type,
                                              int32_t flat_subtype, int32_t precision,
                                              int32_t scale, int32_t length, int32_t value,
                                              int32_t null_indicator) {
  return flat::Run([&] {
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, length, &value, null_indicator);
  });
}

DBX_EXPORT int32_t DBXAPI CmdSetParameterInt32(int32_t handle, int32_t number, int32_t child,
                                               int32_t direction, int32_t flat_type,
                                               int32_t flat_subtype, int32_t precision,
                                               int32_t scale, int32_t length, int32_t value,
                                               int32_t null_indicator) {
  return flat::Run([&] {
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, length, &value, null_indicator);
  });
}

DBX_EXPORT int32_t DBXAPI CmdSetParameterInt64(int32_t handle, int32_t number, int32_t child,
                                               int32_t direction, int32_t flat_type,
                                               int32_t flat_subtype, int32_t precision,
                                               int32_t scale, int32_t length, int64_t value,
                                               int32_t null_indicator) {
  return flat::Run([&] {
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, length, &value, null_indicator);
  });
}

DBX_EXPORT int32_t DBXAPI CmdSetParameterFloat(int32_t handle, int32_t number, int32_t child,
                                               int32_t direction, int32_t flat_type,
                                               int32_t flat_subtype, int32_t precision,
                                               int32_t scale, int32_t length, double value,
                                               int32_t null_indicator) {
  return flat::Run([&] {
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, length, &value, null_indicator);
  });
}

DBX_EXPORT int32_t DBXAPI CmdSetParameterDouble(int32_t handle, int32_t number, int32_t child,
                                                int32_t direction, int32_t flat_type,
                                                int32_t flat_subtype, int32_t precision,
                                                int32_t scale, int32_t length, double value,
                                                int32_t null_indicator) {
  return flat::Run([&] {
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, length, &value, null_indicator);
  });
}

DBX_EXPORT int32_t DBXAPI CmdSetParameterString(int32_t handle, int32_t number, int32_t child,
                                                int32_t direction, int32_t flat_type,
                                                int32_t flat_subtype, int32_t precision,
                                                int32_t scale, int32_t length, const char* value,
                                                int32_t null_indicator) {
  return flat::Run([&] {
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, length, const_cast<char*>(value), null_indicator);
  });
}

DBX_EXPORT int32_t DBXAPI CmdSetParameterDecimal(int32_t handle, int32_t number, int32_t child,
                                                 int32_t direction, int32_t flat_type,
                                                 int32_t flat_subtype, int32_t precision,
                                                 int32_t scale, int32_t length, const char* value,
                                                 int32_t null_indicator) {
  return flat::Run([&]() -> SQLResult {
    (void)flat::CommandOf(handle);
    TBcd bcd{};
    const bool no_text = value == nullptr || value[0] == '\0';
    // A NULL parameter needs no value: without a text it gets a zero TBcd
    // (which setParameter ignores) instead of a refusal.
    if (!(null_indicator != 0 && no_text) &&
        !dbx::DecimalTextToBcd(value, dbx::ClientDecimalSeparator(), &bcd)) {
      return DBXERR_INVALIDHNDL;
    }
    if (null_indicator != 0 && no_text) bcd.Precision = 1;
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, length, &bcd, null_indicator);
  });
}

// ---- Parameter getters ----------------------------------------------------------

DBX_EXPORT int32_t DBXAPI CmdGetParameterInt16(int32_t handle, int32_t number, int32_t child,
                                               int16_t* value, int32_t null_scratch) {
  return flat::Run(
      [&] { return flat::GetParameter(handle, number, child, fldINT16, value, 2, &null_scratch); });
}

DBX_EXPORT int32_t DBXAPI CmdGetParameterBool(int32_t handle, int32_t number, int32_t child,
                                              int32_t* value, int32_t null_scratch) {
  return flat::Run(
      [&] { return flat::GetParameter(handle, number, child, fldBOOL, value, 4, &null_scratch); });
}

DBX_EXPORT int32_t DBXAPI CmdGetParameterInt32(int32_t handle, int32_t number, int32_t child,
                                               int32_t* value, int32_t null_scratch) {
  return flat::Run(
      [&] { return flat::GetParameter(handle, number, child, fldINT32, value, 4, &null_scratch); });
}

DBX_EXPORT int32_t DBXAPI CmdGetParameterInt64(int32_t handle, int32_t number, int32_t child,
                                               int64_t* value, int32_t null_scratch) {
  return flat::Run(
      [&] { return flat::GetParameter(handle, number, child, fldINT64, value, 8, &null_scratch); });
}

DBX_EXPORT int32_t DBXAPI CmdGetParameterFloat(int32_t handle, int32_t number, int32_t child,
                                               double* value, int32_t null_scratch) {
  return flat::Run(
      [&] { return flat::GetParameter(handle, number, child, fldFLOAT, value, 8, &null_scratch); });
}

DBX_EXPORT int32_t DBXAPI CmdGetParameterDouble(int32_t handle, int32_t number, int32_t child,
                                                double* value, int32_t null_scratch) {
  return flat::Run(
      [&] { return flat::GetParameter(handle, number, child, fldFLOAT, value, 8, &null_scratch); });
}

DBX_EXPORT int32_t DBXAPI CmdGetParameterString(int32_t handle, int32_t number, int32_t child,
                                                char* buffer, int32_t buffer_length,
                                                int32_t null_scratch) {
  return flat::Run([&] {
    const SQLResult result =
        flat::GetParameter(handle, number, child, fldZSTRING, buffer, buffer_length, &null_scratch);
    // A text longer than the buffer arrives cut to buffer_length bytes;
    // the caller still gets a NUL-terminated text inside its buffer.
    if (result == DBXERR_NONE && buffer_length > 0 &&
        std::memchr(buffer, '\0', static_cast<size_t>(buffer_length)) == nullptr) {
      buffer[buffer_length - 1] = '\0';
    }
    return result;
  });
}

DBX_EXPORT int32_t DBXAPI CmdGetParameterDecimal(int32_t handle, int32_t number, int32_t child,
                                                 char* buffer, int32_t max_length,
                                                 int32_t null_scratch) {
  return flat::Run([&]() -> SQLResult {
    if (buffer == nullptr) {
      (void)flat::CommandOf(handle);
      return DBXERR_INVALIDPARAM;
    }
    TBcd bcd{};
    null_scratch = 0;
    const SQLResult result = flat::GetParameter(handle, number, child, fldBCD, &bcd,
                                                static_cast<int32_t>(sizeof bcd), &null_scratch);
    if (result != DBXERR_NONE || null_scratch != 0) return result;
    std::string text;
    if (!dbx::BcdToDecimalText(bcd, dbx::ClientDecimalSeparator(), &text)) {
      return DBXERR_INVALIDXLATION;
    }
    dbx::CopyBounded(text, buffer, max_length);
    return result;
  });
}

}  // extern "C"
