#include "flatapi/flat_tables.h"

#include <algorithm>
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
    // connection detaches them below and they answer 4.
  }
  std::vector<FlatCursor*> cursors;
  try {
    tables.cursors.TakeIf(
        [&commands](const FlatCursor& r) {
          return std::any_of(commands.begin(), commands.end(),
                             [&r](const FlatCommand* c) { return c->command == r.command; });
        },
        &cursors);
  } catch (...) {
    // Likewise the cursor records: their cursors are detached when the
    // commands go and then answer 4.
  }
  tables.connections.Unregister(handle);

  // Children before their parents: cursors, then commands, then the
  // metadata results (whose commands live on this connection too), and the
  // connection last. Its destructor detaches the metadata objects, which
  // then answer 4 until MetFree.
  for (FlatCursor* r : cursors) {
    ReleaseHeld(r->cursor);
    delete r;
  }
  for (FlatCommand* r : commands) {
    ReleaseHeld(r->command);
    delete r;
  }
  for (FlatMetaData* r : metadata) CloseOpenResult(r);
  ReleaseHeld(connection);
}

}  // namespace dbx
