// The flat API's command exports: options, prepare, execute, rows affected,
// error text, and the parameter setters and getters.
#include <cstdint>
#include <cstring>
#include <memory>
#include <string>

#include "dbexptarn/dbxflat.h"
#include "driver/driver.h"
#include "flatapi/flat_guard.h"
#include "flatapi/flat_parameters.h"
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

// A setter's value converted to the client value of the flat type asked for
// (flat_parameters.h) and handed to setParameter; a value that cannot be of
// that type refuses the marker without reaching it. A NULL needs no value.
SQLResult SetParameter(int32_t handle, int32_t number, int32_t child, int32_t direction,
                       int32_t flat_type, int32_t flat_subtype, int32_t precision, int32_t scale,
                       const FlatValue& value, int32_t null_indicator) {
  TTarnSQLCommand& command = CommandOf(handle);
  const uint16_t marker = CommandParameter(number);
  const uint16_t field_type = FlatTypeToBindType(flat_type);
  const uint16_t subtype = FlatSubtypeToFieldSubtype(flat_subtype);
  if (null_indicator != 0) {
    int64_t unused = 0;
    return command.setParameter(marker, static_cast<uint16_t>(child), direction, field_type,
                                subtype, precision, scale, 0, &unused, null_indicator);
  }
  BoundValue bound;
  ConvertFlatValue(value, field_type, &bound);
  if (bound.result != DBXERR_NONE) {
    return command.RefuseParameter(marker, bound.result, bound.reason);
  }
  return command.setParameter(marker, static_cast<uint16_t>(child), direction, bound.field_type,
                              subtype, bound.precision, scale, bound.length,
                              const_cast<void*>(bound.address), 0);
}

FlatValue IntegerValue(int64_t v) {
  FlatValue value;
  value.kind = FlatValue::Kind::kInteger;
  value.integer = v;
  return value;
}

FlatValue DoubleValue(double x) {
  FlatValue value;
  value.kind = FlatValue::Kind::kDouble;
  value.real = x;
  return value;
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
    // A failure raised by the execution (a statement the server rejects, a
    // lost link) answers 4 and leaves the cursor handle unwritten; its text
    // is kept for CmdGetError and ConGetConnError.
    bool failed = false;
    const SQLResult result = flat::KeepingText(
        [&] { return record.command->KeptError(); },
        [&] { return record.command->ExecuteRequest(&created); }, &failed);
    if (failed) return result;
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

DBX_EXPORT int32_t DBXAPI CmdFree(int32_t handle) {
  return flat::Run([&] {
    dbx::FlatTables* tables = dbx::GetFlatTables();
    if (tables == nullptr) return DBXERR_NONE;
    dbx::FlatCommand* record = tables->commands.Take(handle);
    if (record != nullptr) dbx::ReleaseCommand(*tables, record);
    return DBXERR_NONE;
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
// Int16, Bool and Int32 are given a 32-bit integer, Int64 a 64-bit one,
// Float and Double a 64-bit double, String a text, Decimal a decimal text;
// each converts its own value to the flat type it is asked for.

DBX_EXPORT int32_t DBXAPI CmdSetParameterInt16(int32_t handle, int32_t number, int32_t child,
                                               int32_t direction, int32_t flat_type,
                                               int32_t flat_subtype, int32_t precision,
                                               int32_t scale, int32_t /*length*/, int32_t value,
                                               int32_t null_indicator) {
  return flat::Run([&] {
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, flat::IntegerValue(value), null_indicator);
  });
}

DBX_EXPORT int32_t DBXAPI CmdSetParameterBool(int32_t handle, int32_t number, int32_t child,
                                              int32_t direction, int32_t flat_type,
                                              int32_t flat_subtype, int32_t precision,
                                              int32_t scale, int32_t /*length*/, int32_t value,
                                              int32_t null_indicator) {
  return flat::Run([&] {
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, flat::IntegerValue(value), null_indicator);
  });
}

DBX_EXPORT int32_t DBXAPI CmdSetParameterInt32(int32_t handle, int32_t number, int32_t child,
                                               int32_t direction, int32_t flat_type,
                                               int32_t flat_subtype, int32_t precision,
                                               int32_t scale, int32_t /*length*/, int32_t value,
                                               int32_t null_indicator) {
  return flat::Run([&] {
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, flat::IntegerValue(value), null_indicator);
  });
}

DBX_EXPORT int32_t DBXAPI CmdSetParameterInt64(int32_t handle, int32_t number, int32_t child,
                                               int32_t direction, int32_t flat_type,
                                               int32_t flat_subtype, int32_t precision,
                                               int32_t scale, int32_t /*length*/, int64_t value,
                                               int32_t null_indicator) {
  return flat::Run([&] {
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, flat::IntegerValue(value), null_indicator);
  });
}

