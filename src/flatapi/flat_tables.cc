#include "flatapi/flat_tables.h"

#include <atomic>
#include <new>
#include <vector>

#include "driver/connection.h"
#include "metadata/metadata.h"
#include "metadata/metadata_cursor.h"
#include "statements/command.h"
#include "statements/cursor.h"

namespace dbx {

namespace {

// Written once at library start (before any export can run) and read by
// every export afterwards; atomic so that a late start is still well defined.
std::atomic<FlatTables*> g_tables{nullptr};

}  // namespace

void CreateFlatTables() noexcept {
  if (g_tables.load(std::memory_order_acquire) != nullptr) return;
  // Kept for the life of the process: handles stay meaningful until the
  // very end, and nothing is torn down under the loader lock.
  FlatTables* created = new (std::nothrow) FlatTables();
  if (created == nullptr) return;
  FlatTables* expected = nullptr;
  if (!g_tables.compare_exchange_strong(expected, created, std::memory_order_acq_rel)) {
    delete created;
  }
}

FlatTables* GetFlatTables() noexcept { return g_tables.load(std::memory_order_acquire); }

void CloseOpenResult(FlatMetaData* record) noexcept {
  TTarnSQLMetaDataCursor* const open = record->open_result;
  record->open_result = nullptr;
  ReleaseHeld(open);
}

namespace {

// Takes the cursor record of a command's cursor handle out of its table:
// null when the command has none (or the slot names another's cursor).
FlatCursor* TakeCursorOf(FlatTables& tables, const FlatCommand& record) noexcept {
  if (record.cursor_handle < 0) return nullptr;
  FlatCursor* const slot = tables.cursors.Lookup(record.cursor_handle);
  if (slot == nullptr || slot->command != record.command) return nullptr;
  return tables.cursors.Take(record.cursor_handle);
}

// Destroys a taken command record: its cursor first, then the command.
void DestroyCommandRecord(FlatCursor* cursor, FlatCommand* record) noexcept {
  if (cursor != nullptr) {
    ReleaseHeld(cursor->cursor);
    delete cursor;
  }
  ReleaseHeld(record->command);
  delete record;
}

}  // namespace

void ReleaseCommand(FlatTables& tables, FlatCommand* record) noexcept {
  DestroyCommandRecord(TakeCursorOf(tables, *record), record);
}

void ReleaseConnection(FlatTables& tables, int32_t handle, TTarnSQLConnection* connection) {
  // Everything that can fail comes first. The metadata handles are
  // detached under their table's lock, as other threads compare the
  // connection field of every record there; nothing else has changed if
  // this raises.
  std::vector<FlatMetaData*> metadata;
  tables.metadata.UpdateIf(
      [connection](const FlatMetaData& r) { return r.connection == connection; },
      [](FlatMetaData& r) { r.connection = nullptr; }, &metadata);
  std::vector<FlatCommand*> commands;
  try {
    tables.commands.TakeIf(
        [connection](const FlatCommand& r) { return r.connection == connection; }, &commands);
  } catch (...) {
    // Without memory for the list the commands stay registered: the
    // connection detaches them below and they answer 4 (CmdFree still
    // frees them).
    commands.clear();
  }
  tables.connections.Unregister(handle);

  // Children before their parents: each cursor before its command (taken
  // by the one cursor handle the command names, so that the release costs
  // one pass over each table whatever their sizes), then the metadata
  // results (whose commands live on this connection too), and the
  // connection last. Its destructor disconnects it and detaches the
  // metadata objects, which then answer 4 until MetFree.
  for (FlatCommand* r : commands) ReleaseCommand(tables, r);
  for (FlatMetaData* r : metadata) CloseOpenResult(r);
  ReleaseHeld(connection);
}

}  // namespace dbx