DBX_EXPORT int32_t DBXAPI CmdSetParameterFloat(int32_t handle, int32_t number, int32_t child,
                                               int32_t direction, int32_t flat_type,
                                               int32_t flat_subtype, int32_t precision,
                                               int32_t scale, int32_t /*length*/, double value,
                                               int32_t null_indicator) {
  return flat::Run([&] {
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, flat::DoubleValue(value), null_indicator);
  });
}

DBX_EXPORT int32_t DBXAPI CmdSetParameterDouble(int32_t handle, int32_t number, int32_t child,
                                                int32_t direction, int32_t flat_type,
                                                int32_t flat_subtype, int32_t precision,
                                                int32_t scale, int32_t /*length*/, double value,
                                                int32_t null_indicator) {
  return flat::Run([&] {
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, flat::DoubleValue(value), null_indicator);
  });
}

DBX_EXPORT int32_t DBXAPI CmdSetParameterString(int32_t handle, int32_t number, int32_t child,
                                                int32_t direction, int32_t flat_type,
                                                int32_t flat_subtype, int32_t precision,
                                                int32_t scale, int32_t length, const char* value,
                                                int32_t null_indicator) {
  return flat::Run([&]() -> SQLResult {
    dbx::FlatValue text;
    text.kind = dbx::FlatValue::Kind::kText;
    if (null_indicator == 0) {
      if (value == nullptr) {
        (void)flat::CommandOf(handle);
        return DBXERR_INVALIDPARAM;
      }
      // The text runs to its NUL; a positive length counts its bytes instead
      // (and then no NUL need follow). Precision is not the text's length.
      const size_t limit = length > 0 ? static_cast<size_t>(length) : SIZE_MAX;
      text.text = std::string_view(value, strnlen(value, limit));
    }
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, text, null_indicator);
  });
}

DBX_EXPORT int32_t DBXAPI CmdSetParameterDecimal(int32_t handle, int32_t number, int32_t child,
                                                 int32_t direction, int32_t flat_type,
                                                 int32_t flat_subtype, int32_t precision,
                                                 int32_t scale, int32_t /*length*/,
                                                 const char* value, int32_t null_indicator) {
  return flat::Run([&]() -> SQLResult {
    TTarnSQLCommand& command = flat::CommandOf(handle);
    dbx::FlatValue decimal;
    decimal.kind = dbx::FlatValue::Kind::kDecimal;
    // A NULL parameter needs no value.
    if (null_indicator == 0) {
      if (!dbx::DecimalTextToBcd(value, dbx::ClientDecimalSeparator(), &decimal.bcd)) {
        // Not a decimal: the marker is refused like any value that cannot be
        // bound, with the result the decimal setter gives for a bad text.
        (void)command.RefuseParameter(flat::CommandParameter(number), DBXERR_INVALIDHNDL,
                                      "the text is no valid decimal");
        return DBXERR_INVALIDHNDL;
      }
      decimal.text = value;
    }
    return flat::SetParameter(handle, number, child, direction, flat_type, flat_subtype, precision,
                              scale, decimal, null_indicator);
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
